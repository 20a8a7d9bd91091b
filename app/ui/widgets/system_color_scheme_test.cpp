#include "app/ui/widgets/system_color_scheme.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QObject>
#include <gtest/gtest.h>

using namespace kiveta;

namespace {

// Answers the settings portal's Read as a desktop does, with the value wrapped twice.
class FakeSettingsPortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    uint scheme = 0;

public slots:
    QDBusVariant Read(const QString &space, const QString &key)
    {
        if (space != QStringLiteral("org.freedesktop.appearance") ||
            key != QStringLiteral("color-scheme"))
            return QDBusVariant(QVariant());
        // The inner QDBusVariant stays a variant on the wire, so the caller has two layers to open
        // before the uint.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));
    }
};

} // namespace

TEST(SystemColorSchemeTest, ReadsThePortalAndFallsBackToLightWithoutOne)
{
    auto bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected()) << "tests run inside a session bus";
    const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
    // A desktop's portal on this bus would answer first and keep the stand-in from its name.
    ASSERT_FALSE(bus.interface()->isServiceRegistered(service).value() ||
                 bus.interface()->activatableServiceNames().value().contains(service))
        << "a desktop portal is on the tests' bus; run them through scripts/with-keyring";
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(desktopPrefersDark()) << "no portal: light";
    EXPECT_LT(clock.elapsed(), 1000) << "a missing portal never holds up the window";

    FakeSettingsPortal portal;
    ASSERT_TRUE(bus.registerService(service));
    // Exporting the slots makes Read callable; the interface name comes from the class info.
    ASSERT_TRUE(bus.registerObject(path, &portal, QDBusConnection::ExportAllSlots));
    portal.scheme = 1;
    EXPECT_TRUE(desktopPrefersDark());
    portal.scheme = 2;
    EXPECT_FALSE(desktopPrefersDark()) << "2 asks for light";
    bus.unregisterObject(path);
    bus.unregisterService(service);
}

#include "system_color_scheme_test.moc"
