#pragma once
// A short explanation shown in a raised panel next to what it explains: below the anchor when the
// anchor is in the upper part of the window, above it otherwise. A click anywhere or Escape
// closes it.

#include <QWidget>

namespace kiveta {

class ExplanationBubble : public QWidget
{
    Q_OBJECT
public:
    // The panel's place in the window.
    QRect panelRect() const { return m_panel; }
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend ExplanationBubble *showExplanationBubble(QWidget *anchor, const QString &text);
    ExplanationBubble(QWidget *window, QRect anchor, QString text);

    QString m_text;
    QRect m_panel;
};

// Returns the open bubble (it deletes itself when closed).
ExplanationBubble *showExplanationBubble(QWidget *anchor, const QString &text);

} // namespace kiveta
