/*
 * Plays one item at a time by laying its tracks end to end on one timeline and feeding them to a
 * queue player. A seek inside the active track goes straight to that player, while other seeks
 * rebuild the queue in a coroutine; after a failure, or while a vanished download is swapped for a
 * stream, the queue is empty and the place is held in m_resumeTime. Work that outlives a co_await
 * carries a serial or generation number and drops its result when that number has moved on.
 * Position and play state flow from here to the playback reporter, the desktop's now-playing
 * information, notifications and Qt signals. Methods that change state open a StateAnnouncement,
 * so that the signals go out once, when the outermost of them ends.
 */
#include "Playback/AudioPlayer.h"

#include "Base/Client/AudiobookshelfClient.h"
#include "Downloads/DownloadManager.h"
#include "Offline/OfflineManager.h"
#include "Offline/ProgressSync.h"
#include "Platform/AudioSession.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"
#include "Platform/NowPlayingCenter.h"
#include "Platform/RemoteCommandCenter.h"
#include "Platform/UserDefaults.h"
#include "Playback/Timeline.h"

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

using Platform::NowPlayingCenter;
using Platform::RemoteCommandStatus;

// Posted through NotificationCenter beside the Qt signals that announceState emits. Rate and sleep
// timer changes go out with post, the others with postDeferred.
const QString AudioPlayer::startStopNotification = QStringLiteral("io.qvb.hearthlark.startStop");
const QString AudioPlayer::playPauseNotification = QStringLiteral("io.qvb.hearthlark.playPause");
const QString AudioPlayer::currentTimeChangedNotification = QStringLiteral("io.qvb.hearthlark.currentTime.changed");
const QString AudioPlayer::rateChangedNotification = QStringLiteral("io.qvb.hearthlark.rate.changed");
const QString AudioPlayer::sleepTimerChangedNotification = QStringLiteral("io.qvb.hearthlark.sleeptimer.changed");
const QString AudioPlayer::playbackFailedNotification = QStringLiteral("io.qvb.hearthlark.playback.failed");

namespace {

// Read in the constructor and again on each change of the defaults. The two interval keys are also
// written here, when they read 0.
const QString enableChapterTrackKey = QStringLiteral("enableChapterTrack");
const QString skipBackwardsIntervalKey = QStringLiteral("skipBackwardsInterval");
const QString skipForwardsIntervalKey = QStringLiteral("skipForwardsInterval");

// Turns NaN and infinity into 0, so that a player without a usable time or length does not pass
// such values on to the reporter, the desktop or the state comparison.
double finiteOrZero(double value) { return std::isfinite(value) ? value : 0.0; }

// Tells a waiting rebuild that the queue player's seek is done.
class SeekCompletion : public QObject {
    Q_OBJECT
Q_SIGNALS:
    // Awaited by rebuildQueue on a local object, one for each seek, so a late callback of an older
    // seek cannot wake a newer rebuild.
    void done();
};

} // namespace

// The first call builds the player and thereby registers its observers and remote commands, so the
// services used in the constructor must be usable by then.
AudioPlayer &AudioPlayer::shared()
{
    // Never destroyed: the player lives to the end of the process, and the audio engine must not
    // be torn down by static destruction after the application object is gone.
    static AudioPlayer *const instance = new AudioPlayer;
    return *instance;
}

// The order counts: the skip intervals are read before setupRemoteControls hands them to the
// desktop, and before setupObservers connects to the defaults, so that writing a default interval
// does not call back into a half-built player. The snapshot comes last, as the base for the first
// comparison in announceState.
AudioPlayer::AudioPlayer()
    : m_audioPlayer(std::make_unique<Platform::QueuePlayer>())
{
    m_enableChapterTrack = Platform::UserDefaults::standard().boolean(enableChapterTrackKey);
    updateSkipIntervals();
    setupObservers();
    setupTimeObserver();
    setupRemoteControls();
    setupAudioSession();
    m_announced = currentState();
}

AudioPlayer::~AudioPlayer() = default;

// A plain look into the memo that getCurrentTime and getDuration fill; a key they have not
// computed yet answers none, and nothing is computed here.
std::optional<double> AudioPlayer::cachedValue(const QString &key) const
{
    const auto it = m_cache.constFind(key);
    if (it == m_cache.constEnd())
        return std::nullopt;
    return *it;
}

// ---- Settings and observers ---------------------------------------------------------------------

void AudioPlayer::updateSkipIntervals()
{
    auto &defaults = Platform::UserDefaults::standard();
    // A missing interval and a stored 0 both read as 0, and both become 30 and are written back.
    // That write makes the defaults emit changed, which leads through settingsChanged back into
    // this method; the second pass reads 30, writes nothing, and so the recursion ends.
    auto read = [&defaults](const QString &key) {
        qint64 value = defaults.integer(key);
        if (value == 0) {
            value = 30;
            defaults.setInteger(key, 30);
        }
        return value;
    };
    m_skipBackwardsInterval = read(skipBackwardsIntervalKey);
    m_skipForwardsInterval = read(skipForwardsIntervalKey);
}

void AudioPlayer::setupObservers()
{
    // The callbacks are tied to this object and hand on just the part of the notification their
    // handler needs: the user info, or for downloads the object, which downloadChanged compares
    // with the id of the item playing.
    auto &center = Platform::NotificationCenter::defaultCenter();
    center.addObserver(Platform::QueuePlayer::didPlayToEndTimeNotification, std::nullopt, this,
                       [this](const Platform::Notification &n) { trackDidPlayToEnd(n.userInfo); });
    center.addObserver(Platform::QueuePlayer::failedToPlayToEndTimeNotification, std::nullopt, this,
                       [this](const Platform::Notification &n) { trackFailed(n.userInfo); });
    center.addObserver(Platform::QueuePlayer::audioOutputUnavailableNotification, std::nullopt, this,
                       [this](const Platform::Notification &) { audioOutputUnavailable(); });
    center.addObserver(OfflineManager::downloadUpdatedNotification(), std::nullopt, this,
                       [this](const Platform::Notification &n) { downloadChanged(n.object); });
    center.addObserver(Platform::AudioSession::interruptionNotification, std::nullopt, this,
                       [this](const Platform::Notification &n) { interruption(n.userInfo); });
    // The desktop's "about to terminate": the event loop has ended (window closed, SIGTERM).
    if (auto *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &AudioPlayer::applicationWillTerminate);
    // The signal does not say which key changed, so settingsChanged reads all of its settings
    // again.
    connect(&Platform::UserDefaults::standard(), &Platform::UserDefaults::changed, this,
            &AudioPlayer::settingsChanged);
    // After a synchronisation the local record may hold a later position than this player;
    // adoptSynchronisedProgress decides whether to move there.
    connect(&ProgressSync::shared(), &ProgressSync::synchronised, this, &AudioPlayer::adoptSynchronisedProgress);
}

void AudioPlayer::setupTimeObserver()
{
    QPointer<AudioPlayer> self(this);
    // The 0.5 is in seconds, and tick takes the same 0.5 off the sleep timer each time it runs
    // while playing. Change one and the other must follow, or the timer runs fast or slow.
    m_audioPlayer->addPeriodicTimeObserver(0.5, this, [self](double) {
        if (self)
            self->tick();
    });
}

