// Now-playing information and remote commands as the desktop sees them: the real playerctl and
// dbus-send against our MPRIS service on a private session bus.

#include "Platform/MprisService.h"
#include "Platform/NowPlayingCenter.h"
#include "Platform/RemoteCommandCenter.h"
#include "Support/TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <variant>

using Platform::NowPlayingCenter;
using Platform::RemoteCommandCenter;
using Platform::RemoteCommandStatus;

namespace {

// A 1x1 PNG.
const QByteArray png = QByteArray::fromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");

// One recorded remote command: its name and the number its event carried (position, rate or
// interval; -1 for a plain event).
struct Received {
    QString command;
    double value = -1;
    // Compares the number exactly, without tolerance. That works because the numbers expected
    // here, such as 42.5, 1.5 or 0.25, have exact binary forms.
    friend bool operator==(const Received &, const Received &) = default;
};

// Runs playerctl and hands back what it printed, or nullopt when the tool run gives no result.
// Each apostrophe in the output is removed, also one inside a title, so test texts should do
// without them.
std::optional<QString> playerctl(QStringList args)
{
    // The option has to stand before the playerctl command word, hence the prepend. It limits the
    // call to our player.
    args.prepend(QStringLiteral("--player=hearthlark"));
    auto out = TestSupport::runTool(QStringLiteral("playerctl"), args);
    // playerctl quotes object paths.
    if (out)
        out->remove(QLatin1Char('\''));
    return out;
}

// Builds the command line in the order dbus-send needs: options first, then object path, then
// interface and method as one dotted name, then the typed arguments such as "string:Rate". With
// --print-reply dbus-send waits for the answer, so a handler that runs within the call is done
// when the tool ends.
QStringList dbusSendArgs(const QString &method, const QStringList &args)
{
    QStringList out{QStringLiteral("--session"), QStringLiteral("--print-reply"),
                    QStringLiteral("--dest=") + Platform::MprisService::serviceName, Platform::MprisService::objectPath, method};
    return out + args;
}

// The result is the reply as dbus-send prints it, not parsed values. Tests search this text, so
// their patterns have to match its line breaks and padding.
std::optional<QString> getAll(const QString &interface)
{
    return TestSupport::runTool(QStringLiteral("dbus-send"),
                                dbusSendArgs(QStringLiteral("org.freedesktop.DBus.Properties.GetAll"), {QStringLiteral("string:") + interface}));
}

// Reads a single property. The printed reply ends with the typed value, for example "double 1.75",
// so a caller can check it with endsWith.
std::optional<QString> getPlayerProperty(const QString &name)
{
    return TestSupport::runTool(QStringLiteral("dbus-send"),
                                dbusSendArgs(QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                                             {QStringLiteral("string:org.mpris.MediaPlayer2.Player"), QStringLiteral("string:") + name}));
}

// Keeps the MPRIS signals a watching connection receives.
class SignalRecorder : public QObject {
    Q_OBJECT
public:
    // One entry per PropertiesChanged message, in order of arrival: the map of changed properties
    // with their new values. The list of invalidated names that the signal also carries is not
    // kept.
    QList<QVariantMap> changes;
    // Positions in microseconds, the unit MPRIS uses on the bus.
    QList<qlonglong> seeks;

public Q_SLOTS:
    void propertiesChanged(const QDBusMessage &message)
    {
        // PropertiesChanged is shared by all interfaces at the object path; its first argument
        // names the one concerned. The map inside a raw message arrives still marshalled, so
        // qdbus_cast has to unpack it. A missing argument gives an invalid QVariant and is
        // filtered out by the comparison.
        if (message.arguments().value(0).toString() == QLatin1String("org.mpris.MediaPlayer2.Player"))
            changes.append(qdbus_cast<QVariantMap>(message.arguments().value(1)));
    }
    void seeked(const QDBusMessage &message) { seeks.append(message.arguments().value(0).toLongLong()); }
};

} // namespace

class TestMpris : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void publishesMetadataAndStatus();
    void commandsReachHandlers_data();
    void commandsReachHandlers();
    void setPositionIgnoresStaleOrOutOfRange_data();
    void setPositionIgnoresStaleOrOutOfRange();
    void rateIsSnapped_data();
    void rateIsSnapped();
    void nothingButFilesAndTextOnTheBus();
    void artworkFiles();
    void announcesChangesNotTicks();
    void emptyInfoIsStopped();
    void raiseBringsTheWindowForward();

