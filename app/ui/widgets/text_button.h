#pragma once
// A borderless button whose label is drawn in the primary colour, for links inside a form.

#include <QPushButton>

namespace kiveta {

class TextButton : public QPushButton
{
    Q_OBJECT
public:
    explicit TextButton(const QString &text, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyColours();
};

} // namespace kiveta