void AudioPlayer::setupAudioSession()
{
    // The session starts out inactive; changePlaying activates it when playback begins and
    // stopPlayback releases it. A refusal is logged and the player is set up all the same.
    auto &session = Platform::AudioSession::shared();
    if (!session.setCategory(Platform::AudioSession::Category::playback, Platform::AudioSession::Mode::defaultMode))
        qCCritical(Platform::Log::audioPlayer, "Failed to setup audio session");
    if (!session.setActive(false))
        qCCritical(Platform::Log::audioPlayer, "Failed to update audio session");
}

void AudioPlayer::trackDidPlayToEnd(const QVariantMap &userInfo)
{
    const StateAnnouncement announcement(*this);
    // A rebuild under way takes the active track from the queue when it ends.
    if (rebuildPending() || !m_activeAudioTrackIndex)
        return;
    // A stream that broke off ends early: well short of the track's length it is a failure, not
    // an end (the tolerance covers lengths that a container only estimates).
    const double length = m_tracks[*m_activeAudioTrackIndex].duration;
    // The tolerance is 1 % of the length, but at least 1.5 s. For a track of 3600 s it is 36 s: an
    // end at 3563 s (3599 < 3600) is a failure, one at 3565 s counts as the end. For a track of 60
    // s the 1.5 s apply. A length of 0 or less cannot be judged, so that end is believed.
    const double playedTo = userInfo.value(Platform::QueuePlayer::itemPositionKey).toDouble();
    if (length > 0 && playedTo + std::max(1.5, length * 0.01) < length) {
        trackFailed(userInfo);
        return;
    }
    // After the last track the item is finished. Before that just the index moves on: the
    // following tracks were queued by rebuildQueue, so the queue player goes on by itself and the
    // index has to keep step, because getCurrentTime builds its offset from it.
    if (*m_activeAudioTrackIndex == m_tracks.size() - 1)
        finishedItem();
    else
        m_activeAudioTrackIndex = *m_activeAudioTrackIndex + 1;
}

// Reached from the queue player's failure notification and from trackDidPlayToEnd, for an end that
// came too early. Either way the user info carries the position inside the track. With
// m_resumeTime set the place is already held, and a second report must not overwrite it.
void AudioPlayer::trackFailed(const QVariantMap &userInfo)
{
    const StateAnnouncement announcement(*this);
    if (!m_item || m_resumeTime)
        return;
    // Where the audio got to: a rebuild's target, else the failed track's own position.
    double at = 0;
    // The place is worked out before cancelRebuild, which clears the pending target. Without a
    // rebuild it is the offset of the active track plus the position in it: with 600 s before the
    // track and a failure at 45 s, the item stopped at 645 s.
    if (m_pendingSeekTime)
        at = *m_pendingSeekTime;
    else if (m_activeAudioTrackIndex)
        at = Timeline::durationBefore(m_tracks, *m_activeAudioTrackIndex)
           + userInfo.value(Platform::QueuePlayer::itemPositionKey).toDouble();
    qCWarning(Platform::Log::audioPlayer, "The audio stopped at %.1f s: the stream failed", at);
    // The queue would go on with the next track: nothing plays until the user asks again.
    cancelRebuild();
    m_audioPlayer->removeAllItems();
    if (m_startState == StartState::opening) {
        // A start that never played: nothing to come back to.
        m_playbackError = QStringLiteral("player.error.start");
        // Set before the stop, so that a waiting audioStarted finds the start failed. stopPlayback
        // leaves m_playbackError alone, so the reason outlives the stop.
        setStartState(StartState::failed);
        stopPlayback();
        Platform::NotificationCenter::defaultCenter().postDeferred(playbackFailedNotification);
        return;
    }
    // Once the audio has played, the item stays loaded and its place is kept, unlike the failed
    // start above.
    pauseForFailure(at, QStringLiteral("player.error.stream"));
}

// Leaves the item loaded but with an empty queue and its place in m_resumeTime. A later
// changePlaying(true) builds the queue again from there, and a seek in the meantime just moves the
// held place.
void AudioPlayer::pauseForFailure(double at, const QString &errorKey)
{
    const StateAnnouncement announcement(*this);
    cancelRebuild();
    m_audioPlayer->removeAllItems();
    // Set before setPlaying(false), because the pause reports getCurrentTime: with the queue empty
    // the player's own time says nothing, and getCurrentTime answers the held place instead.
    m_resumeTime = at;
    m_activeAudioTrackIndex.reset();
    m_playbackError = errorKey;
    // Paused where it was: the pause reports that place, and a play goes on from it.
    setPlaying(false);
    auto &center = Platform::NotificationCenter::defaultCenter();
    center.postDeferred(currentTimeChangedNotification);
    center.postDeferred(playbackFailedNotification);
}

void AudioPlayer::audioOutputUnavailable()
{
    // Nothing plays, or it is held already.
    if (!m_item || m_resumeTime)
        return;
    const StateAnnouncement announcement(*this);
    qCWarning(Platform::Log::audioPlayer, "Paused at %.1f s: there is no audio output", getCurrentTime());
    // Nobody hears it: a start that came this far is no start, and the place stays where it is.
    if (m_startState == StartState::opening)
        setStartState(StartState::failed);
    // The argument is evaluated before the call, so the place is read while the queue still
    // stands. The item is not stopped here even when the start had not finished; audioStarted
    // answers false, and a later play can go on from the held place.
    pauseForFailure(getCurrentTime(), QStringLiteral("player.error.output"));
}

void AudioPlayer::downloadChanged(const std::optional<QString> &itemId)
{
    // A notification without an item id does not match any item. While a handover runs, further
    // updates of the same download are ignored, so a second session is not asked for.
    if (!m_item || itemId != m_item->id() || m_handingOver || !needsServerTracks())
        return;
    // The state is read before the handover pauses the player, so that it can be restored
    // afterwards. The task is not awaited: a QCoro task starts at once and runs on when its handle
    // is dropped.
    streamInsteadOfDownload(playingState());
}

bool AudioPlayer::needsServerTracks()
{
    // Tracks taken from a download have no server path, so the first track tells which kind of
    // list this is. Such a list is of use as long as the item is still recorded as downloaded;
    // once it is not, a new list must come from the server.
    return m_item && !m_tracks.isEmpty() && !OfflineManager::hasContentPath(m_tracks.first())
        && OfflineManager::shared().offlineStatus(m_item->id()) != OfflineStatus::downloaded;
}

// Replaces the track list of a removed download with that of a new server session. The work before
// and after the request sits in beginHandover and finishHandover, each with its own
// StateAnnouncement; one held across the co_await would keep back all signals until the server had
// answered.
QCoro::Task<void> AudioPlayer::streamInsteadOfDownload(bool play)
{
    // Asked again while the server is still answering: the request under way goes on, and just the
    // state it ends in changes.
    if (m_handingOver) {
        m_handoverPlays = play;
        co_return;
    }
    if (!m_item || !m_playbackReporter)
        co_return;
    // Copied before the request, because the reporter may be released or replaced while the
    // coroutine waits.
    const QString itemId = m_playbackReporter->itemId();
    const std::optional<QString> episodeId = m_playbackReporter->episodeId();
    const quint64 serial = beginHandover(play);
    QList<PlayableItem::AudioTrack> tracks;
    QString sessionId;
    // Exceptions end here, since callers drop the task and would not see them. The track list then
    // stays empty, which finishHandover takes as "nothing to stream".
    try {
        AudiobookshelfClient::PlaybackSession session =
            co_await AudiobookshelfClient::shared().startPlaybackSession(itemId, episodeId);
        tracks = std::move(session.audioTracks);
        sessionId = std::move(session.playbackSessionId);
    } catch (...) {
        // The server cannot be reached (or refuses): nothing to stream from.
    }
    finishHandover(serial, std::move(tracks), sessionId);
}