private:
    // Puts m_base on show with the given position in seconds and a playing or paused state.
    // Entries in extra win over everything else.
    void publish(double elapsed, bool playing = true, QVariantMap extra = {});
    template <typename Event>
    void record(Platform::RemoteCommand &command, const QString &name, double Event::*field = nullptr);

    // Context object of the registered command handlers. It lives from initTestCase to
    // cleanupTestCase, because the command center is shared and outlasts a single test.
    QObject *m_handlers = nullptr;
    // What the handlers got since init last ran, in order. It is emptied before each test and each
    // data row, so a row can compare the whole list.
    QList<Received> m_received;
    // Filled once in initTestCase and then left alone; publish works on a copy, so changes made by
    // one test do not leak into the next.
    QVariantMap m_base;
};

// Registers a handler that notes the command's name and, if a member pointer is given, that number
// from the event. The Event type must be exactly the alternative the command sends: with another
// one get_if gives null, the command fails and nothing is recorded, which shows up in the test as
// a missing entry.
template <typename Event>
void TestMpris::record(Platform::RemoteCommand &command, const QString &name, double Event::*field)
{
    command.addTarget(m_handlers, [this, name, field](const Platform::RemoteCommandEventVariant &event) {
        const Event *e = std::get_if<Event>(&event);
        if (!e)
            return RemoteCommandStatus::commandFailed;
        m_received.append({name, field ? e->*field : -1});
        return RemoteCommandStatus::success;
    });
}

void TestMpris::initTestCase()
{
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    // The player registers its commands first; that alone puts the service on the bus.
    RemoteCommandCenter::shared();
    QVERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(Platform::MprisService::serviceName));

    auto &commands = RemoteCommandCenter::shared();
    // The ends of this list come back as MinimumRate 0.25 and MaximumRate 2, and its steps are
    // what rateIsSnapped expects. Each value is exact as a float, so widening it to double changes
    // nothing.
    commands.changePlaybackRateCommand().setSupportedPlaybackRates({2, 1.75f, 1.5f, 1.25f, 1, 0.75f, 0.5f, 0.25f});
    // Different intervals for the two directions, so that a mix-up of next and previous would show
    // in the recorded number as well as in the name.
    commands.skipForwardCommand().setPreferredIntervals({30});
    commands.skipBackwardCommand().setPreferredIntervals({15});
    m_handlers = new QObject(this);
    record<Platform::RemoteCommandEvent>(commands.playCommand(), QStringLiteral("play"));
    record<Platform::RemoteCommandEvent>(commands.pauseCommand(), QStringLiteral("pause"));
    record<Platform::RemoteCommandEvent>(commands.togglePlayPauseCommand(), QStringLiteral("toggle"));
    record<Platform::ChangePlaybackPositionCommandEvent>(commands.changePlaybackPositionCommand(), QStringLiteral("position"),
                                                         &Platform::ChangePlaybackPositionCommandEvent::positionTime);
    record<Platform::SkipIntervalCommandEvent>(commands.skipForwardCommand(), QStringLiteral("forward"),
                                               &Platform::SkipIntervalCommandEvent::interval);
    record<Platform::SkipIntervalCommandEvent>(commands.skipBackwardCommand(), QStringLiteral("backward"),
                                               &Platform::SkipIntervalCommandEvent::interval);
    // Registered by hand, since record() takes a pointer to a double member and the rate is
    // converted to double here.
    commands.changePlaybackRateCommand().addTarget(m_handlers, [this](const Platform::RemoteCommandEventVariant &event) {
        const auto *e = std::get_if<Platform::ChangePlaybackRateCommandEvent>(&event);
        if (!e)
            return RemoteCommandStatus::commandFailed;
        m_received.append({QStringLiteral("rate"), double(e->playbackRate)});
        return RemoteCommandStatus::success;
    });

    // The cover has to be saved before m_base is built, because the map holds the URL of the saved
    // file. The check stops the set-up before an empty result could be dereferenced.
    const auto artwork = NowPlayingCenter::defaultCenter().saveArtwork(png);
    QVERIFY(artwork);
    m_base = {
        {NowPlayingCenter::titleKey, QStringLiteral("Chapter Two")},
        {NowPlayingCenter::artistKey, QStringLiteral("Ann Author")},
        {NowPlayingCenter::albumTitleKey, QStringLiteral("The Long Book")},
        {NowPlayingCenter::playbackDurationKey, 120.5},
        {NowPlayingCenter::defaultPlaybackRateKey, 1.0f},
        {NowPlayingCenter::chapterNumberKey, 1},
        {NowPlayingCenter::chapterCountKey, 3},
        {NowPlayingCenter::artworkKey, *artwork},
    };
}

