#pragma once
// The card on the sign-in screen that tells why the previous session on this device ended, and
// the word this edition uses for "this device".

#include "app/core/app_enums.h"
#include "app/ui/widgets/line_icon.h"

#include <QWidget>

class QLabel;

namespace kiveta {

class IconButton;

// "компьютер"; other cases append their ending ("компьютере", "компьютера").
QString deviceWord();

struct SessionEndTexts
{
    QString title;
    QString explanation;
    LineIcon icon;
};

// The texts for a reason other than none.
SessionEndTexts sessionEndTexts(SessionEnd reason);

class SessionEndNotice : public QWidget
{
    Q_OBJECT
public:
    explicit SessionEndNotice(SessionEnd reason, QWidget *parent = nullptr);

    void setReason(SessionEnd reason);
    QString title() const;
    QString explanation() const;
    IconButton *closeButton() const { return m_close; }

signals:
    void dismissed();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SessionEndTexts m_texts;
    QLabel *m_title;
    QLabel *m_explanation;
    IconButton *m_close;
};

} // namespace kiveta