quint64 AudioPlayer::beginHandover(bool play)
{
    const StateAnnouncement announcement(*this);
    qCInfo(Platform::Log::audioPlayer, "The download of the item playing is gone: streaming the rest");
    // Set first: from here on setPlaying notes the wish in m_handoverPlays instead of touching the
    // empty player.
    m_handingOver = true;
    m_handoverPlays = play;
    // Held at its place meanwhile: the files after the open one are gone.
    const double at = getCurrentTime();
    // The place was read above, before this clears a pending target and the queue is emptied. Done
    // the other way round, a seek still under way would lose its destination.
    cancelRebuild();
    m_audioPlayer->removeAllItems();
    m_resumeTime = at;
    m_activeAudioTrackIndex.reset();
    // Not setPlaying: with m_handingOver set that would overwrite m_handoverPlays with false and
    // return without pausing, and the stream would not start by itself.
    changePlaying(false);
    return m_startSerial;
}

// The serial was taken in beginHandover and moves on with each stopPlayback. On a mismatch
// m_handingOver is left as it is: the stop has cleared it already, and by now it may belong to a
// handover of another item.
void AudioPlayer::finishHandover(quint64 serial, QList<PlayableItem::AudioTrack> tracks, const QString &sessionId)
{
    // Stopped or replaced meanwhile.
    if (serial != m_startSerial || !m_item || !m_playbackReporter)
        return;
    const StateAnnouncement announcement(*this);
    m_handingOver = false;
    // all_of answers true for an empty list, so emptiness needs the test of its own below. One
    // track without a server path spoils the whole list, as playback would break off there.
    const bool streamable = std::all_of(tracks.cbegin(), tracks.cend(), &OfflineManager::hasContentPath);
    if (tracks.isEmpty() || !streamable) {
        // Paused there, and told why; a play tries again.
        qCWarning(Platform::Log::audioPlayer, "The server cannot be reached: paused at %.1f s", getCurrentTime());
        m_playbackError = QStringLiteral("player.error.removed");
        Platform::NotificationCenter::defaultCenter().postDeferred(playbackFailedNotification);
        return;
    }
    // m_resumeTime still holds the place, so this does not depend on the track list that is
    // replaced next.
    const double at = getCurrentTime();
    m_tracks = Timeline::sortedTracks(std::move(tracks));
    // The memo's keys name the item and the active track's index but not the list. Both can be the
    // same for the new tracks, and the sums of the old list would be read for them.
    m_cache.clear();
    // The session reports from here on; the playback from the files closes where it was.
    auto reporter = std::make_shared<PlaybackReporter>(m_playbackReporter->itemId(), m_playbackReporter->episodeId(),
                                                       sessionId);
    // The new reporter gets its starting point and position before it takes over, and the ids are
    // read from the old one, so the swap has to come after.
    reporter->setStartingPoint(at, QDateTime::currentMSecsSinceEpoch());
    reporter->storePosition(at, getDuration());
    // A paused handover has to tell the new reporter so itself. A playing one need not:
    // changePlaying(true) below leads through the rebuild to a report of its own.
    if (!m_handoverPlays)
        reporter->playStateChanged(false, at, getDuration());
    m_playbackReporter = std::move(reporter);
    m_playbackError.reset();
    // The queue is built again from the held place once playback goes on.
    if (m_handoverPlays)
        changePlaying(true);
}

// A repeated state is dropped, so startStateChanged stands for a real change, and the new value is
// in place before receivers hear of it.
void AudioPlayer::setStartState(StartState state)
{
    if (m_startState == state)
        return;
    m_startState = state;
    Q_EMIT startStateChanged();
}

// Waits until the start that is current now has led to audio, has failed or has used up the
// timeout. The serial ties the wait to that start: a stop, or a start of another item, ends it
// with false.
QCoro::Task<bool> AudioPlayer::audioStarted(std::chrono::milliseconds timeout)
{
    const quint64 serial = m_startSerial;
    QElapsedTimer elapsed;
    elapsed.start();
    // Looks again every few milliseconds rather than awaiting startStateChanged: QCoro 0.8 queues
    // each emission of an awaited signal to its sender, and a second emission before the first is
    // delivered resumes the coroutine once more, after it has moved on (or ended).
    constexpr auto poll = std::chrono::milliseconds(20);
    while (serial == m_startSerial && m_startState == StartState::opening) {
        const auto left = timeout - std::chrono::milliseconds(elapsed.elapsed());
        // Giving up counts as a failed start and stops the player. The stop also advances
        // m_startSerial, so the return below answers false. A timeout of 0 gives up at once while
        // the start is still opening.
        if (left <= std::chrono::milliseconds(0)) {
            qCWarning(Platform::Log::audioPlayer, "The audio did not start in time");
            m_playbackError = QStringLiteral("player.error.start");
            setStartState(StartState::failed);
            stopPlayback();
            break;
        }
        // The last sleep is cut to the time left: with 7 ms to go it sleeps 7 ms, not 20.
        co_await QCoro::sleepFor(std::min(left, poll));
    }
    // The serial is compared again, because another item may have reached playing during the last
    // sleep.
    co_return serial == m_startSerial && m_startState == StartState::playing;
}

// Closes the session on the server while playback goes on with a reporter that has none. Without a
// session there is nothing to close.
QCoro::Task<void> AudioPlayer::closeServerSession()
{
    if (!m_playbackReporter || !m_playbackReporter->playbackSessionId())
        co_return;
    // The swap is done before the wait, so reports made meanwhile go to the new reporter. The
    // local pointer keeps the old one alive until its closing report has finished.
    auto reporter = std::exchange(m_playbackReporter, m_playbackReporter->withoutSession());
    reporter->storePosition(getCurrentTime(), getDuration());
    co_await reporter->closeNow();
}

void AudioPlayer::finishedItem()
{
    // A one-track item has no current player item any more at its end: fall back to the tracks.
    double duration = getDuration();
    if (!(duration > 0))
        duration = Timeline::totalDuration(m_tracks);
    // The item is reported at its full length, not at the last measured time, so that it counts as
    // played to the end. This has to precede stopPlayback, which releases the reporter.
    if (m_playbackReporter)
        m_playbackReporter->progress(duration, duration);
    stopPlayback();
}

void AudioPlayer::interruption(const QVariantMap &userInfo)
{
    const QVariant type = userInfo.value(Platform::AudioSession::interruptionTypeKey);
    // The type must be held as exactly a quint64; a missing value or one of another type is
    // ignored rather than converted.
    if (type.metaType() != QMetaType::fromType<quint64>())
        return;
    const quint64 value = type.value<quint64>();
    if (value == quint64(Platform::AudioSession::InterruptionType::began)) {
        setPlaying(false);
    } else if (value == quint64(Platform::AudioSession::InterruptionType::ended)) {
        // The end of an interruption starts playback just when the options carry the resume bit;
        // without it the player stays paused until someone asks.
        const QVariant options = userInfo.value(Platform::AudioSession::interruptionOptionKey);
        if (options.metaType() == QMetaType::fromType<quint64>()
            && (options.value<quint64>() & Platform::AudioSession::interruptionOptionShouldResume))
            setPlaying(true);
    }
}