// Runs before each test function and each data row. It brings back the full info, paused at 10 s,
// whatever the test before it published; emptyInfoIsStopped, for one, leaves the info empty.
void TestMpris::init()
{
    m_received.clear();
    publish(10, false);
}

void TestMpris::cleanupTestCase()
{
    // The object is also a child of this test; deleting it takes it out of the parent's list, so
    // it is not deleted a second time later.
    delete m_handlers;
    m_handlers = nullptr;
}

void TestMpris::publish(double elapsed, bool playing, QVariantMap extra)
{
    QVariantMap info = m_base;
    info.insert(NowPlayingCenter::elapsedPlaybackTimeKey, elapsed);
    // The current rate is 0 while paused. The speed to go back to is carried separately by the
    // default rate entry of m_base.
    info.insert(NowPlayingCenter::playbackRateKey, playing ? 1.0f : 0.0f);
    // This comes last because insert replaces an existing key: extra can override a base entry, as
    // rateIsSnapped does when it turns the default rate 1.0 into 1.75, and even the position or
    // rate set just above.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        info.insert(it.key(), it.value());
    auto &center = NowPlayingCenter::defaultCenter();
    // Info and state are two separate calls. announcesChangesNotTicks nevertheless expects a
    // single message for a pause published this way.
    center.setNowPlayingInfo(info);
    center.setPlaybackState(playing ? NowPlayingCenter::PlaybackState::playing : NowPlayingCenter::PlaybackState::paused);
}

void TestMpris::publishesMetadataAndStatus()
{
    // One call fetches all six values, joined by a bar that occurs in none of them, so that the
    // split below is unambiguous.
    const auto metadata = playerctl({QStringLiteral("metadata"), QStringLiteral("--format"),
                                     QStringLiteral("{{mpris:trackid}}|{{xesam:title}}|{{xesam:artist}}|{{xesam:album}}|"
                                                    "{{mpris:length}}|{{mpris:artUrl}}")});
    QVERIFY(metadata);
    const QStringList fields = metadata->split(QLatin1Char('|'));
    // Has to come before the fields are indexed: a failed comparison leaves the test function
    // here.
    QCOMPARE(fields.size(), 6);
    QVERIFY2(fields[0].startsWith(QLatin1String("/io/qvb/hearthlark/track/")), qPrintable(fields[0]));
    QCOMPARE(fields[1], QStringLiteral("Chapter Two"));
    QCOMPARE(fields[2], QStringLiteral("Ann Author"));
    QCOMPARE(fields[3], QStringLiteral("The Long Book"));
    // The duration of 120.5 s in microseconds: 120.5 × 1,000,000.
    QCOMPARE(fields[4], QStringLiteral("120500000"));
    // Parsed as a URL rather than cut as text, so that percent-encoded characters in the path are
    // decoded before the file is looked up.
    const QUrl art(fields[5]);
    QVERIFY2(art.isLocalFile() && QFile::exists(art.toLocalFile()), qPrintable(fields[5]));
    QVERIFY(art.toLocalFile().startsWith(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)));

    QCOMPARE(playerctl({QStringLiteral("status")}), QStringLiteral("Paused"));
    QCOMPARE(playerctl({QStringLiteral("position")}), QStringLiteral("10.000000"));

    // While playing the position runs on from the last published time.
    publish(20, true);
    QCOMPARE(playerctl({QStringLiteral("status")}), QStringLiteral("Playing"));
    QTest::qWait(300);
    // Published at 20 s and read at least 300 ms later, the position should be about 20.3 or more.
    // The lower bound leaves 50 ms for timer slack, the upper one over a second for starting
    // playerctl. A failed call turns into 0 and misses the range.
    const double position = playerctl({QStringLiteral("position")}).value_or(QString()).toDouble();
    QVERIFY2(position >= 20.25 && position < 21.5, qPrintable(QString::number(position)));

    const auto props = getAll(QStringLiteral("org.mpris.MediaPlayer2.Player"));
    QVERIFY(props);
    // The pattern spans two lines of dbus-send's output, name and value, so that the value is tied
    // to this property and not to another one with the same number.
    QVERIFY2(props->contains(QLatin1String("\"MinimumRate\"\n         variant             double 0.25")), qPrintable(*props));
    QVERIFY2(props->contains(QLatin1String("\"MaximumRate\"\n         variant             double 2")), qPrintable(*props));
    QVERIFY2(props->contains(QLatin1String("\"CanSeek\"\n         variant             boolean true")), qPrintable(*props));
    QVERIFY2(props->contains(QLatin1String("\"CanGoNext\"\n         variant             boolean true")), qPrintable(*props));
}

