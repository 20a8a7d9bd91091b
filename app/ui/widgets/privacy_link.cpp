/*
 * Sets up a flat, underlined button that reads as a link and hands the policy address to the
 * desktop when clicked. The address comes from one static method, which also feeds the accessible
 * description and the fallback notice, so the three always agree.
 */
#include "app/ui/widgets/privacy_link.h"

#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/accessible_button.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/ui/widgets/widgets_style.h"

#include <QDesktopServices>

namespace kiveta {

namespace {

constexpr const auto &st = style::kWidgets;

// It looks and acts as a link to a page, so it is announced as one.
QAccessibleInterface *accessiblePrivacyLink(const QString &key, QObject *object)
{
    // Null tells Qt that this factory does not serve the class, so the lookup goes on elsewhere.
    // The cast below relies on this check.
    if (key != QLatin1String(PrivacyLink::staticMetaObject.className()))
        return nullptr;
    return new AccessibleButton(static_cast<PrivacyLink *>(object), QAccessible::Link);
}

} // namespace

PrivacyLink::PrivacyLink(QWidget *parent)
    : QPushButton(QStringLiteral("Политика конфиденциальности"), parent)
{
    installAccessibleFactory(&accessiblePrivacyLink);
    setAccessibleDescription(address().toString());
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    QFont small = font();
    small.setPointSize(st.link.pointSize);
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
    // True means only that the desktop accepted the address, not that the page loaded.
    if (!QDesktopServices::openUrl(address()))
        showSnackText(this, address().toString());
}

} // namespace kiveta