void AudioPlayer::settingsChanged()
{
    // Covers both reads, so a change of several settings is announced once.
    const StateAnnouncement announcement(*this);
    m_enableChapterTrack = Platform::UserDefaults::standard().boolean(enableChapterTrackKey);
    updateSkipIntervals();
}

void AudioPlayer::applicationWillTerminate() { prepareForQuit(); }

// Sends the closing report and keeps the process alive for it, up to the given wait. It may run
// more than once: the reporter is taken out of the member first, so a second call finds none to
// close and just waits for reports still under way.
void AudioPlayer::prepareForQuit(std::chrono::milliseconds wait)
{
    if (auto reporter = std::exchange(m_playbackReporter, nullptr)) {
        reporter->storePosition(getCurrentTime(), getDuration());
        // Writes the local record before it returns; the request runs on in the event loop.
        reporter->closeNow();
    }
    QElapsedTimer elapsed;
    elapsed.start();
    // The application's own event loop may have ended by now, and without one no network reply is
    // delivered. Short local loops of 10 ms drive the requests, and the count and the clock are
    // checked between them. The count is a static one, so closings of earlier reporters are waited
    // for too.
    while (PlaybackReporter::closingsInFlight() > 0 && elapsed.elapsed() < wait.count()) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (PlaybackReporter::closingsInFlight() > 0)
        qCWarning(Platform::Log::audioPlayer, "The closing report did not finish before quitting");
}

// ---- Transport ----------------------------------------------------------------------------------

void AudioPlayer::startPlayback(PlayableItemPtr item, QList<PlayableItem::AudioTrack> tracks,
                                QList<PlayableItem::Chapter> chapters, double startTime,
                                std::shared_ptr<PlaybackReporter> reporter)
{
    // The stop, play and seek below each open an announcement of their own. This outer one holds
    // the signals back until the new item is in place, so receivers do not see the stopped state
    // in between.
    const StateAnnouncement announcement(*this);
    // Nothing to play: this returns before the stop, so whatever is playing goes on.
    if (tracks.isEmpty() || !item)
        return;
    // Ends the previous item first: its reporter sends its closing report, and m_startSerial
    // advances, which cuts off that item's coroutines.
    stopPlayback();
    // The memo only ever holds the item being played.
    m_cache.clear();
    m_item = std::move(item);
    m_tracks = Timeline::sortedTracks(std::move(tracks));
    m_chapters = Timeline::sortedChapters(std::move(chapters));
    // stopPlayback keeps the last error, so a new start has to clear it.
    m_playbackError.reset();
    setStartState(StartState::opening);
    // Play is asked for before the seek, because seek reads the player's rate to decide whether
    // the rebuilt queue ends playing or paused. The stop above cleared the active track, so this
    // seek takes the rebuild path.
    setPlaying(true);
    seek(startTime, false);
    if (!m_item) {
        // The start time lies at or past the end (or the tracks have no length): the seek has
        // stopped the player, and this playback never had a position to report.
        setStartState(StartState::failed);
        return;
    }
    updateChapterIndex();
    resetNowPlayingInfo();
    // Installed after the start has held, so the play and seek above make no report through it.
    // When the start fails, the method has returned and this reporter was not put to use.
    m_playbackReporter = std::move(reporter);
    Platform::NotificationCenter::defaultCenter().postDeferred(startStopNotification);
}

// Brings the player back to its empty state from any other: opening, playing, held or handing
// over. It also runs with nothing loaded, as at the first startPlayback.
void AudioPlayer::stopPlayback()
{
    const StateAnnouncement announcement(*this);
    // A rebuild waiting for its seek must not refill the queue after the stop; it finds its
    // generation outdated and ends.
    cancelRebuild();
    m_resumeTime.reset();
    m_resumePending = false;
    // Left set, it would make the next item's setPlaying record a wish instead of playing.
    m_handingOver = false;
    if (m_startState == StartState::opening)
        setStartState(StartState::failed);
    // Tells audioStarted, a handover waiting for the server and a cover still loading that what
    // they were working for is gone.
    ++m_startSerial;
    m_item.reset();
    m_tracks.clear();
    m_chapters.clear();
    // Released here: its closing report goes out.
    m_playbackReporter.reset();
    m_activeAudioTrackIndex.reset();
    m_activeChapterIndex.reset();
    updateNowPlayingTitle();
    m_audioPlayer->removeAllItems();
    // Nothing plays on into an empty queue (an item queued later would start at once).
    m_audioPlayer->pause();
    if (!Platform::AudioSession::shared().setActive(false))
        qCCritical(Platform::Log::audioPlayer, "Failed to update audio session");
    // Emptied after updateNowPlayingTitle, which still writes to the map.
    m_nowPlayingInfo.clear();
    auto &center = NowPlayingCenter::defaultCenter();
    center.setNowPlayingInfo(m_nowPlayingInfo);
    center.setPlaybackState(NowPlayingCenter::PlaybackState::stopped);
    Platform::NotificationCenter::defaultCenter().postDeferred(startStopNotification);
}

// The entry for a wish from outside: the user, the desktop, the sleep timer or an interruption.
// The player itself is switched by changePlaying, which the coroutines call directly so as not to
// cancel or redirect themselves.
void AudioPlayer::setPlaying(bool playing)
{
    const StateAnnouncement announcement(*this);
    // Asked for anew: a resume still reading the server's progress is dropped, and a handover to
    // streaming ends in this state.
    m_resumePending = false;
    if (m_handingOver) {
        m_handoverPlays = playing;
        return;
    }
    changePlaying(playing);
}

// The task is dropped and runs on by itself; callers do not learn when the audio starts.
void AudioPlayer::resume() { resumeTask(); }

QCoro::Task<void> AudioPlayer::resumeTask()
{
    // A second request while the server is being asked adds nothing.
    if (m_resumePending)
        co_return;
    // The server is asked just when a loaded item with a reporter is not playing. In the other
    // cases a plain play will do. The local pointer keeps the reporter alive during the wait and
    // lets finishResume see whether it has been replaced.
    const std::shared_ptr<PlaybackReporter> reporter = m_item && !playingState() ? m_playbackReporter : nullptr;
    if (!reporter) {
        setPlaying(true);
        co_return;
    }
    const quint64 serial = beginResume();
    const std::optional<ServerRecords::MediaProgress> newer = co_await reporter->newerServerProgress();
    finishResume(serial, reporter, newer);
}

quint64 AudioPlayer::beginResume()
{
    const StateAnnouncement announcement(*this);
    m_resumePending = true;
    // The new number marks older waits as outdated. Resume, pause, resume: the first answer
    // arrives while m_resumePending is true again, and only its number, one behind, shows that it
    // is not wanted any more.
    return ++m_resumeSerial;
}

void AudioPlayer::finishResume(quint64 serial, const std::shared_ptr<PlaybackReporter> &reporter,
                               const std::optional<ServerRecords::MediaProgress> &newer)
{
    // Paused again, stopped or replaced meanwhile: that stands.
    if (serial != m_resumeSerial || !m_resumePending || reporter != m_playbackReporter)
        return;
    const StateAnnouncement announcement(*this);
    m_resumePending = false;
    // The move comes before the play. If it rebuilds the queue, changePlaying(true) marks that
    // rebuild to end playing, so the audio goes on at the newer place and not at the old one.
    if (newer)
        adoptServerPosition(newer->currentTime, newer->duration, newer->lastUpdate);
    changePlaying(true);
}