// Each row gives the playerctl arguments and the one command expected from them. next and previous
// carry the preferred intervals of 30 and 15 s, while "5+" and "7-" carry their own distance. The
// distance is positive in both directions; the command's name tells which way, so "7-" becomes
// backward with 7.
void TestMpris::commandsReachHandlers_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<Received>("expected");
    QTest::newRow("play-pause") << QStringList{QStringLiteral("play-pause")} << Received{QStringLiteral("toggle")};
    QTest::newRow("play") << QStringList{QStringLiteral("play")} << Received{QStringLiteral("play")};
    QTest::newRow("pause") << QStringList{QStringLiteral("pause")} << Received{QStringLiteral("pause")};
    QTest::newRow("stop pauses") << QStringList{QStringLiteral("stop")} << Received{QStringLiteral("pause")};
    QTest::newRow("next skips forward") << QStringList{QStringLiteral("next")} << Received{QStringLiteral("forward"), 30};
    QTest::newRow("previous skips back") << QStringList{QStringLiteral("previous")} << Received{QStringLiteral("backward"), 15};
    QTest::newRow("position") << QStringList{QStringLiteral("position"), QStringLiteral("42.5")} << Received{QStringLiteral("position"), 42.5};
    QTest::newRow("position forward") << QStringList{QStringLiteral("position"), QStringLiteral("5+")} << Received{QStringLiteral("forward"), 5};
    QTest::newRow("position back") << QStringList{QStringLiteral("position"), QStringLiteral("7-")} << Received{QStringLiteral("backward"), 7};
}

// The handlers only record, so no command changes what is published. The whole list is compared,
// which means that a command delivered twice fails just like a missing one.
void TestMpris::commandsReachHandlers()
{
    QFETCH(QStringList, args);
    QFETCH(Received, expected);
    QVERIFY(playerctl(args));
    // playerctl waits for each answer: what the handlers got is complete by now.
    QCOMPARE(m_received, QList<Received>{expected});
}

// An empty track id stands for the current track, whose id is looked up when the row runs. The
// duration is 120.5 s, so 121,000,000 µs is half a second too far, while 60,000,000 µs lies well
// inside.
void TestMpris::setPositionIgnoresStaleOrOutOfRange_data()
{
    QTest::addColumn<QString>("trackId");
    QTest::addColumn<qlonglong>("position");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("current track") << QString() << 60'000'000LL << true;
    QTest::newRow("stale track") << QStringLiteral("/io/qvb/hearthlark/track/0") << 60'000'000LL << false;
    QTest::newRow("negative") << QString() << -1LL << false;
    QTest::newRow("past the end") << QString() << 121'000'000LL << false;
}

void TestMpris::setPositionIgnoresStaleOrOutOfRange()
{
    QFETCH(QString, trackId);
    QFETCH(qlonglong, position);
    QFETCH(bool, accepted);
    if (trackId.isEmpty())
        trackId = playerctl({QStringLiteral("metadata"), QStringLiteral("mpris:trackid")}).value_or(QString());
    // This has to succeed in the refused rows too: a position that is ignored still gets a normal
    // answer, not a D-Bus error.
    QVERIFY(TestSupport::runTool(QStringLiteral("dbus-send"), dbusSendArgs(QStringLiteral("org.mpris.MediaPlayer2.Player.SetPosition"),
                                                                           {QStringLiteral("objpath:") + trackId,
                                                                            QStringLiteral("int64:%1").arg(position)})));
    // The bus carries microseconds and the event seconds: 60,000,000 / 1e6 gives 60. The empty
    // list can be checked without waiting, since dbus-send has already had its reply.
    if (accepted)
        QCOMPARE(m_received, (QList<Received>{{QStringLiteral("position"), double(position) / 1e6}}));
    else
        QVERIFY(m_received.isEmpty());
}

