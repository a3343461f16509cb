// The desktop kept from going idle while audio plays: a screen saver and a desktop portal stand
// in on the tests' session bus, under names of this test's own, and see what the inhibitor asks.

#include "Platform/IdleInhibitor.h"
#include "Platform/NowPlayingCenter.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QTest>

using Platform::IdleInhibitor;
using Platform::NowPlayingCenter;
using State = NowPlayingCenter::PlaybackState;

namespace {

// What the desktop was asked, in order: "inhibit <n>" and "release <n>" with the n-th grant.
QStringList calls;

// org.freedesktop.ScreenSaver as KDE's answers it.
class FakeScreenSaver : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QString application;
    QString reason;

public Q_SLOTS:
    uint Inhibit(const QString &applicationName, const QString &reasonText)
    {
        application = applicationName;
        reason = reasonText;
        calls.append(QStringLiteral("inhibit %1").arg(++m_cookie));
        return m_cookie;
    }
    void UnInhibit(uint cookie) { calls.append(QStringLiteral("release %1").arg(cookie)); }

private:
    uint m_cookie = 0;
};

// GNOME's screen saver: the interface without Inhibit.
class FakeScreenSaverWithoutInhibit : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public Q_SLOTS:
    bool GetActive() { return false; }
};

// A request of the portal: Close releases it.
class FakeRequest : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")
public:
    explicit FakeRequest(int number, QObject *parent) : QObject(parent), m_number(number) {}
public Q_SLOTS:
    void Close() { calls.append(QStringLiteral("release %1").arg(m_number)); }

private:
    int m_number;
};

// org.freedesktop.portal.Inhibit of the desktop portal.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")
public:
    explicit FakePortal(QDBusConnection connection) : m_connection(std::move(connection)) {}
    uint flags = 0;

public Q_SLOTS:
    QDBusObjectPath Inhibit(const QString &, uint inhibitFlags, const QVariantMap &)
    {
        flags = inhibitFlags;
        const int number = ++m_requests;
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/test/%1").arg(number);
        m_connection.registerObject(path, new FakeRequest(number, this), QDBusConnection::ExportAllSlots);
        calls.append(QStringLiteral("inhibit %1").arg(number));
        return QDBusObjectPath(path);
    }

private:
    QDBusConnection m_connection;
    int m_requests = 0;
};

} // namespace

class TestIdleInhibitor : public QObject {
    Q_OBJECT

    // The stand-ins answer on a connection of their own, as another process would.
    QDBusConnection m_desktop = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("desktop"));
    IdleInhibitor::Services m_services{QStringLiteral("io.qvb.hearthlark.test.ScreenSaver%1").arg(QCoreApplication::applicationPid()),
                                       QStringLiteral("io.qvb.hearthlark.test.Portal%1").arg(QCoreApplication::applicationPid())};

private Q_SLOTS:
    void init() { calls.clear(); }

    void cleanup()
    {
        m_desktop.unregisterService(m_services.screenSaver);
        m_desktop.unregisterService(m_services.portal);
        m_desktop.unregisterObject(QStringLiteral("/org/freedesktop/ScreenSaver"));
        m_desktop.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"), QDBusConnection::UnregisterTree);
    }

    void inhibitsWhilePlaying_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::newRow("screen saver") << "screen saver";
        QTest::newRow("portal only") << "portal";
        QTest::newRow("screen saver without Inhibit, and a portal") << "both, screen saver without Inhibit";
    }
    void inhibitsWhilePlaying()
    {
        QFETCH(QString, desktop);
        QVERIFY(m_desktop.isConnected());
        FakeScreenSaver screenSaver;
        FakeScreenSaverWithoutInhibit gnomeScreenSaver;
        FakePortal portal(m_desktop);
        if (desktop != QLatin1String("portal")) {
            QObject *object = desktop == QLatin1String("screen saver") ? static_cast<QObject *>(&screenSaver) : &gnomeScreenSaver;
            QVERIFY(m_desktop.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), object, QDBusConnection::ExportAllSlots));
            QVERIFY(m_desktop.registerService(m_services.screenSaver));
        }
        if (desktop != QLatin1String("screen saver")) {
            QVERIFY(m_desktop.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal, QDBusConnection::ExportAllSlots));
            QVERIFY(m_desktop.registerService(m_services.portal));
        }

        NowPlayingCenter center;
        auto inhibitor = std::make_unique<IdleInhibitor>(center, QDBusConnection::sessionBus(), m_services);
        QVERIFY(!inhibitor->isInhibiting());

        center.setPlaybackState(State::playing);
        QTRY_COMPARE(calls, QStringList{"inhibit 1"});
        QVERIFY(inhibitor->isInhibiting());
        // The pause releases it, the next start asks again, a stop releases again.
        center.setPlaybackState(State::paused);
        QTRY_COMPARE(calls, (QStringList{"inhibit 1", "release 1"}));
        center.setPlaybackState(State::playing);
        QTRY_COMPARE(calls, (QStringList{"inhibit 1", "release 1", "inhibit 2"}));
        center.setPlaybackState(State::stopped);
        QTRY_COMPARE(calls, (QStringList{"inhibit 1", "release 1", "inhibit 2", "release 2"}));
        QVERIFY(!inhibitor->isInhibiting());

        // A pause while the desktop is still answering gives the grant back at once.
        center.setPlaybackState(State::playing);
        center.setPlaybackState(State::paused);
        QTRY_COMPARE(calls.mid(4), (QStringList{"inhibit 3", "release 3"}));
        QVERIFY(!inhibitor->isInhibiting());

        // The end (of the process) releases what is held, before it returns.
        center.setPlaybackState(State::playing);
        QTRY_VERIFY(inhibitor->isInhibiting());
        inhibitor.reset();
        QTRY_COMPARE(calls.mid(6), (QStringList{"inhibit 4", "release 4"}));

        if (desktop == QLatin1String("screen saver")) {
            QCOMPARE(screenSaver.application, QStringLiteral("Hearthlark"));
            QCOMPARE(screenSaver.reason, QStringLiteral("Playing audio"));
        } else {
            QCOMPARE(portal.flags, 8u); // idle
        }
    }

    void nothingToAskPlaysOn()
    {
        NowPlayingCenter center;
        IdleInhibitor inhibitor(center, QDBusConnection::sessionBus(), m_services);
        center.setPlaybackState(State::playing);
        QTest::qWait(200);
        QVERIFY(!inhibitor.isInhibiting());
        center.setPlaybackState(State::paused);
        QVERIFY(calls.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestIdleInhibitor)
#include "tst_idleinhibitor.moc"