void AudioPlayer::togglePlaying()
{
    // Pausing acts at once, while playing goes through resume and may first move to a newer server
    // position.
    if (playingState())
        setPlaying(false);
    else
        resume();
}

void AudioPlayer::adoptServerPosition(double currentTime, double duration, qint64 lastUpdate)
{
    if (!m_playbackReporter)
        return;
    qCInfo(Platform::Log::audioPlayer, "The server holds a newer position: going on from %.1f s", currentTime);
    m_playbackReporter->adoptServerPosition(currentTime, duration, lastUpdate);
    // Not chapter-relative: the server's time counts from the start of the item. The seek keeps
    // the present state, playing or paused.
    seek(currentTime, false);
}

void AudioPlayer::adoptSynchronisedProgress()
{
    if (!m_item || !m_playbackReporter)
        return;
    auto &offline = OfflineManager::shared();
    const auto &episodeId = m_playbackReporter->episodeId();
    // An episode has a progress record of its own; the item's record is used just when no episode
    // is playing.
    const OfflineProgressPtr record = episodeId ? offline.progressEntityForEpisode(*episodeId)
                                                : offline.progressEntityForItem(m_playbackReporter->itemId());
    if (!record)
        return;
    // In milliseconds since the epoch, the unit in which the reporter compares and adopts time
    // stamps.
    const qint64 lastUpdate = record->lastUpdate().toMSecsSinceEpoch();
    // The reporter decides whether the record is really newer; otherwise each synchronisation
    // could pull playback back to an older place.
    if (!m_playbackReporter->isOvertakenBy(record->currentTime(), record->duration(), lastUpdate))
        return;
    const StateAnnouncement announcement(*this);
    adoptServerPosition(record->currentTime(), record->duration(), lastUpdate);
}

// Switches the player and tells the desktop and the reporter. A play with m_resumeTime set does
// not start directly: it first gets its queue back, from the server or by a seek, and comes
// through here again once the queue is ready.
void AudioPlayer::changePlaying(bool playing)
{
    const StateAnnouncement announcement(*this);
    // Tested before the plain rebuild below, which would try to open files that are gone. When the
    // handover succeeds, the tracks have server paths, this test fails and the next branch builds
    // the queue.
    if (playing && m_resumeTime && needsServerTracks()) {
        // The files it played from are gone: the server streams the rest.
        streamInsteadOfDownload(true);
        return;
    }
    if (playing && m_resumeTime) {
        // After a broken-off stream: the queue is built again where it stopped and plays from
        // there once it has opened (the end of that seek plays).
        const double at = *std::exchange(m_resumeTime, std::nullopt);
        // m_resumeTime has been emptied above on purpose: while it is set, seek just moves the
        // held place and builds no queue.
        m_playbackError.reset();
        // Before the seek, which takes "playing" from the rate and passes it to the rebuild. The
        // audio session and the report follow when that rebuild ends in changePlaying.
        m_audioPlayer->play();
        seek(at, false);
        return;
    }
    if (playing) {
        m_audioPlayer->play();
        if (!Platform::AudioSession::shared().setActive(true))
            qCCritical(Platform::Log::audioPlayer, "Failed to update audio session");
    } else {
        m_audioPlayer->pause();
    }
    // With the new rate: the desktop must not hear "playing" of a player that has just paused
    // (with nothing queued no tick follows to correct it).
    updateNowPlayingProgress();
    // A rebuild under way ends in the state asked for last.
    if (rebuildPending())
        m_pendingPlaying = playing;
    // Reported last, with the place the player holds after the switch.
    if (m_playbackReporter)
        m_playbackReporter->playStateChanged(playing, getCurrentTime(), getDuration());
    Platform::NotificationCenter::defaultCenter().postDeferred(playPauseNotification);
}

bool AudioPlayer::playing() const { return m_audioPlayer->rate() > 0; }

void AudioPlayer::setPlaybackRate(float rate)
{
    const StateAnnouncement announcement(*this);
    // The default rate is kept for the next play. The running rate is changed just while playing,
    // because a rate above 0 is what counts as playing here, and a paused player must stay paused.
    m_audioPlayer->setDefaultRate(rate);
    if (m_audioPlayer->rate() > 0)
        m_audioPlayer->setRate(rate);
    Platform::NotificationCenter::defaultCenter().post(rateChangedNotification);
}

float AudioPlayer::getPlaybackRate() const { return m_audioPlayer->defaultRate(); }

// No value switches the timer off. The time left is counted down by tick, and only while the
// player runs, so a pause does not use it up.
void AudioPlayer::setSleepTimer(std::optional<double> seconds)
{
    const StateAnnouncement announcement(*this);
    m_remainingSleepTimerTime = seconds;
    Platform::NotificationCenter::defaultCenter().post(sleepTimerChangedNotification);
}

void AudioPlayer::tick()
{
    const StateAnnouncement announcement(*this);
    updateNowPlayingProgress();
    const auto current = m_audioPlayer->currentItem();
    // An empty queue counts as buffering too, so a start cannot pass for playing before there is
    // an item.
    m_buffering = !current || !current->isPlaybackLikelyToKeepUp();
    // A start has succeeded once an item keeps up, no rebuild is pending and the rate is above 0.
    // This is the change audioStarted waits for.
    if (m_startState == StartState::opening && !m_buffering && !rebuildPending() && playing())
        setStartState(StartState::playing);
    if (m_playbackReporter)
        m_playbackReporter->progress(getCurrentTime(), getDuration());
    // The chapter is looked up just in seconds divisible by 5: at 10.4 s (10, remainder 0) it is,
    // at 12.9 s (12, remainder 2) it is not. Seeks update it themselves, so this covers ordinary
    // playback running into the next chapter.
    if (const double t = getCurrentTime(); std::isfinite(t) && std::fmod(std::trunc(t), 5.0) == 0)
        updateChapterIndex();
    if (m_remainingSleepTimerTime && m_audioPlayer->rate() > 0) {
        *m_remainingSleepTimerTime -= 0.5;
        // The steps need not meet 0 exactly: from 1.2 s the timer goes to 0.7, 0.2 and -0.3, and
        // the third tick pauses. It is then removed, so that a later play is not paused again.
        if (*m_remainingSleepTimerTime <= 0) {
            setPlaying(false);
            m_remainingSleepTimerTime.reset();
        }
        Platform::NotificationCenter::defaultCenter().post(sleepTimerChangedNotification);
    }
    Platform::NotificationCenter::defaultCenter().postDeferred(currentTimeChangedNotification);
}

// ---- Timeline -----------------------------------------------------------------------------------

