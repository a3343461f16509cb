// The light or dark look follows the desktop portal's colour-scheme setting, here answered by a
// stand-in portal on the tests' private bus.

#include "App/Components/Appearance.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

// Plays the desktop portal on the bus: the exported Read slot answers the first query, and
// change() later broadcasts SettingChanged. The class info fixes the D-Bus interface name; without
// it Qt would derive one from the class name, and calls addressed to the portal's interface would
// not reach Read.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    uint scheme = 1; // prefer dark

public Q_SLOTS:
    QDBusVariant Read(const QString &group, const QString &key)
    {
        // The number is wrapped in two variants, the nesting the real portal's Read replies with.
        // Any other group or key gets an empty variant.
        if (group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme))));
        return QDBusVariant(QVariant());
    }

public:
    // Kept out of the slots section, so ExportAllSlots does not put it on the bus.
    void change(uint value)
    {
        scheme = value;
        auto signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                 QStringLiteral("org.freedesktop.portal.Settings"),
                                                 QStringLiteral("SettingChanged"));
        // One variant layer here, unlike Read: the signal carries the value directly.
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(QVariant::fromValue(value)));
        // Looks up the connection by name, so this works only between the test's connectToBus and
        // disconnectFromBus calls.
        QDBusConnection(QStringLiteral("portal")).send(signal);
    }
};

class AppearanceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void followsThePortal()
    {
        // A value left in the environment would decide the look instead of the portal.
        qunsetenv("HEARTHLARK_COLOR_SCHEME");
        // The portal answers on its own connection, as the desktop's would.
        QDBusConnection portalBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal"));
        FakePortal portal;
        // The object is registered before the service name, so whoever sees the name can already
        // call Read.
        QVERIFY(portalBus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                         QDBusConnection::ExportAllSlots));
        QVERIFY(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

        App::Appearance appearance;
        // The portal lives in this thread, so its answer needs the event loop, which the retrying
        // check keeps running.
        QTRY_VERIFY(appearance.dark());
        QSignalSpy changed(&appearance, &App::Appearance::darkChanged);
        portal.change(2); // prefer light
        QTRY_COMPARE(changed.size(), 1);
        QVERIFY(!appearance.dark());
        portal.change(0); // no preference: stays as it is
        // Gives a wrong second signal time to arrive; the count must still be 1.
        QTest::qWait(50);
        QCOMPARE(changed.size(), 1);
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
    }

    void overriddenByTheEnvironment()
    {
        qputenv("HEARTHLARK_COLOR_SCHEME", "dark");
        // A new Appearance is built after each change of the variable, so each check starts from
        // the value just set.
        QVERIFY(App::Appearance().dark());
        qputenv("HEARTHLARK_COLOR_SCHEME", "light");
        QVERIFY(!App::Appearance().dark());
        qunsetenv("HEARTHLARK_COLOR_SCHEME");
    }
};

QTEST_MAIN(AppearanceTest)
#include "tst_appearance.moc"