// The nearest supported rate is expected: 1.4 is 0.1 away from 1.5 but 0.15 from 1.25, and 1.1 is
// 0.1 away from 1 but 0.15 from 1.25. Values outside the list go to its nearer end. Zero is a case
// of its own: it pauses and is not raised to 0.25.
void TestMpris::rateIsSnapped_data()
{
    QTest::addColumn<double>("requested");
    QTest::addColumn<Received>("expected");
    QTest::newRow("1.4 to 1.5") << 1.4 << Received{QStringLiteral("rate"), 1.5};
    QTest::newRow("1.1 to 1") << 1.1 << Received{QStringLiteral("rate"), 1.0};
    QTest::newRow("below the minimum") << 0.1 << Received{QStringLiteral("rate"), 0.25};
    QTest::newRow("above the maximum") << 3.0 << Received{QStringLiteral("rate"), 2.0};
    QTest::newRow("0 pauses") << 0.0 << Received{QStringLiteral("pause")};
}

void TestMpris::rateIsSnapped()
{
    QFETCH(double, requested);
    QFETCH(Received, expected);
    QVERIFY(TestSupport::runTool(QStringLiteral("dbus-send"),
                                 dbusSendArgs(QStringLiteral("org.freedesktop.DBus.Properties.Set"),
                                              {QStringLiteral("string:org.mpris.MediaPlayer2.Player"), QStringLiteral("string:Rate"),
                                               QStringLiteral("variant:double:%1").arg(requested)})));
    QCOMPARE(m_received, QList<Received>{expected});

    // The published rate is what the player reports, kept while paused.
    publish(10, false, {{NowPlayingCenter::defaultPlaybackRateKey, 1.75f}});
    QVERIFY(getPlayerProperty(QStringLiteral("Rate")).value_or(QString()).endsWith(QLatin1String("double 1.75")));
}

void TestMpris::nothingButFilesAndTextOnTheBus()
{
    // A server cover URL (it carries the token) never reaches the bus.
    const QUrl serverCover(QStringLiteral("https://abs.example.org/api/items/li_1/cover?width=400&token=secret-token"));
    // The URL takes the place of the valid cover in m_base, so an artwork entry missing afterwards
    // was dropped by the center and had not been absent from the start.
    publish(10, true, {{NowPlayingCenter::artworkKey, serverCover}});
    QVERIFY(!NowPlayingCenter::defaultCenter().nowPlayingInfo().contains(NowPlayingCenter::artworkKey));
    // Both interfaces are searched as one text. A failed call adds an empty string, which would
    // pass every "does not contain" check below.
    const QString everything = getAll(QStringLiteral("org.mpris.MediaPlayer2.Player")).value_or(QString())
                               + getAll(QStringLiteral("org.mpris.MediaPlayer2")).value_or(QString());
    // Proof that both replies really arrived: the artist comes from the player interface, the
    // app's name from the root interface.
    QVERIFY(everything.contains(QLatin1String("Ann Author")));
    QVERIFY(everything.contains(QLatin1String("Hearthlark")));
    // The name artUrl is in the list too, so the entry has to be left out altogether, not sent
    // empty. On failure the message names the word that was found.
    for (const char *word : {"secret", "token", "http", "abs.example.org", "artUrl"})
        QVERIFY2(!everything.contains(QLatin1String(word)), word);

    // A file outside the cache folder is dropped as well.
    publish(10, true, {{NowPlayingCenter::artworkKey, QUrl::fromLocalFile(QDir::homePath() + QStringLiteral("/cover-x.png"))}});
    QVERIFY(!NowPlayingCenter::defaultCenter().nowPlayingInfo().contains(NowPlayingCenter::artworkKey));
}

