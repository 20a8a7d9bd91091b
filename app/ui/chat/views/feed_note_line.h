#pragma once
// The note under the latest message while the chat loads or is offline: a centred line (a
// turning ring first while loading) whose text wraps within the insets.

#include "app/core/app_enums.h"

#include <QWidget>

class QLabel;

namespace kiveta {

class ProgressRing;

class FeedNoteLine : public QWidget
{
    Q_OBJECT
public:
    explicit FeedNoteLine(FeedNote note, QWidget *parent = nullptr);

    static QString textOf(FeedNote note);
    void setNote(FeedNote note);
    FeedNote note() const { return m_note; }
    bool ringShown() const;
    QLabel *label() const { return m_label; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Placement
    {
        QRect ring;
        QRect text;
        int height = 0;
    };
    Placement placementFor(int width) const;
    QFont captionFont() const;
    void place();

    FeedNote m_note;
    ProgressRing *m_ring;
    QLabel *m_label;
};

} // namespace kiveta
