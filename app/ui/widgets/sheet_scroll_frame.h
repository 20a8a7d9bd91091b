#pragma once
// The body of a sheet: its content scrolls vertically with room above and below it. The content
// is built when the frame is first shown.

#include <QScrollArea>

#include <functional>

namespace kiveta {

class SheetScrollFrame : public QScrollArea
{
    Q_OBJECT
public:
    explicit SheetScrollFrame(std::function<QWidget *()> build, QWidget *parent = nullptr);

    // Null until the frame was first shown.
    QWidget *content() const { return m_content; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::function<QWidget *()> m_build;
    QWidget *m_content = nullptr;
};

} // namespace kiveta
