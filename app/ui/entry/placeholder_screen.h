#pragma once
// A plain page that says what is not built yet, used where a screen of its own is still missing.

#include <QWidget>

namespace kiveta {

class PlaceholderScreen : public QWidget
{
    Q_OBJECT
public:
    PlaceholderScreen(const QString &heading, const QString &text, QWidget *parent = nullptr);
};

} // namespace kiveta
