#pragma once
// A titled text block of the about screen: the title in bold, the text under it in the
// secondary colour, and room below before the next block.

#include <QWidget>

class QLabel;

namespace kiveta {

class AboutSection : public QWidget
{
    Q_OBJECT
public:
    AboutSection(const QString &title, const QString &text, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    QLabel *textLabel() const { return m_text; }

private:
    QLabel *m_title;
    QLabel *m_text;
};

} // namespace kiveta
