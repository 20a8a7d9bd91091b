#pragma once
// The link to the privacy policy in its plain form: a small underlined text button that opens the
// policy page in the browser, or shows its address when the page cannot be opened.

#include <QPushButton>
#include <QUrl>

namespace kiveta {

class PrivacyLink : public QPushButton
{
    Q_OBJECT
public:
    explicit PrivacyLink(QWidget *parent = nullptr);
    static QUrl address();

private:
    void open();
};

} // namespace kiveta