void AudioPlayer::seek(double time, bool chapterRelative)
{
    const StateAnnouncement announcement(*this);
    // Clamped before the chapter's start is added, so a chapter-relative -5 lands on the start of
    // the chapter, and an absolute -20, from a skip near the beginning, on 0.
    if (time < 0)
        time = 0;
    if (chapterRelative) {
        // With a chapter starting at 1200 s, a relative 90 becomes 1290. Without an active chapter
        // the time is taken as counted from the start of the item.
        if (const auto chapter = getChapter())
            time += chapter->start;
    }
    const auto position = Timeline::trackHolding(m_tracks, time);
    if (position && m_resumeTime) {
        // Nothing is queued after a broken-off stream: the place to go on from moves.
        m_resumeTime = time;
    } else if (position && m_activeAudioTrackIndex == *position && !rebuildPending()) {
        // The target lies in the track already playing, so the queue stays as it is. The player
        // counts from the track's start: 645 s in a track with offset 600 is its second 45.
        m_audioPlayer->seek(time - m_tracks[*position].offset);
    } else if (position) {
        if (!m_item)
            return;
        // A rebuild under way was asked to end playing or paused: that still holds.
        const bool wasPlaying = rebuildPending() ? m_pendingPlaying : m_audioPlayer->rate() > 0;
        QList<std::pair<PlayableItem::AudioTrack, qint64>> following;
        // Each track goes along with its index in m_tracks, by which rebuildQueue later finds out
        // which one is playing.
        for (const qsizetype i : Timeline::tracksAfter(m_tracks, time))
            following.append({m_tracks[i], i});
        m_audioPlayer->pause();
        m_audioPlayer->removeAllItems();
        // Outdates an earlier rebuild that still waits for its seek. The target and the wanted
        // state are set before rebuildQueue is called, because the coroutine starts running at
        // once and reads them.
        ++m_rebuildGeneration;
        m_pendingSeekTime = time;
        m_pendingPlaying = wasPlaying;
        rebuildQueue(m_item, m_tracks[*position], std::move(following), time, *position, m_rebuildGeneration);
    } else if (getDuration() <= time) {
        // At or past the end the item counts as finished: it is reported at its full length, then
        // stopped. The report has to come first, as the stop releases the reporter.
        const double duration = getDuration();
        if (m_playbackReporter)
            m_playbackReporter->progress(duration, duration);
        stopPlayback();
    } else {
        // Inside the total length, yet no track holds the time: the place stays as it was.
        qCCritical(Platform::Log::audioPlayer, "Seek to position outside of range");
    }
    updateChapterIndex();
    updateNowPlayingProgress();
    // Said once the now-playing information holds the new position.
    if (m_item) {
        NowPlayingCenter::defaultCenter().announceSeek();
        Q_EMIT seeked(getCurrentTime());
    }
}

// Does not end a waiting coroutine itself; that one compares its generation after the wait and
// returns. The player's queue is left alone, so callers empty it themselves.
void AudioPlayer::cancelRebuild()
{
    ++m_rebuildGeneration;
    m_pendingSeekTime.reset();
    m_queued.clear();
}

// Fills the emptied queue from the target track onwards and, if needed, seeks inside the first
// one. The arguments are taken by value because the coroutine outlives the seek that called it,
// and item and tracks may be replaced meanwhile.
QCoro::Task<void> AudioPlayer::rebuildQueue(PlayableItemPtr item, PlayableItem::AudioTrack track,
                                            QList<std::pair<PlayableItem::AudioTrack, qint64>> following,
                                            double time, qint64 position, quint64 generation)
{
    m_queued.clear();
    const auto first = getAVPlayerItem(item, track);
    if (!first) {
        // Its file is gone, and it has no server path: the server streams the rest.
        m_pendingSeekTime.reset();
        // Turns the rebuild into a held place, which beginHandover then reads as the current time.
        // Without it the target of the seek would be lost.
        m_resumeTime = time;
        streamInsteadOfDownload(m_pendingPlaying);
        co_return;
    }
    m_audioPlayer->appendItem(first);
    m_queued.push_back({first, position});
    for (const auto &[next, nextPosition] : following) {
        const auto playerItem = getAVPlayerItem(item, next);
        // Ends the queue at the first track that cannot be opened, so that playback does not jump
        // over a gap.
        if (!playerItem)
            break;
        m_audioPlayer->appendItem(playerItem);
        m_queued.push_back({playerItem, nextPosition});
    }

    // A track played from its start needs no seek: it plays as soon as it has opened.
    if (const double inTrack = time - track.offset; inTrack > 0) {
        // Lives in the coroutine's frame. The callback holds a QPointer, which becomes null with
        // the object, so a callback that comes too late does nothing. The callback's argument is
        // ignored: either way the coroutine wakes, and the generation check below decides.
        SeekCompletion completion;
        QPointer<SeekCompletion> guard(&completion);
        m_audioPlayer->seek(inTrack, [guard](bool) {
            if (guard)
                Q_EMIT guard->done();
        });
        co_await qCoro(&completion, &SeekCompletion::done);
        // A later seek, start or stop owns the queue now.
        if (generation != m_rebuildGeneration)
            co_return;
    }
    // Normally the target track; a later one when the target played out while the seek ran.
    qint64 active = position;
    const auto current = m_audioPlayer->currentItem();
    // Compared by identity, since two tracks may look alike. If no queued item is current, the
    // target position stands.
    for (const auto &queued : m_queued) {
        if (queued.item == current)
            active = queued.position;
    }
    // Cleared before changePlaying, which reports the current time: while the target is set,
    // getCurrentTime answers it instead of where the player really is.
    m_pendingSeekTime.reset();
    m_activeAudioTrackIndex = active;
    // Uses the state asked for last, which may have changed during the wait.
    changePlaying(m_pendingPlaying);
}

Platform::PlayerItemPtr AudioPlayer::getAVPlayerItem(const PlayableItemPtr &item,
                                                     const PlayableItem::AudioTrack &track) const
{
    // A downloaded file only once its transfer has finished and the file is there; anything else
    // streams.
    try {
        for (const auto &record : OfflineManager::shared().getTracks(item->id())) {
            if (record->index() != track.index)
                continue;
            if (!record->downloadReference()) {
                const QUrl file = DownloadManager::shared().trackURL(*record);
                if (file.isLocalFile() && QFileInfo(file.toLocalFile()).isFile())
                    return std::make_shared<Platform::PlayerItem>(file);
            }
            // The record with this index is found; if its file cannot be used, no other record
            // will do, and the track is streamed where it has a server path.
            break;
        }
    } catch (const std::exception &) {
        // No usable record: stream.
    }
    // A track of a download has no server path: no address is built from its placeholder.
    if (!OfflineManager::hasContentPath(track))
        return nullptr;
    return std::make_shared<Platform::PlayerItem>(AudiobookshelfClient::shared().address()->trackUrl(track.contentUrl));
}

QString AudioPlayer::itemKey() const { return m_item ? m_item->id() : QStringLiteral("unknown"); }

QString AudioPlayer::trackKey() const
{
    return m_activeAudioTrackIndex ? QString::number(*m_activeAudioTrackIndex) : QStringLiteral("-1");
}

// Answers the place on the timeline of the whole item, in seconds. A pending target goes before a
// held place, and both before the player's clock, which just knows the time within its current
// track.
double AudioPlayer::getCurrentTime()
{
    // While the queue is rebuilt its time belongs to no track yet: the target is where we are.
    if (m_pendingSeekTime)
        return *m_pendingSeekTime;
    if (m_resumeTime)
        return *m_resumeTime;
    if (m_tracks.isEmpty())
        return finiteOrZero(m_audioPlayer->currentTime());
    // The offset is summed once for each active track and kept, as this runs several times per
    // tick. With 600 s of tracks before the active one and the player at 45 s, the result is 645.
    const QString key = QStringLiteral("currentTimeOffset.") + itemKey() + QLatin1Char('.') + trackKey();
    auto it = m_cache.find(key);
    if (it == m_cache.end())
        it = m_cache.insert(key, Timeline::durationBefore(m_tracks, m_activeAudioTrackIndex.value_or(0)));
    return finiteOrZero(*it + m_audioPlayer->currentTime());
}

