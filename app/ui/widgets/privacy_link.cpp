#include "app/ui/widgets/privacy_link.h"

#include "app/ui/widgets/app_palette.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/ui/widgets/style.h"

#include <QDesktopServices>

namespace kiveta {

PrivacyLink::PrivacyLink(QWidget *parent)
    : QPushButton(QStringLiteral("Политика конфиденциальности"), parent)
{
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    QFont small = font();
    small.setPointSize(style::kSmallPointSize);
    small.setUnderline(true);
    setFont(small);
    QPalette muted = palette();
    muted.setColor(QPalette::ButtonText, AppPalette::of(palette()).secondaryText);
    setPalette(muted);
    connect(this, &QPushButton::clicked, this, &PrivacyLink::open);
}

QUrl PrivacyLink::address()
{
    return QUrl(QStringLiteral("https://kiveta.online/privacy.html"));
}

void PrivacyLink::open()
{
    if (!QDesktopServices::openUrl(address()))
        showSnackText(this, address().toString());
}

} // namespace kiveta
