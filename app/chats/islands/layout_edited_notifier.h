#pragma once
// Told after every write of the chat layout's local stores that another device should learn
// of; the layout sync listens and merges shortly after the last edit. One for the process.

#include <QObject>

namespace kiveta {

class LayoutEditedNotifier : public QObject
{
    Q_OBJECT
signals:
    void edited();
};

LayoutEditedNotifier &layoutEditedNotifier();

} // namespace kiveta