double AudioPlayer::getDuration()
{
    // With a single track the opened media knows its length better than the track list, so that
    // goes first. A missing item gives NaN here and so falls back to the list.
    if (m_tracks.size() == 1) {
        // Until the media has opened (or when nothing is queued) the track's own length.
        const auto current = m_audioPlayer->currentItem();
        const double opened = current ? current->duration() : std::nan("");
        return std::isfinite(opened) ? opened : finiteOrZero(m_tracks.first().duration);
    }
    // The sum covers the whole list whichever track is active, so the entries for one item agree.
    // The memo is cleared when the list is replaced.
    const QString key = QStringLiteral("duration.") + itemKey() + QLatin1Char('.') + trackKey();
    auto it = m_cache.find(key);
    if (it == m_cache.end())
        it = m_cache.insert(key, Timeline::totalDuration(m_tracks));
    return finiteOrZero(*it);
}

QList<PlayableItem::AudioTrack> AudioPlayer::getTracksAfter(double time) const
{
    QList<PlayableItem::AudioTrack> out;
    for (const qsizetype i : Timeline::tracksAfter(m_tracks, time))
        out.append(m_tracks[i]);
    return out;
}

// ---- Chapters -----------------------------------------------------------------------------------

bool AudioPlayer::chapterTracking() const { return m_enableChapterTrack && m_chapters.size() >= 2; }

std::optional<PlayableItem::Chapter> AudioPlayer::getChapter() const
{
    // The index is checked against the list at each read, so one that no longer fits reads as "no
    // chapter" rather than reaching past the end.
    if (!m_activeChapterIndex || *m_activeChapterIndex < 0 || *m_activeChapterIndex >= m_chapters.size())
        return std::nullopt;
    return m_chapters[*m_activeChapterIndex];
}

double AudioPlayer::getChapterDuration()
{
    // A chapter from 1200 to 1500 s lasts 300 s. Without an active chapter the whole item takes
    // its place, here and in getChapterCurrentTime.
    if (const auto chapter = getChapter())
        return chapter->end - chapter->start;
    return getDuration();
}

double AudioPlayer::getChapterCurrentTime()
{
    // The counterpart of a chapter-relative seek: 1290 s in a chapter that starts at 1200 reads as
    // 90, and seeking to 90 leads back to 1290.
    if (const auto chapter = getChapter())
        return getCurrentTime() - chapter->start;
    return getCurrentTime();
}

void AudioPlayer::updateChapterIndex()
{
    // With chapter tracking off, or fewer than two chapters, the index is emptied, and the getters
    // above then answer for the whole item.
    if (chapterTracking()) {
        const auto position = Timeline::chapterHolding(m_chapters, getCurrentTime());
        m_activeChapterIndex = position ? std::optional<qint64>(*position) : std::nullopt;
    } else {
        m_activeChapterIndex.reset();
    }
    updateNowPlayingTitle();
}

// ---- State for the screens ---------------------------------------------------------------------

AudioPlayer::StateAnnouncement::StateAnnouncement(AudioPlayer &player) : m_player(player)
{
    // Guards nest: startPlayback opens one, and the stop, play and seek inside it raise the depth
    // to 2 and more. While any is open nothing is announced.
    ++m_player.m_announcementDepth;
}

AudioPlayer::StateAnnouncement::~StateAnnouncement()
{
    // Only the outermost guard brings the depth back to 0 and announces. The depth is 0 before the
    // signals go out, so a receiver that calls back into the player gets an announcement of its
    // own.
    if (--m_player.m_announcementDepth == 0)
        m_player.announceState();
}

// The values are read through the same getters that the player uses itself; these may fill the
// memo, which is why this is not const.
AudioPlayer::AnnouncedState AudioPlayer::currentState()
{
    AnnouncedState state;
    state.item = m_item;
    state.playing = playingState();
    state.currentTime = getCurrentTime();
    state.chapterCurrentTime = getChapterCurrentTime();
    state.duration = getDuration();
    // Taken over just when getChapter accepts it, so an index outside the list is announced as
    // none.
    state.chapterIndex = getChapter() ? m_activeChapterIndex : std::nullopt;
    state.chapterDuration = getChapterDuration();
    state.rate = getPlaybackRate();
    state.remainingSleepTimerTime = m_remainingSleepTimerTime;
    state.skipBackwardsInterval = m_skipBackwardsInterval;
    state.skipForwardsInterval = m_skipForwardsInterval;
    state.buffering = m_buffering;
    state.playbackError = m_playbackError;
    return state;
}

void AudioPlayer::announceState()
{
    const AnnouncedState now = currentState();
    // The new snapshot is stored before the first signal. A receiver that changes the player then
    // starts a comparison against this state, and the same change is not announced twice.
    const AnnouncedState before = std::exchange(m_announced, now);
    // Receivers read the player itself, which may have moved on by then.
    if (now.item != before.item)
        Q_EMIT itemChanged();
    if (now.playing != before.playing)
        Q_EMIT playingChanged();
    if (now.duration != before.duration)
        Q_EMIT durationChanged();
    // A new item counts as a chapter change as well, since its chapter may have the same index and
    // length as the old one.
    if (now.item != before.item || now.chapterIndex != before.chapterIndex
        || now.chapterDuration != before.chapterDuration)
        Q_EMIT chapterChanged();
    // Times are compared exactly. NaN would differ from itself and be announced each time;
    // getCurrentTime rules it out with finiteOrZero.
    if (now.currentTime != before.currentTime || now.chapterCurrentTime != before.chapterCurrentTime)
        Q_EMIT currentTimeChanged();
    if (now.rate != before.rate)
        Q_EMIT rateChanged();
    if (now.remainingSleepTimerTime != before.remainingSleepTimerTime)
        Q_EMIT sleepTimerChanged();
    if (now.skipBackwardsInterval != before.skipBackwardsInterval
        || now.skipForwardsInterval != before.skipForwardsInterval)
        Q_EMIT skipIntervalsChanged();
    if (now.buffering != before.buffering)
        Q_EMIT bufferingChanged();
    if (now.playbackError != before.playbackError)
        Q_EMIT playbackErrorChanged();
}

QVariantList AudioPlayer::chapterValues() const
{
    QVariantList values;
    values.reserve(m_chapters.size());
    for (const auto &chapter : m_chapters)
        values.append(QVariant::fromValue(ChapterValue(chapter)));
    return values;
}

ChapterValue AudioPlayer::chapterValue() const
{
    // Without an active chapter a default-built value is returned, so callers get an object in
    // either case.
    const auto chapter = getChapter();
    return chapter ? ChapterValue(*chapter) : ChapterValue();
}

// ---- Now playing --------------------------------------------------------------------------------

void AudioPlayer::publishNowPlayingInfo() { NowPlayingCenter::defaultCenter().setNowPlayingInfo(m_nowPlayingInfo); }

void AudioPlayer::resetNowPlayingInfo()
{
    if (!m_item)
        return;
    // Starts from an empty map so that nothing of the previous item, its cover above all, stays
    // behind. The new cover is loaded in the background and added when it arrives.
    m_nowPlayingInfo = QVariantMap();
    if (m_item->author())
        m_nowPlayingInfo.insert(NowPlayingCenter::artistKey, *m_item->author());
    else
        m_nowPlayingInfo.remove(NowPlayingCenter::artistKey);
    m_nowPlayingInfo.insert(NowPlayingCenter::chapterCountKey, qint64(m_chapters.size()));
    updateNowPlayingTitle();
    updateNowPlayingArtwork();
}