void TestMpris::artworkFiles()
{
    auto &center = NowPlayingCenter::defaultCenter();
    // Data that is no image, empty data and an unreadable path each give nullopt instead of a URL.
    QCOMPARE(center.saveArtwork("not an image"), std::nullopt);
    QCOMPARE(center.saveArtwork(QByteArray()), std::nullopt);
    QCOMPARE(center.saveArtworkFile(QStringLiteral("/nonexistent/cover.png")), std::nullopt);

    // The same bytes give the same file; a new cover replaces old ones but the one on show.
    const auto shown = center.nowPlayingInfo().value(NowPlayingCenter::artworkKey).toUrl();
    QVERIFY(shown.isLocalFile());
    QCOMPARE(center.saveArtwork(png), shown);
    // Still begins as the same PNG, so it is accepted as an image, but its bytes differ and it
    // must get a file of its own.
    const QByteArray other = png + QByteArray("trailing bytes change the file");
    const auto first = center.saveArtwork(other);
    QVERIFY(first && *first != shown);
    QFile jpeg(QDir::temp().filePath(QStringLiteral("tst_mpris-cover.jpg")));
    QVERIFY(jpeg.open(QIODevice::WriteOnly));
    jpeg.write(QByteArray::fromHex("ffd8ffe000104a46494600010100000100010000ffd9"));
    // Closing writes out what QFile still buffers, so that saveArtworkFile reads the complete
    // file.
    jpeg.close();
    const auto second = center.saveArtworkFile(jpeg.fileName());
    QVERIFY(second && second->toLocalFile().endsWith(QLatin1String(".jpg")));
    // Three covers were saved by now. The one on show stays, the first replacement is gone because
    // the second one followed it, and the second is there.
    QVERIFY(QFile::exists(shown.toLocalFile()));
    QVERIFY(!QFile::exists(first->toLocalFile()));
    QVERIFY(QFile::exists(second->toLocalFile()));
    QVERIFY(NowPlayingCenter::isSavedArtwork(*second));
    jpeg.remove();
}

