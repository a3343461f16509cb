#include "Platform/QueuePlayer.h"

#include "Platform/AppInfo.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Redaction.h"
#include "Platform/SafeRedirects.h"
#include "Platform/UserDefaults.h"

#include <mpv/client.h>

#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <clocale>

namespace Platform {

const QString QueuePlayer::didPlayToEndTimeNotification = QStringLiteral("PlayerItemDidPlayToEndTime");
const QString QueuePlayer::failedToPlayToEndTimeNotification = QStringLiteral("PlayerItemFailedToPlayToEndTime");
const QString QueuePlayer::itemPositionKey = QStringLiteral("position");

namespace {

// What mpv may open for us: local files and web streams. mpv understands many more protocols
// (pipes, file descriptors, its own pseudo-URLs); none of them may come from an item.
std::optional<QByteArray> mpvTarget(const QUrl &url)
{
    if (url.isLocalFile())
        return url.toLocalFile().toUtf8();
    const QString scheme = url.scheme().toLower();
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty())
        return url.toString(QUrl::FullyEncoded).toUtf8();
    return std::nullopt;
}

// The per-file option that sends the item's headers, or none when a header cannot be sent
// safely (line breaks would let it smuggle further headers into the request).
std::optional<QByteArray> headerOption(const QList<PlayerItem::Header> &headers)
{
    QByteArray list;
    for (const auto &[name, value] : headers) {
        if (name.isEmpty() || name.contains('\r') || name.contains('\n') || name.contains(':')
            || value.contains('\r') || value.contains('\n'))
            return std::nullopt;
        QByteArray field = name + ": " + value;
        // http-header-fields is a list separated by commas; a backslash escapes.
        field.replace('\\', "\\\\").replace(',', "\\,");
        if (!list.isEmpty())
            list += ',';
        list += field;
    }
    // %length% quoting keeps the value in one piece whatever it holds.
    return "http-header-fields=%" + QByteArray::number(list.size()) + '%' + list;
}

void setOption(mpv_handle *mpv, const char *name, const char *value)
{
    const int error = mpv_set_option_string(mpv, name, value);
    if (error < 0)
        qCWarning(Log::audioPlayer, "mpv refused the option %s=%s: %s", name, value, mpv_error_string(error));
}

} // namespace

PlayerItem::PlayerItem(QUrl url, QList<Header> httpHeaders)
    : m_url(std::move(url)), m_httpHeaders(std::move(httpHeaders))
{
}