void AudioPlayer::updateNowPlayingTitle()
{
    // With chapter tracking the chapter is shown as the title and the item's name as the album;
    // otherwise the item's name is the title.
    if (chapterTracking()) {
        if (const auto chapter = getChapter())
            m_nowPlayingInfo.insert(NowPlayingCenter::titleKey, chapter->title);
        else
            m_nowPlayingInfo.remove(NowPlayingCenter::titleKey);
        if (m_item)
            m_nowPlayingInfo.insert(NowPlayingCenter::albumTitleKey, m_item->name());
        else
            m_nowPlayingInfo.remove(NowPlayingCenter::albumTitleKey);
    } else {
        if (m_item)
            m_nowPlayingInfo.insert(NowPlayingCenter::titleKey, m_item->name());
        else
            m_nowPlayingInfo.remove(NowPlayingCenter::titleKey);
    }
    publishNowPlayingInfo();
}

void AudioPlayer::updateNowPlayingProgress()
{
    // Stopped: nothing to tell (a stop inside a seek must not bring the information back).
    if (!m_item)
        return;
    m_nowPlayingInfo.insert(NowPlayingCenter::playbackRateKey, m_audioPlayer->rate());
    m_nowPlayingInfo.insert(NowPlayingCenter::defaultPlaybackRateKey, m_audioPlayer->defaultRate());
    const auto chapter = getChapter();
    // Length and elapsed time are both given for the chapter when there is one, so they fit
    // together. The desktop's position command is read the same way, as relative to the chapter.
    m_nowPlayingInfo.insert(NowPlayingCenter::playbackDurationKey,
                            chapter ? chapter->end - chapter->start : getDuration());
    m_nowPlayingInfo.insert(NowPlayingCenter::elapsedPlaybackTimeKey,
                            chapter ? getCurrentTime() - chapter->start : getCurrentTime());
    if (m_activeChapterIndex)
        m_nowPlayingInfo.insert(NowPlayingCenter::chapterNumberKey, *m_activeChapterIndex);
    else
        m_nowPlayingInfo.remove(NowPlayingCenter::chapterNumberKey);
    // Derived from the rate, so the state shown agrees with the rate published in the same call.
    NowPlayingCenter::defaultCenter().setPlaybackState(m_audioPlayer->rate() > 0 ? NowPlayingCenter::PlaybackState::playing
                                                                                 : NowPlayingCenter::PlaybackState::paused);
    publishNowPlayingInfo();
}

// Hands over the present item and serial, by which the loader later checks that its cover is still
// wanted.
void AudioPlayer::updateNowPlayingArtwork() { loadArtwork(m_item, m_startSerial); }

QCoro::Task<void> AudioPlayer::loadArtwork(PlayableItemPtr item, quint64 startSerial)
{
    if (!item || !item->image() || item->image()->url.isEmpty())
        co_return;
    // Copied before the download, so the address does not depend on what happens to the item
    // meanwhile.
    const QUrl url = item->image()->url;
    auto &center = NowPlayingCenter::defaultCenter();
    std::optional<QUrl> saved;
    // A local cover is handed over by its path without any wait. Any other is fetched first, with
    // a limit of 30 s; if that brings nothing, the information stays without a cover.
    if (url.isLocalFile()) {
        saved = center.saveArtworkFile(url.toLocalFile());
    } else if (const auto bytes = co_await AudiobookshelfClient::shared().fetchImage(url, std::chrono::seconds(30))) {
        saved = center.saveArtwork(*bytes);
    }
    if (!saved)
        co_return;
    // A cover that arrives after another item started (or this one stopped) is not its cover.
    if (startSerial != m_startSerial || m_item != item)
        co_return;
    m_nowPlayingInfo.insert(NowPlayingCenter::artworkKey, *saved);
    publishNowPlayingInfo();
}

// ---- Remote commands ----------------------------------------------------------------------------

void AudioPlayer::setupRemoteControls()
{
    auto &commands = Platform::RemoteCommandCenter::shared();
    // Play goes through resume, so a start from the desktop or a media key also picks up a newer
    // server position first.
    commands.playCommand().addTarget(this, [this](const Platform::RemoteCommandEventVariant &) {
        resume();
        return RemoteCommandStatus::success;
    });
    commands.pauseCommand().addTarget(this, [this](const Platform::RemoteCommandEventVariant &) {
        setPlaying(false);
        return RemoteCommandStatus::success;
    });
    commands.togglePlayPauseCommand().addTarget(this, [this](const Platform::RemoteCommandEventVariant &) {
        togglePlaying();
        return RemoteCommandStatus::success;
    });
    commands.changePlaybackPositionCommand().addTarget(this, [this](const Platform::RemoteCommandEventVariant &event) {
        // The event is a variant; another kind than the command expects gives a null pointer and
        // is refused instead of being guessed at. The rate and skip commands below do the same.
        const auto *position = std::get_if<Platform::ChangePlaybackPositionCommandEvent>(&event);
        if (!position)
            return RemoteCommandStatus::commandFailed;
        // The desktop is shown times within the chapter, so the position it sends back is read as
        // relative to the chapter too.
        seek(position->positionTime, true);
        return RemoteCommandStatus::success;
    });
    commands.changePlaybackRateCommand().setSupportedPlaybackRates({0.25f, 0.5f, 0.75f, 1, 1.25f, 1.5f, 1.75f, 2});
    commands.changePlaybackRateCommand().addTarget(this, [this](const Platform::RemoteCommandEventVariant &event) {
        const auto *rate = std::get_if<Platform::ChangePlaybackRateCommandEvent>(&event);
        if (!rate)
            return RemoteCommandStatus::commandFailed;
        const StateAnnouncement announcement(*this);
        // The same steps as setPlaybackRate: a paused player takes the rate as its default and
        // stays paused.
        m_audioPlayer->setDefaultRate(rate->playbackRate);
        if (m_audioPlayer->rate() > 0)
            m_audioPlayer->setRate(rate->playbackRate);
        Platform::NotificationCenter::defaultCenter().post(rateChangedNotification);
        return RemoteCommandStatus::success;
    });
    // Skips by the event's interval, back (-1) or forward (+1).
    const auto skipBy = [this](double direction) {
        // The inner function copies this and direction, because it outlives setupRemoteControls.
        return [this, direction](const Platform::RemoteCommandEventVariant &event) {
            const auto *skip = std::get_if<Platform::SkipIntervalCommandEvent>(&event);
            if (!skip)
                return RemoteCommandStatus::commandFailed;
            // From 100 s an interval of 30 leads to 70 or 130. From 10 s back gives -20, which
            // seek raises to 0; a target at or past the end finishes the item.
            seek(getCurrentTime() + direction * skip->interval, false);
            return RemoteCommandStatus::success;
        };
    };
    // The constructor has read the intervals by now; the 30 stands in if one is unset and is the
    // same as the default that updateSkipIntervals writes.
    commands.skipBackwardCommand().setPreferredIntervals({double(m_skipBackwardsInterval.value_or(30))});
    commands.skipBackwardCommand().addTarget(this, skipBy(-1));
    commands.skipForwardCommand().setPreferredIntervals({double(m_skipForwardsInterval.value_or(30))});
    commands.skipForwardCommand().addTarget(this, skipBy(+1));
}

#include "AudioPlayer.moc"