void TestMpris::announcesChangesNotTicks()
{
    // A second connection of our own watches the signals, as a desktop applet would.
    QDBusConnection watcher = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("watcher"));
    QVERIFY(watcher.isConnected());
    SignalRecorder recorder;
    QList<QVariantMap> *changes = &recorder.changes;
    QList<qlonglong> *seeks = &recorder.seeks;
    // The unique name of the connection our service sends from. The service lives in this same
    // process, on the shared session bus connection, while the watcher has a connection of its
    // own.
    const QString service = QDBusConnection::sessionBus().baseService();
    // The slot takes a QDBusMessage and so receives the whole signal, whatever its arguments are;
    // SignalRecorder picks out what it needs.
    QVERIFY(watcher.connect(service, Platform::MprisService::objectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                            QStringLiteral("PropertiesChanged"), &recorder, SLOT(propertiesChanged(QDBusMessage))));
    QVERIFY(watcher.connect(service, Platform::MprisService::objectPath, QStringLiteral("org.mpris.MediaPlayer2.Player"),
                            QStringLiteral("Seeked"), &recorder, SLOT(seeked(QDBusMessage))));

    publish(10, true);
    QTRY_VERIFY(!changes->isEmpty()); // paused to playing
    // Gives late messages about this change time to arrive before the list is cleared; otherwise
    // they would be counted against the ticks below.
    QTest::qWait(100);
    changes->clear();

    // Ticks: the elapsed time moves as playback would; nothing is announced.
    for (int i = 1; i <= 6; ++i)
        publish(10 + 0.5 * i, true);
    // A fixed wait is needed to show that nothing comes: a QTRY check on an empty list would pass
    // at once, before any signal could arrive.
    QTest::qWait(200);
    QVERIFY2(changes->isEmpty(), qPrintable(QString::number(changes->size())));
    QVERIFY(seeks->isEmpty());

    // A pause changes the status only.
    publish(13, false);
    QTRY_COMPARE(changes->size(), 1);
    // The exact key list: metadata that did not change must not be sent along.
    QCOMPARE(changes->first().keys(), QStringList{QStringLiteral("PlaybackStatus")});
    QCOMPARE(changes->first().value(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Paused"));

    // A jump alone is no seek (a stall or a late tick looks the same); the player's announced seek
    // is one, at the position the map holds. Another chapter is another track.
    publish(73, false);
    QTest::qWait(100);
    QVERIFY(seeks->isEmpty());
    // The call takes no position. The 73 s published above is what must arrive, as 73,000,000 µs.
    NowPlayingCenter::defaultCenter().announceSeek();
    QTRY_COMPARE(seeks->size(), 1);
    QCOMPARE(seeks->first(), 73'000'000LL);
    changes->clear();
    // The position also falls from 73 s to 0 here. This must arrive as new metadata in one
    // message, and the seek count checked below has to stay at 1.
    publish(0, false, {{NowPlayingCenter::titleKey, QStringLiteral("Chapter Three")}, {NowPlayingCenter::chapterNumberKey, 2}});
    QTRY_COMPARE(changes->size(), 1);
    QVERIFY(changes->first().contains(QStringLiteral("Metadata")));
    QTest::qWait(100);
    QCOMPARE(seeks->size(), 1);

    QDBusConnection::disconnectFromBus(QStringLiteral("watcher"));
}

void TestMpris::emptyInfoIsStopped()
{
    // The playback state is left as init set it, paused. Stopped therefore has to follow from the
    // empty info alone.
    NowPlayingCenter::defaultCenter().setNowPlayingInfo({});
    QCOMPARE(playerctl({QStringLiteral("status")}), QStringLiteral("Stopped"));
    // The object path that MPRIS reserves for "no track".
    QVERIFY(getPlayerProperty(QStringLiteral("Metadata"))
                .value_or(QString())
                .contains(QLatin1String("object path \"/org/mpris/MediaPlayer2/TrackList/NoTrack\"")));
    const QString props = getAll(QStringLiteral("org.mpris.MediaPlayer2.Player")).value_or(QString());
    QVERIFY(props.contains(QLatin1String("\"CanPlay\"\n         variant             boolean false")));
    QVERIFY(props.contains(QLatin1String("\"CanSeek\"\n         variant             boolean false")));
}

void TestMpris::raiseBringsTheWindowForward()
{
    // Without a window there is nothing to raise.
    auto root = getAll(QStringLiteral("org.mpris.MediaPlayer2"));
    QVERIFY(root);
    QVERIFY2(root->contains(QLatin1String("\"CanRaise\"\n         variant             boolean false")), qPrintable(*root));
    // The names the desktop matches the player with: its desktop entry and the app's name.
    QVERIFY2(root->contains(QLatin1String("\"DesktopEntry\"\n         variant             string \"io.qvb.hearthlark\"")),
             qPrintable(*root));
    QVERIFY2(root->contains(QLatin1String("\"Identity\"\n         variant             string \"Hearthlark\"")), qPrintable(*root));

    int raised = 0;
    // The handler refers to a local variable, so it has to be taken out again before this function
    // returns; the last line does that.
    Platform::MprisService::setRaiseHandler([&raised] { ++raised; });
    // Read anew, because the earlier text is a snapshot: CanRaise must turn true once a handler is
    // set.
    root = getAll(QStringLiteral("org.mpris.MediaPlayer2"));
    QVERIFY(root);
    QVERIFY2(root->contains(QLatin1String("\"CanRaise\"\n         variant             boolean true")), qPrintable(*root));
    QVERIFY(TestSupport::runTool(QStringLiteral("dbus-send"), dbusSendArgs(QStringLiteral("org.mpris.MediaPlayer2.Raise"), {})));
    QCOMPARE(raised, 1);
    Platform::MprisService::setRaiseHandler({});
}

// The test runs on a session bus of its own, so that no other test's player can hold the name:
// it starts itself again under dbus-run-session, which ends that bus when the test ends.
int main(int argc, char *argv[])
{
    // The variable tells the two runs apart. It has to be set before the restart, so that the
    // child inherits it and goes on to the tests instead of starting itself yet again.
    if (!qEnvironmentVariableIsSet("HEARTHLARK_MPRIS_TEST_BUS")) {
        qputenv("HEARTHLARK_MPRIS_TEST_BUS", "1");
        return TestSupport::rerunOnPrivateBus(argc, argv);
    }
    // Created in the inner run only, where the environment already points to the private bus; the
    // session bus connection used by the tests is opened after that.
    QCoreApplication app(argc, argv);
    TestMpris test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mpris.moc"
