#pragma once
// A borderless button whose label is drawn in the primary colour, for links inside a form, or in
// the warning colour for an action that cannot be taken back.

#include <QPushButton>

namespace kiveta {

class TextButton : public QPushButton
{
    Q_OBJECT
public:
    explicit TextButton(const QString &text, QWidget *parent = nullptr);

    void setWarning(bool warning);

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyColours();

    bool m_warning = false;
};

} // namespace kiveta
