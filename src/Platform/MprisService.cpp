/*
 * Answers the desktop's media controls from two sources: the now-playing centre supplies what is
 * shown, and the remote command centre decides what can be done and carries it out. Property reads
 * are computed afresh from the centre's current map and state, while requests become command
 * events whose result is only logged. Changes arrive through the centre's signals, are compared
 * with the last announced snapshot, and go out as one PropertiesChanged message holding just the
 * differences. Nothing is sent until registerOn has succeeded, yet the snapshot is kept up to date
 * before that too.
 */
#include "Platform/MprisService.h"

#include "Platform/AppInfo.h"
#include "Platform/Log.h"
#include "Platform/NowPlayingCenter.h"
#include "Platform/RemoteCommandCenter.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <cmath>

namespace Platform {

const QString MprisService::serviceName = QStringLiteral("org.mpris.MediaPlayer2.hearthlark");
const QString MprisService::objectPath = QStringLiteral("/org/mpris/MediaPlayer2");

namespace {

const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString noTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");
// The skip of Next and Previous when the app names no interval.
constexpr double fallbackSkipInterval = 30;

// An empty string counts as absent, so metadata() leaves the entry out instead of publishing a
// blank title or artist.
std::optional<QString> text(const QVariantMap &info, QLatin1String key)
{
    const QVariant value = info.value(key);
    if (!value.isValid() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

// Rejects NaN and infinity as well as missing or non-numeric values, so callers can round and
// compare the result without checking again.
std::optional<double> number(const QVariantMap &info, QLatin1String key)
{
    const QVariant value = info.value(key);
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (!value.isValid() || !ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

// Rounds to the nearest microsecond rather than cutting off: 1.5 s gives 1500000.
qlonglong microseconds(double seconds) { return qlonglong(std::llround(seconds * 1e6)); }

double skipInterval(const RemoteCommand &command)
{
    // Only the first interval counts; a list that starts with zero or a negative number gets the
    // fallback, even if later entries are positive.
    const auto &intervals = command.preferredIntervals();
    return !intervals.isEmpty() && intervals.first() > 0 ? intervals.first() : fallbackSkipInterval;
}

// One handler is shared by the whole process, because the functions that set and call it are
// static. Being local to the function, it is constructed on first use, whatever the order in which
// other statics are initialised.
std::function<void()> &raiseHandler()
{
    static std::function<void()> handler;
    return handler;
}

void dispatch(RemoteCommand &command, const RemoteCommandEventVariant &event, const char *name)
{
    // A refused command is only logged, at info level; the D-Bus caller gets no error back.
    const auto status = command.dispatch(event);
    if (status != RemoteCommandStatus::success)
        qCInfo(Log::audioPlayer, "Remote command %s answered %d", name, int(status));
}

} // namespace

// The connection member has no default constructor, so it starts as a named connection that is not
// open and is replaced in registerOn.
MprisService::MprisService(NowPlayingCenter &nowPlaying, RemoteCommandCenter &commands, QObject *parent)
    : QObject(parent), m_nowPlaying(nowPlaying), m_commands(commands),
      m_connection(QStringLiteral("hearthlark-unconnected"))
{
    // Adaptors are found as children of the exported object, so both must exist before
    // registerObject is called with ExportAdaptors.
    new MprisRootAdaptor(this);
    auto *player = new MprisPlayerAdaptor(this);
    connect(this, &MprisService::seeked, player, &MprisPlayerAdaptor::Seeked);
    connect(&m_nowPlaying, &NowPlayingCenter::nowPlayingInfoChanged, this, &MprisService::infoChanged);
    connect(&m_nowPlaying, &NowPlayingCenter::playbackStateChanged, this, &MprisService::announceChanges);
    // The position is read at the moment the signal arrives, so the information map must already
    // hold the new elapsed time when a seek is announced.
    connect(&m_nowPlaying, &NowPlayingCenter::seeked, this, [this] {
        if (hasTrack())
            Q_EMIT seeked(position());
    });
    connect(&m_commands, &RemoteCommandCenter::targetsChanged, this, &MprisService::announceChanges);
    // The starting values form the baseline for announceChanges, so the first signal carries only
    // what differs from the state at construction.
    m_announced = playerProperties();
    m_announcedTrack = currentTrack();
}

bool MprisService::registerOn(QDBusConnection connection)
{
    if (!connection.isConnected()) {
        qCInfo(Log::audioPlayer, "No session bus: the desktop's media controls will not see the player");
        return false;
    }
    // The object goes up before the name is taken: a client that reacts to the name appearing can
    // query the player at once.
    if (!connection.registerObject(objectPath, this, QDBusConnection::ExportAdaptors)) {
        qCWarning(Log::audioPlayer, "Could not export the media player on the session bus");
        return false;
    }
    QString name = serviceName;
    if (!connection.registerService(name)) {
        // For process 4242 the fallback name ends in ".instance4242", which keeps it apart from
        // the instance that holds the plain name.
        name = serviceName + QStringLiteral(".instance") + QString::number(QCoreApplication::applicationPid());
        if (!connection.registerService(name)) {
            qCWarning(Log::audioPlayer, "Could not take a media player name on the session bus");
            // Undoes the export, so a failed registration leaves no object on the bus.
            connection.unregisterObject(objectPath);
            return false;
        }
    }
    // Both members change only on full success; a non-empty name is what lets announceChanges
    // send.
    m_connection = connection;
    m_registeredName = name;
    return true;
}

void MprisService::setRaiseHandler(std::function<void()> handler) { raiseHandler() = std::move(handler); }

bool MprisService::canRaise() { return bool(raiseHandler()); }

void MprisService::raise()
{
    if (raiseHandler())
        raiseHandler()();
}

bool MprisService::hasTrack() const { return !m_nowPlaying.nowPlayingInfo().isEmpty(); }

MprisService::Published MprisService::currentTrack() const
{
    const QVariantMap info = m_nowPlaying.nowPlayingInfo();
    Published track;
    // The id is built from the serial, not from the title or other text, so it is a valid object
    // path whatever characters those contain. The first track gets 1.
    track.trackId = m_trackKey ? QStringLiteral("/io/qvb/hearthlark/track/%1").arg(m_trackSerial) : noTrack;
    if (info.isEmpty())
        return track;
    track.title = text(info, NowPlayingCenter::titleKey);
    track.artist = text(info, NowPlayingCenter::artistKey);
    track.album = text(info, NowPlayingCenter::albumTitleKey);
    // A zero or negative duration leaves the length unset, which also makes canSeek() false.
    if (const auto duration = number(info, NowPlayingCenter::playbackDurationKey); duration && *duration > 0)
        track.length = microseconds(*duration);
    // The chapter number is not put in the metadata map; it only takes part in comparing two
    // tracks.
    if (const auto chapter = number(info, NowPlayingCenter::chapterNumberKey))
        track.chapter = qlonglong(*chapter);
    // The centre keeps nothing here but files it saved itself.
    const QUrl artwork = info.value(NowPlayingCenter::artworkKey).toUrl();
    if (NowPlayingCenter::isSavedArtwork(artwork))
        track.artUrl = artwork.toString(QUrl::FullyEncoded);
    return track;
}

QVariantMap MprisService::metadata() const
{
    const Published track = currentTrack();
    // The track id is present even when nothing plays, then as the NoTrack path. Wrapping it as
    // QDBusObjectPath sends it with the object path type instead of as a string.
    QVariantMap map{{QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(track.trackId))}};
    if (track.title)
        map.insert(QStringLiteral("xesam:title"), *track.title);
    // MPRIS defines the artist as a list of strings, so the single name is wrapped in one.
    if (track.artist)
        map.insert(QStringLiteral("xesam:artist"), QStringList{*track.artist});
    if (track.album)
        map.insert(QStringLiteral("xesam:album"), *track.album);
    if (track.length)
        map.insert(QStringLiteral("mpris:length"), *track.length);
    if (track.artUrl)
        map.insert(QStringLiteral("mpris:artUrl"), *track.artUrl);
    return map;
}

QString MprisService::playbackStatus() const
{
    if (!hasTrack())
        return QStringLiteral("Stopped");
    switch (m_nowPlaying.playbackState()) {
    case NowPlayingCenter::PlaybackState::playing:
        return QStringLiteral("Playing");
    case NowPlayingCenter::PlaybackState::paused:
    case NowPlayingCenter::PlaybackState::interrupted:
        return QStringLiteral("Paused");
    case NowPlayingCenter::PlaybackState::unknown:
    case NowPlayingCenter::PlaybackState::stopped:
        break;
    }
    return QStringLiteral("Stopped");
}

double MprisService::rate() const
{
    // MPRIS keeps the rate while paused; the map holds 0 then, and the default rate.
    const QVariantMap info = m_nowPlaying.nowPlayingInfo();
    if (const auto r = number(info, NowPlayingCenter::playbackRateKey); r && *r > 0)
        return *r;
    if (const auto r = number(info, NowPlayingCenter::defaultPlaybackRateKey); r && *r > 0)
        return *r;
    return 1.0;
}

double MprisService::minimumRate() const
{
    // Takes the first rate as the lowest, and maximumRate() takes the last as the highest, so the
    // supported rates have to be listed in ascending order.
    const auto &rates = m_commands.changePlaybackRateCommand().supportedPlaybackRates();
    return rates.isEmpty() ? 1.0 : double(rates.first());
}

double MprisService::maximumRate() const
{
    const auto &rates = m_commands.changePlaybackRateCommand().supportedPlaybackRates();
    return rates.isEmpty() ? 1.0 : double(rates.last());
}

void MprisService::setRate(double requested)
{
    if (!std::isfinite(requested) || requested < 0)
        return;
    if (requested == 0) {
        pause();
        return;
    }
    // Picks the supported rate nearest to the request. On a tie the later entry wins because of
    // the <=: with 1.0, 1.25 and 1.5, a request for 1.125 is 0.125 away from both 1.0 and 1.25 and
    // gives 1.25. With no list the request goes on as it is.
    const auto &rates = m_commands.changePlaybackRateCommand().supportedPlaybackRates();
    float chosen = float(requested);
    if (!rates.isEmpty()) {
        chosen = rates.first();
        for (float r : rates) {
            if (std::abs(double(r) - requested) <= std::abs(double(chosen) - requested))
                chosen = r;
        }
    }
    dispatch(m_commands.changePlaybackRateCommand(), ChangePlaybackRateCommandEvent{chosen}, "rate");
}

double MprisService::runningRate() const
{
    if (m_nowPlaying.playbackState() != NowPlayingCenter::PlaybackState::playing)
        return 0;
    return std::max(number(m_nowPlaying.nowPlayingInfo(), NowPlayingCenter::playbackRateKey).value_or(0), 0.0);
}

// Extrapolates from the last published map, so the app need not republish as time passes: 100 s
// published at rate 1.5, read 4 s later, gives 106 s. The result is held between zero and the
// duration, when one is known, so a late update cannot show a place past the end.
double MprisService::elapsedSeconds() const
{
    const QVariantMap info = m_nowPlaying.nowPlayingInfo();
    double elapsed = number(info, NowPlayingCenter::elapsedPlaybackTimeKey).value_or(0);
    elapsed += runningRate() * m_nowPlaying.secondsSinceInfoChanged();
    if (const auto duration = number(info, NowPlayingCenter::playbackDurationKey); duration && *duration > 0)
        elapsed = std::min(elapsed, *duration);
    return std::max(elapsed, 0.0);
}

qlonglong MprisService::position() const { return hasTrack() ? microseconds(elapsedSeconds()) : 0; }

// Unlike play and pause, skipping depends only on the command having a target, not on a track
// being shown.
bool MprisService::canGoNext() const { return m_commands.skipForwardCommand().hasTargets(); }
bool MprisService::canGoPrevious() const { return m_commands.skipBackwardCommand().hasTargets(); }
bool MprisService::canPlay() const { return hasTrack() && m_commands.playCommand().hasTargets(); }
bool MprisService::canPause() const { return hasTrack() && m_commands.pauseCommand().hasTargets(); }

bool MprisService::canSeek() const
{
    // Without a known length seeking is reported as unavailable, and seek() then ignores requests.
    return hasTrack() && currentTrack().length && m_commands.changePlaybackPositionCommand().hasTargets();
}

void MprisService::play() { dispatch(m_commands.playCommand(), RemoteCommandEvent{}, "play"); }
void MprisService::pause() { dispatch(m_commands.pauseCommand(), RemoteCommandEvent{}, "pause"); }
void MprisService::playPause() { dispatch(m_commands.togglePlayPauseCommand(), RemoteCommandEvent{}, "toggle"); }
// Stopping would drop the item and the place in it; a pause keeps both.
void MprisService::stop() { pause(); }

void MprisService::next()
{
    RemoteCommand &command = m_commands.skipForwardCommand();
    dispatch(command, SkipIntervalCommandEvent{skipInterval(command)}, "skip forward");
}

void MprisService::previous()
{
    RemoteCommand &command = m_commands.skipBackwardCommand();
    dispatch(command, SkipIntervalCommandEvent{skipInterval(command)}, "skip backward");
}

void MprisService::seek(qlonglong offset)
{
    if (offset == 0 || !canSeek())
        return;
    // The sign picks the command and the event carries a positive number of seconds: -5000000
    // becomes a skip backward of 5 s.
    if (offset > 0)
        dispatch(m_commands.skipForwardCommand(), SkipIntervalCommandEvent{double(offset) / 1e6}, "skip forward");
    else
        dispatch(m_commands.skipBackwardCommand(), SkipIntervalCommandEvent{-double(offset) / 1e6}, "skip backward");
}

void MprisService::setPosition(const QDBusObjectPath &trackId, qlonglong position)
{
    // MPRIS: a stale track id, a negative position or one past the end change nothing.
    const Published track = currentTrack();
    // The id comparison drops a request made for a track that has since been replaced. A position
    // equal to the length is still accepted, and with no known length there is no upper limit.
    if (!hasTrack() || trackId.path() != track.trackId || position < 0)
        return;
    if (track.length && position > *track.length)
        return;
    dispatch(m_commands.changePlaybackPositionCommand(), ChangePlaybackPositionCommandEvent{double(position) / 1e6},
             "position");
}

QVariantMap MprisService::playerProperties() const
{
    return {
        {QStringLiteral("PlaybackStatus"), playbackStatus()},
        {QStringLiteral("Rate"), rate()},
        {QStringLiteral("MinimumRate"), minimumRate()},
        {QStringLiteral("MaximumRate"), maximumRate()},
        {QStringLiteral("CanGoNext"), canGoNext()},
        {QStringLiteral("CanGoPrevious"), canGoPrevious()},
        {QStringLiteral("CanPlay"), canPlay()},
        {QStringLiteral("CanPause"), canPause()},
        {QStringLiteral("CanSeek"), canSeek()},
    };
}

void MprisService::infoChanged()
{
    const QVariantMap info = m_nowPlaying.nowPlayingInfo();
    // A missing chapter is stored as -1, so it differs from chapter 0.
    std::optional<std::tuple<QString, QString, QString, qlonglong>> key;
    if (!info.isEmpty())
        key = std::make_tuple(info.value(NowPlayingCenter::titleKey).toString(),
                              info.value(NowPlayingCenter::artistKey).toString(),
                              info.value(NowPlayingCenter::albumTitleKey).toString(),
                              info.contains(NowPlayingCenter::chapterNumberKey)
                                  ? info.value(NowPlayingCenter::chapterNumberKey).toLongLong()
                                  : -1);
    // A map that changes only the elapsed time or rate keeps the id. Clearing the map empties the
    // key, so showing the same track again afterwards counts as new and gets the next serial.
    if (key && m_trackKey != key)
        ++m_trackSerial;
    // The key must be stored before announcing, because currentTrack() reads it to choose between
    // the track's id and the NoTrack path.
    m_trackKey = key;
    announceChanges();
}

void MprisService::announceChanges()
{
    const QVariantMap now = playerProperties();
    QVariantMap changed;
    for (auto it = now.begin(); it != now.end(); ++it) {
        if (m_announced.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    // Any difference in the track resends the whole metadata map, since it is a single property; a
    // duration that becomes known later is enough.
    const Published track = currentTrack();
    if (!(m_announcedTrack == track))
        changed.insert(QStringLiteral("Metadata"), metadata());
    // The snapshot is updated even when nothing can be sent, so changes made before registration
    // are not announced later; clients read those values themselves.
    m_announced = now;
    m_announcedTrack = track;
    if (changed.isEmpty() || m_registeredName.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(objectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // The arguments follow the standard signal: interface, changed values, and names of
    // invalidated properties, a list left empty because new values are sent along.
    signal << playerInterface << changed << QStringList();
    m_connection.send(signal);
}

MprisRootAdaptor::MprisRootAdaptor(MprisService *service) : QDBusAbstractAdaptor(service) {}

QString MprisRootAdaptor::identity() const { return AppInfo::displayName(); }

QString MprisRootAdaptor::desktopEntry() const { return AppInfo::identifier(); }

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService *service) : QDBusAbstractAdaptor(service), m_service(service) {}

} // namespace Platform
