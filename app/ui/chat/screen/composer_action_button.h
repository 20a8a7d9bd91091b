#pragma once
// The round button at the end of the composer row. What it does follows the composer: it waits
// while a message goes out or a photo is still being prepared, saves an edit, sends, or, with
// nothing to send, offers to add photos. A secondary click on the send button opens the
// attachment menu too.

#include <QAbstractButton>

namespace kiveta {

class ProgressRing;

class ComposerActionButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Mode {
        busy, // "Отправляется", disabled
        save, // "Сохранить"
        send, // "Отправить"
        add,  // "Добавить фото"
    };

    explicit ComposerActionButton(QWidget *parent = nullptr);

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    // The add button is disabled while an attachment is being picked.
    void setAttaching(bool attaching);
    QSize sizeHint() const override;

signals:
    void attachmentMenuRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyMode();

    Mode m_mode = Mode::add;
    bool m_attaching = false;
    ProgressRing *m_ring;
};

} // namespace kiveta
