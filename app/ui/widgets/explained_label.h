#pragma once
// The title of a settings switch with an information icon after it; the icon opens the
// explanation in a panel beside it.

#include <QWidget>

class QLabel;

namespace kiveta {

class IconButton;

class ExplainedLabel : public QWidget
{
    Q_OBJECT
public:
    ExplainedLabel(const QString &title, QString explanation, QWidget *parent = nullptr);

    QString title() const;
    QString explanation() const { return m_explanation; }
    IconButton *infoButton() const { return m_info; }

private:
    QLabel *m_title;
    IconButton *m_info;
    QString m_explanation;
};

} // namespace kiveta