QueuePlayer::QueuePlayer(QObject *parent) : QObject(parent)
{
    // mpv refuses to start under a locale whose decimal separator is not a point.
    std::setlocale(LC_NUMERIC, "C");
    m_mpv = mpv_create();
    if (!m_mpv) {
        qCCritical(Log::audioPlayer, "Failed to create the audio engine");
        return;
    }

    setOption(m_mpv, "config", "no");
    setOption(m_mpv, "terminal", "no");
    setOption(m_mpv, "idle", "yes");
    setOption(m_mpv, "vid", "no");
    setOption(m_mpv, "audio-display", "no");
    setOption(m_mpv, "ytdl", "no");
    setOption(m_mpv, "load-scripts", "no");
    setOption(m_mpv, "load-stats-overlay", "no");
    setOption(m_mpv, "load-osd-console", "no");
    setOption(m_mpv, "load-auto-profiles", "no");
    setOption(m_mpv, "input-default-bindings", "no");
    setOption(m_mpv, "resume-playback", "no");
    setOption(m_mpv, "save-position-on-quit", "no");
    setOption(m_mpv, "tls-verify", "yes");
    // Redirects are the player's to follow (handleLoadHook): mpv would send the item's headers
    // to wherever one points.
    setOption(m_mpv, "stream-lavf-o", "max_redirects=0");
    setOption(m_mpv, "hr-seek", "yes");
    setOption(m_mpv, "audio-pitch-correction", "yes");
    setOption(m_mpv, "audio-fallback-to-null", "yes");
    setOption(m_mpv, "pause", "yes");
    const QString userAgent = QStringLiteral("Hearthlark/") + AppInfo::version();
    setOption(m_mpv, "user-agent", userAgent.toUtf8().constData());
    if (const auto output = UserDefaults::standard().string(QStringLiteral("audioOutput")); output && !output->isEmpty())
        setOption(m_mpv, "ao", output->toUtf8().constData());

    // Warnings and errors of the start itself (an unknown audio output) come through as well.
    mpv_request_log_messages(m_mpv, "warn");
    mpv_set_wakeup_callback(m_mpv, &QueuePlayer::wakeup, this);
    if (const int error = mpv_initialize(m_mpv); error < 0) {
        qCCritical(Log::audioPlayer, "Failed to start the audio engine: %s", mpv_error_string(error));
        mpv_set_wakeup_callback(m_mpv, nullptr, nullptr);
        mpv_terminate_destroy(m_mpv);
        m_mpv = nullptr;
        return;
    }
    mpv_hook_add(m_mpv, 0, "on_load", 0);
    mpv_observe_property(m_mpv, 0, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(m_mpv, 0, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(m_mpv, 0, "paused-for-cache", MPV_FORMAT_FLAG);
}

QueuePlayer::~QueuePlayer()
{
    if (!m_mpv)
        return;
    // After this returns mpv calls no more wakeups; queued drains die with this object.
    mpv_set_wakeup_callback(m_mpv, nullptr, nullptr);
    mpv_terminate_destroy(m_mpv);
}

void QueuePlayer::wakeup(void *self)
{
    // On an mpv thread: only hand over to the main thread, once per batch of events.
    auto *player = static_cast<QueuePlayer *>(self);
    if (!player->m_wakeupPending.exchange(true))
        QMetaObject::invokeMethod(player, &QueuePlayer::drainEvents, Qt::QueuedConnection);
}

void QueuePlayer::drainEvents()
{
    m_wakeupPending = false;
    while (m_mpv) {
        const mpv_event *event = mpv_wait_event(m_mpv, 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*event);
    }
}

void QueuePlayer::handleEvent(const mpv_event &event)
{
    switch (event.event_id) {
    case MPV_EVENT_LOG_MESSAGE:
        handleLogMessage(event);
        break;
    case MPV_EVENT_START_FILE:
        handleStartFile(static_cast<const mpv_event_start_file *>(event.data)->playlist_entry_id);
        break;
    case MPV_EVENT_END_FILE: {
        const auto *end = static_cast<const mpv_event_end_file *>(event.data);
        handleEndFile(end->playlist_entry_id, end->reason, end->error);
        break;
    }
    case MPV_EVENT_FILE_LOADED:
        handleFileLoaded();
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        handlePlaybackRestart();
        break;
    case MPV_EVENT_COMMAND_REPLY:
        handleCommandReply(event.reply_userdata, event.error);
        break;
    case MPV_EVENT_HOOK:
        handleLoadHook(static_cast<const mpv_event_hook *>(event.data)->id);
        break;
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto *property = static_cast<const mpv_event_property *>(event.data);
        const QByteArray name(property->name);
        Entry *entry = currentEntry();
        const bool ours = entry && m_playingEntryId == entry->mpvId;
        if (name == "time-pos") {
            if (ours && m_restarted && property->format == MPV_FORMAT_DOUBLE) {
                m_position = std::max(*static_cast<const double *>(property->data), 0.0);
                notifyTimeObservers(false);
            }
        } else if (name == "duration") {
            if (ours && entry->item->m_loaded && property->format == MPV_FORMAT_DOUBLE)
                entry->item->m_duration = *static_cast<const double *>(property->data);
        } else if (name == "paused-for-cache") {
            if (ours)
                entry->item->m_pausedForCache = property->format == MPV_FORMAT_FLAG
                                                && *static_cast<const int *>(property->data) != 0;
        }
        break;
    }
    default:
        break;
    }
}

void QueuePlayer::handleLoadHook(quint64 hookId)
{
    // mpv waits with opening the file until the hook is continued.
    char *name = mpv_get_property_string(m_mpv, "stream-open-filename");
    const QUrl url(QString::fromUtf8(name ? name : ""), QUrl::StrictMode);
    mpv_free(name);
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        mpv_hook_continue(m_mpv, hookId);
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(15000);
    stopAtRedirects(request);
    for (const Entry &entry : m_queue) {
        if (m_playingEntryId == entry.mpvId) {
            for (const auto &[field, value] : entry.item->httpHeaders())
                request.setRawHeader(field, value);
        }
    }
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkReply *reply = m_network->head(request);
    m_resolving = reply;
    const auto refused = followSafeRedirects(reply);
    connect(reply, &QNetworkReply::finished, this, [this, reply, refused, url, hookId] {
        reply->deleteLater();
        if (!m_mpv)
            return;
        if (*refused) {
            // mpv follows no redirect itself: the stream fails to open.
            qCWarning(Log::audioPlayer, "Refused a redirect of %s to another server", qUtf8Printable(redactedUrl(url)));
        } else if (reply->url() != url) {
            const QByteArray target = reply->url().toString(QUrl::FullyEncoded).toUtf8();
            mpv_set_property_string(m_mpv, "stream-open-filename", target.constData());
        }
        mpv_hook_continue(m_mpv, hookId);
    });
}

void QueuePlayer::handleLogMessage(const mpv_event &event)
{
    const auto *message = static_cast<const mpv_event_log_message *>(event.data);
    const QString text = redactUrlsInText(QString::fromUtf8(message->text).trimmed());
    const QByteArray line = text.toUtf8();
    switch (message->log_level) {
    case MPV_LOG_LEVEL_FATAL:
        qCCritical(Log::audioPlayer, "mpv %s: %s", message->prefix, line.constData());
        break;
    case MPV_LOG_LEVEL_ERROR:
        qCWarning(Log::audioPlayer, "mpv %s: %s", message->prefix, line.constData());
        break;
    default:
        qCInfo(Log::audioPlayer, "mpv %s: %s", message->prefix, line.constData());
        break;
    }
}

void QueuePlayer::handleStartFile(qint64 entryId)
{
    m_playingEntryId = entryId;
    m_restarted = false;
    m_position = 0;
    // Entries before this one were skipped by mpv without a word to us: drop them.
    const auto it = std::find_if(m_queue.begin(), m_queue.end(), [&](const Entry &e) { return e.mpvId == entryId; });
    if (it != m_queue.end() && it != m_queue.begin())
        m_queue.erase(m_queue.begin(), it);
}

void QueuePlayer::handleEndFile(qint64 entryId, int reason, int error)
{
    const double playedTo = m_playingEntryId == entryId && m_restarted ? m_position : 0.0;
    if (m_playingEntryId == entryId) {
        m_playingEntryId.reset();
        m_restarted = false;
        m_position = 0;
    }
    const auto it = std::find_if(m_queue.begin(), m_queue.end(), [&](const Entry &e) { return e.mpvId == entryId; });
    if (it == m_queue.end())
        return; // removed by us already: a stop, not an end
    const PlayerItemPtr item = it->item;
    m_queue.erase(m_queue.begin(), it + 1);
    item->m_loaded = false;
    item->m_pausedForCache = false;
    if (m_seek)
        finishSeek(false);

    if (reason == MPV_END_FILE_REASON_ERROR) {
        qCWarning(Log::audioPlayer, "Could not play %s: %s", qUtf8Printable(redactedUrl(item->url())),
                  mpv_error_string(error));
        NotificationCenter::defaultCenter().post(failedToPlayToEndTimeNotification, std::nullopt,
                                                 QVariantMap{{itemPositionKey, playedTo}});
        return;
    }
    if (reason == MPV_END_FILE_REASON_EOF)
        NotificationCenter::defaultCenter().post(didPlayToEndTimeNotification, std::nullopt,
                                                 QVariantMap{{itemPositionKey, playedTo}});
}

void QueuePlayer::handleFileLoaded()
{
    Entry *entry = currentEntry();
    if (!entry || m_playingEntryId != entry->mpvId)
        return;
    entry->item->m_loaded = true;
    entry->item->m_duration = readDoubleProperty("duration");
    if (m_seek && !m_seek->issued)
        issuePendingSeek();
}

void QueuePlayer::handlePlaybackRestart()
{
    const Entry *entry = currentEntry();
    if (!entry || m_playingEntryId != entry->mpvId)
        return;
    m_restarted = true;
    if (const double position = readDoubleProperty("time-pos"); std::isfinite(position))
        m_position = std::max(position, 0.0);
    if (m_seek && m_seek->accepted)
        finishSeek(true);
    notifyTimeObservers(true);
}

void QueuePlayer::handleCommandReply(quint64 serial, int error)
{
    if (!m_seek || m_seek->serial != serial)
        return;
    if (error < 0) {
        qCWarning(Log::audioPlayer, "Seek failed: %s", mpv_error_string(error));
        finishSeek(false);
        return;
    }
    m_seek->accepted = true;
}

PlayerItemPtr QueuePlayer::currentItem() const
{
    const Entry *entry = currentEntry();
    return entry ? entry->item : nullptr;
}

QList<PlayerItemPtr> QueuePlayer::items() const
{
    QList<PlayerItemPtr> out;
    out.reserve(qsizetype(m_queue.size()));
    for (const Entry &entry : m_queue)
        out.append(entry.item);
    return out;
}

double QueuePlayer::currentTime() const
{
    const Entry *entry = currentEntry();
    if (!entry)
        return std::numeric_limits<double>::quiet_NaN();
    if (m_seek)
        return m_seek->target;
    if (!m_restarted || m_playingEntryId != entry->mpvId)
        return 0;
    return m_position;
}

QueuePlayer::Entry *QueuePlayer::currentEntry() { return m_queue.empty() ? nullptr : &m_queue.front(); }

const QueuePlayer::Entry *QueuePlayer::currentEntry() const { return m_queue.empty() ? nullptr : &m_queue.front(); }

void QueuePlayer::appendItem(const PlayerItemPtr &item)
{
    if (!item || !m_mpv)
        return;
    if (std::any_of(m_queue.begin(), m_queue.end(), [&](const Entry &e) { return e.item == item; }))
        return;
    const auto target = mpvTarget(item->url());
    if (!target) {
        qCWarning(Log::audioPlayer, "Refusing to play %s", qUtf8Printable(redactedUrl(item->url())));
        return;
    }
    std::optional<QByteArray> options;
    if (!item->httpHeaders().isEmpty()) {
        options = headerOption(item->httpHeaders());
        if (!options) {
            qCWarning(Log::audioPlayer, "Refusing to play %s: malformed header", qUtf8Printable(redactedUrl(item->url())));
            return;
        }
    }
    // A fresh queue replaces what mpv still holds (entries that have played out).
    const char *mode = m_queue.empty() ? "replace" : "append";
    const char *args[] = {"loadfile", target->constData(), mode, options ? options->constData() : nullptr, nullptr};
    mpv_node result;
    if (const int error = mpv_command_ret(m_mpv, args, &result); error < 0) {
        qCWarning(Log::audioPlayer, "Could not queue %s: %s", qUtf8Printable(redactedUrl(item->url())), mpv_error_string(error));
        return;
    }
    qint64 entryId = -1;
    if (result.format == MPV_FORMAT_NODE_MAP) {
        for (int i = 0; i < result.u.list->num; ++i) {
            if (qstrcmp(result.u.list->keys[i], "playlist_entry_id") == 0 && result.u.list->values[i].format == MPV_FORMAT_INT64)
                entryId = result.u.list->values[i].u.int64;
        }
    }
    mpv_free_node_contents(&result);
    if (entryId < 0) {
        qCWarning(Log::audioPlayer, "Could not queue %s: no playlist entry", qUtf8Printable(redactedUrl(item->url())));
        return;
    }
    item->m_loaded = false;
    item->m_pausedForCache = false;
    m_queue.push_back(Entry{entryId, item});
}

void QueuePlayer::removeAllItems()
{
    for (Entry &entry : m_queue) {
        entry.item->m_loaded = false;
        entry.item->m_pausedForCache = false;
    }
    m_queue.clear();
    m_restarted = false;
    m_position = 0;
    if (m_seek)
        finishSeek(false);
    // mpv must not wait on a server that is slow to answer for a stream that is going.
    if (m_resolving)
        m_resolving->abort();
    if (m_mpv) {
        // Stops the current file and clears mpv's playlist; its end comes as a stop.
        const char *args[] = {"stop", nullptr};
        mpv_command(m_mpv, args);
    }
}

void QueuePlayer::seek(double seconds, std::function<void(bool)> completion)
{
    if (m_seek)
        finishSeek(false);
    if (!currentEntry() || !std::isfinite(seconds)) {
        if (completion)
            QMetaObject::invokeMethod(this, [completion] { completion(false); }, Qt::QueuedConnection);
        return;
    }
    m_seek = PendingSeek{std::max(seconds, 0.0), std::move(completion), m_nextSerial++, false, false};
    const Entry *entry = currentEntry();
    if (entry->item->m_loaded && m_playingEntryId == entry->mpvId)
        issuePendingSeek();
}

void QueuePlayer::issuePendingSeek()
{
    const QByteArray target = QByteArray::number(m_seek->target, 'f', 3);
    const char *args[] = {"seek", target.constData(), "absolute+exact", nullptr};
    m_seek->issued = true;
    if (const int error = mpv_command_async(m_mpv, m_seek->serial, args); error < 0) {
        qCWarning(Log::audioPlayer, "Seek failed: %s", mpv_error_string(error));
        finishSeek(false);
    }
}

void QueuePlayer::finishSeek(bool finished)
{
    auto completion = std::move(m_seek->completion);
    m_seek.reset();
    if (completion)
        QMetaObject::invokeMethod(this, [completion = std::move(completion), finished] { completion(finished); },
                                  Qt::QueuedConnection);
}

void QueuePlayer::play() { setRate(m_defaultRate); }

void QueuePlayer::pause() { setRate(0); }

void QueuePlayer::setRate(float rate)
{
    const bool wasPlaying = m_rate > 0;
    m_rate = std::isfinite(rate) && rate > 0 ? rate : 0.0f;
    applyRate();
    if (wasPlaying != (m_rate > 0))
        QMetaObject::invokeMethod(this, [this] { notifyTimeObservers(true); }, Qt::QueuedConnection);
}

void QueuePlayer::setDefaultRate(float rate)
{
    if (std::isfinite(rate) && rate > 0)
        m_defaultRate = rate;
}

void QueuePlayer::applyRate()
{
    if (!m_mpv)
        return;
    if (m_rate > 0) {
        double speed = std::clamp(double(m_rate), 0.01, 100.0);
        mpv_set_property(m_mpv, "speed", MPV_FORMAT_DOUBLE, &speed);
    }
    int paused = m_rate > 0 ? 0 : 1;
    mpv_set_property(m_mpv, "pause", MPV_FORMAT_FLAG, &paused);
}

void QueuePlayer::addPeriodicTimeObserver(double interval, QObject *context, std::function<void(double)> observer)
{
    if (!(interval > 0) || !context || !observer)
        return;
    m_timeObservers.push_back(TimeObserver{interval, context, std::move(observer), std::nullopt});
}

void QueuePlayer::notifyTimeObservers(bool force)
{
    std::erase_if(m_timeObservers, [](const TimeObserver &o) { return o.context.isNull(); });
    const double t = currentTime();
    if (!std::isfinite(t))
        return;
    // Collect first: an observer may add observers or change the queue.
    std::vector<std::pair<QPointer<QObject>, std::function<void(double)>>> due;
    for (TimeObserver &observer : m_timeObservers) {
        const auto slot = qint64(std::floor(t / observer.interval));
        if (!force && observer.lastSlot == slot)
            continue;
        observer.lastSlot = slot;
        due.emplace_back(observer.context, observer.callback);
    }
    for (const auto &[context, callback] : due) {
        if (context)
            callback(t);
    }
}

double QueuePlayer::readDoubleProperty(const char *name) const
{
    double value = std::numeric_limits<double>::quiet_NaN();
    if (!m_mpv || mpv_get_property(m_mpv, name, MPV_FORMAT_DOUBLE, &value) < 0)
        return std::numeric_limits<double>::quiet_NaN();
    return value;
}

std::optional<QString> QueuePlayer::mpvProperty(const char *name) const
{
    if (!m_mpv)
        return std::nullopt;
    char *value = mpv_get_property_string(m_mpv, name);
    if (!value)
        return std::nullopt;
    QString out = QString::fromUtf8(value);
    mpv_free(value);
    return out;
}

} // namespace Platform
