#pragma once
// The base of the lists whose rows their delegates paint: per-pixel scrolling without a frame or
// a sideways bar, hover and the keyboard's current row instead of a selection, and a row opened
// by a click, Enter or Space.

#include <QListView>

namespace kiveta {

class PaintedListView : public QListView
{
    Q_OBJECT
protected:
    PaintedListView(const QString &accessibleName, QWidget *parent);

    // The row was clicked, or Enter or Space was pressed on the current one.
    virtual void activate(const QModelIndex &index) = 0;
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace kiveta
