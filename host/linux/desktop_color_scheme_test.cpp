#include "host/linux/desktop_color_scheme.h"

#include "app/testing/run_task.h"
#include "engine/engine.h"
#include "host/plugins/screen_info_plugin.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QObject>
#include <gtest/gtest.h>

using namespace kiveta;
using kiveta::host::desktopPrefersDark;
using kiveta::testing::runTask;

namespace {

// Answers the settings portal's Read as a desktop does, with the value wrapped twice.
class FakeSettingsPortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // The value the next Read reports; only 1 makes desktopPrefersDark return true.
    uint scheme = 0;

public slots:
    // The slot's name and its two string parameters form the D-Bus method, so renaming it would
    // make the call fail and the answer light.
    QDBusVariant Read(const QString &space, const QString &key)
    {
        // A request for another setting gets no number, so a wrong key in the reader fails the
        // dark check.
        if (space != QStringLiteral("org.freedesktop.appearance") ||
            key != QStringLiteral("color-scheme"))
            return QDBusVariant(QVariant());
        // With scheme 1 the reply is a variant holding a variant holding 1; the reader has to
        // unwrap until the plain number is left.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));
    }
};

} // namespace

TEST(DesktopColorSchemeTest, ReadsThePortalAndFallsBackToLightWithoutOne)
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
    // The read gives up after 300 ms at the latest, so 1000 leaves slack for a slow machine.
    EXPECT_LT(clock.elapsed(), 1000) << "a missing portal never holds up the window";

    FakeSettingsPortal portal;
    ASSERT_TRUE(bus.registerService(service));
    ASSERT_TRUE(bus.registerObject(path, &portal, QDBusConnection::ExportAllSlots));
    portal.scheme = 1;
    EXPECT_TRUE(desktopPrefersDark());
    portal.scheme = 2;
    EXPECT_FALSE(desktopPrefersDark()) << "2 asks for light";
    bus.unregisterObject(path);
    bus.unregisterService(service);
}

TEST(ScreenInfoPluginTest, AnswersTheDesktopsSchemeWhileTheUiThreadGoesOn)
{
    auto bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected()) << "tests run inside a session bus";
    const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
    engine::Engine engine(QDir::tempPath());
    host::registerScreenInfoPlugin(engine.registrar(QStringLiteral("screen_info")));
    const QString channel = QStringLiteral("kiveta/screen_info");
    const QString method = QStringLiteral("prefersDark");
    EXPECT_EQ(runTask(engine.channels().invokeMethod(channel, method)), QVariant(false))
        << "no portal: light";

    FakeSettingsPortal portal;
    ASSERT_TRUE(bus.registerService(service));
    ASSERT_TRUE(bus.registerObject(path, &portal, QDBusConnection::ExportAllSlots));
    portal.scheme = 1;
    // A read on the UI thread would have answered before the call returned. The stand-in lives on
    // this thread, so it answers only because this thread goes on while the pool thread waits.
    QCoro::Task<QVariant> pending = engine.channels().invokeMethod(channel, method);
    EXPECT_FALSE(pending.isReady()) << "the portal is read off the UI thread";
    EXPECT_EQ(runTask(std::move(pending)), QVariant(true));
    // The channel has its handler, as the calls above show, so the exception here means that the
    // handler does not know the method.
    EXPECT_THROW(runTask(engine.channels().invokeMethod(channel, QStringLiteral("other"))),
                 engine::MissingPluginException);
    bus.unregisterObject(path);
    bus.unregisterService(service);
}

#include "desktop_color_scheme_test.moc"
