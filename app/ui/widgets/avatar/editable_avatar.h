#pragma once
// The avatar of a profile or group editor: 80 by 80, the chosen photo or the person's avatar,
// a dimmed veil with a turning ring while busy, and a camera badge at the lower right when it
// can be clicked. The badge overflows the circle, so the widget is a little larger than it.

#include "app/ui/widgets/avatar/person_avatar.h"

#include <QImage>
#include <QTimer>

namespace kiveta {

class EditableAvatar : public QAbstractButton
{
    Q_OBJECT
public:
    EditableAvatar(AvatarCache *cache, const QString &accessibleName, QWidget *parent = nullptr);

    void setPerson(const QString &seed, const QString &name, const QString &address);
    // A photo the user picked that is not uploaded yet; empty bytes clear it.
    void setChosenBytes(const QByteArray &bytes);
    bool busy() const { return m_busy; }
    void setBusy(bool busy);
    // Without an action the avatar shows no badge and takes no clicks.
    void setActionEnabled(bool enabled);
    bool clickable() const { return m_actionEnabled && !m_busy; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void updateEnabled();

    AvatarSubject m_subject;
    QImage m_chosen;
    bool m_busy = false;
    bool m_actionEnabled = false;
    QTimer m_spin;
    int m_spinAngle = 0;
};

} // namespace kiveta
