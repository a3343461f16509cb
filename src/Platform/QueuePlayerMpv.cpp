/*
 * Plays a queue of items through one libmpv handle and reports times, ends and log lines to a
 * client. appendItem hands an address to mpv and keeps the entry id mpv answers with; later events
 * are matched by that id against m_queue, whose front is the current item. Events travel from
 * wakeup on an mpv thread through a queued drainEvents to handleEvent and its handlers. A file
 * goes through start, load hook, loaded and first restart, and a seek asked for before that
 * restart is held until then. The queue is changed before mpv or the client is told, so late
 * events and callbacks meet the new state.
 */
#include "Platform/QueuePlayerMpv.h"

#include <mpv/client.h>

#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <clocale>
#include <cmath>

namespace Platform {

namespace {

// What mpv may open for us: local files and web streams. mpv understands many more protocols
// (pipes, file descriptors, its own pseudo-URLs); none of them may come from an item.
std::optional<QByteArray> mpvTarget(const QUrl &url)
{
    // A local file goes to mpv as a plain path without a scheme, which is how handleLoadHook later
    // tells it from a web stream.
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
    // Example: the header X-A with the value "a,b" becomes the nine bytes X-A: a\,b and the result
    // is http-header-fields=%9%X-A: a\,b. The length counts bytes, as mpv expects.
    for (const auto &[name, value] : headers) {
        // A colon in the name would move the border between name and value. One bad header rejects
        // the whole list, so an item is not requested with part of its headers.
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

QString errorText(int error) { return QString::fromUtf8(mpv_error_string(error)); }

} // namespace

// When mpv cannot be created or started, m_mpv ends up null. isValid() reports that, and the other
// public methods then do nothing or give an empty answer.
MpvQueuePlayerEngine::MpvQueuePlayerEngine(const Options &options, Client &client) : m_client(client)
{
    // mpv refuses to start under a locale whose decimal separator is not a point.
    std::setlocale(LC_NUMERIC, "C");
    m_mpv = mpv_create();
    if (!m_mpv) {
        m_client.engineLog(QtCriticalMsg, QStringLiteral("Failed to create the audio engine"));
        return;
    }

    // These are set between mpv_create and mpv_initialize because some of them, such as config and
    // the script switches, are read during initialization and come too late afterwards.
    setOption("config", "no");
    setOption("terminal", "no");
    // Without idle, mpv would shut down as soon as its playlist is empty, which is the state it
    // starts in here.
    setOption("idle", "yes");
    setOption("vid", "no");
    setOption("audio-display", "no");
    setOption("ytdl", "no");
    setOption("load-scripts", "no");
    setOption("load-stats-overlay", "no");
    setOption("load-osd-console", "no");
    setOption("load-auto-profiles", "no");
    setOption("input-default-bindings", "no");
    setOption("resume-playback", "no");
    setOption("save-position-on-quit", "no");
    setOption("tls-verify", "yes");
    if (!options.certificateAuthorityFile.isEmpty())
        setOption("tls-ca-file", options.certificateAuthorityFile.toUtf8());
    // Redirects are the client's to follow (handleLoadHook): mpv would send the item's headers to
    // wherever one points.
    setOption("stream-lavf-o", "max_redirects=0");
    setOption("hr-seek", "yes");
    setOption("audio-pitch-correction", "yes");
    // If no audio output can be opened, playback goes on silently instead of failing the item.
    setOption("audio-fallback-to-null", "yes");
    // Nothing plays until setRate is called with a positive rate, even when an item has already
    // been queued and opened.
    setOption("pause", "yes");
    setOption("user-agent", options.userAgent.toUtf8());
    setOption("audio-client-name", options.clientName.toUtf8());
    if (!options.audioOutput.isEmpty())
        setOption("ao", options.audioOutput.toUtf8());

    // Warnings and errors of the start itself (an unknown audio output) come through as well.
    mpv_request_log_messages(m_mpv, options.libraryLogLevel.constData());
    // Wakeups may come from here on, even before initialization is done. That is fine because the
    // callback just posts an event, which runs after the constructor has returned to the event
    // loop.
    mpv_set_wakeup_callback(m_mpv, &MpvQueuePlayerEngine::wakeup, this);
    if (const int error = mpv_initialize(m_mpv); error < 0) {
        m_client.engineLog(QtCriticalMsg, QStringLiteral("Failed to start the audio engine: %1")
                                              .arg(errorText(error)));
        // The callback holds a pointer to this object, so it is removed before the handle goes.
        // The null handle afterwards marks the engine as invalid.
        mpv_set_wakeup_callback(m_mpv, nullptr, nullptr);
        mpv_terminate_destroy(m_mpv);
        m_mpv = nullptr;
        return;
    }
    // This is the one hook registered, so handleEvent passes any hook event to handleLoadHook
    // without checking its name.
    mpv_hook_add(m_mpv, 0, "on_load", 0);
    // The observed properties share the user data 0; handleEvent tells them apart by name.
    mpv_observe_property(m_mpv, 0, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(m_mpv, 0, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(m_mpv, 0, "paused-for-cache", MPV_FORMAT_FLAG);
}

void MpvQueuePlayerEngine::setOption(const char *name, const QByteArray &value)
{
    // A refused option is logged and start-up continues, so an option unknown to the installed mpv
    // does not disable the engine.
    if (const int error = mpv_set_option_string(m_mpv, name, value.constData()); error < 0)
        m_client.engineLog(QtWarningMsg, QStringLiteral("mpv refused the option %1=%2: %3")
                                             .arg(QString::fromUtf8(name), QString::fromUtf8(value),
                                                  errorText(error)));
}

MpvQueuePlayerEngine::~MpvQueuePlayerEngine()
{
    if (!m_mpv)
        return;
    // After this returns mpv calls no more wakeups; queued drains die with this object.
    mpv_set_wakeup_callback(m_mpv, nullptr, nullptr);
    mpv_terminate_destroy(m_mpv);
}

void MpvQueuePlayerEngine::wakeup(void *self)
{
    // On an mpv thread: only hand over to the main thread, once per batch of events.
    auto *engine = static_cast<MpvQueuePlayerEngine *>(self);
    // exchange returns the former value: the first wakeup sees false and posts a drain, further
    // ones see true and post nothing until drainEvents clears the flag.
    if (!engine->m_wakeupPending.exchange(true))
        QMetaObject::invokeMethod(engine, &MpvQueuePlayerEngine::drainEvents, Qt::QueuedConnection);
}

void MpvQueuePlayerEngine::drainEvents()
{
    // Cleared before the loop, not after it: an event arriving while the queue is being emptied
    // then posts a new drain. Cleared afterwards, such a wakeup could be swallowed and its event
    // left lying.
    m_wakeupPending = false;
    while (m_mpv) {
        // A timeout of 0 makes this return at once, with MPV_EVENT_NONE when nothing is left. The
        // event and its data are valid until the next mpv_wait_event call, so handlers must copy
        // what they keep.
        const mpv_event *event = mpv_wait_event(m_mpv, 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*event);
    }
}

void MpvQueuePlayerEngine::handleEvent(const mpv_event &event)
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
        // The front of m_queue and the file mpv is playing can differ for a while, for instance
        // after removeAllItems when a new item is queued before the old file's end has been
        // handled. Values from the old file must not reach the new item.
        const bool ours = entry && m_playingEntryId == entry->mpvId;
        if (name == "time-pos") {
            // Until the first restart the position counts as 0. The format is checked because mpv
            // reports a property that has become unavailable without data to read.
            if (ours && m_restarted && property->format == MPV_FORMAT_DOUBLE) {
                m_position = std::max(*static_cast<const double *>(property->data), 0.0);
                m_client.engineTimeChanged(false);
            }
        } else if (name == "duration") {
            if (ours && isLoaded(*entry->item) && property->format == MPV_FORMAT_DOUBLE)
                setDuration(*entry->item, *static_cast<const double *>(property->data));
        } else if (name == "paused-for-cache") {
            // An unavailable value counts as not waiting for the cache, so the flag does not stay
            // set on the item.
            if (ours)
                setPausedForCache(*entry->item, property->format == MPV_FORMAT_FLAG
                                                    && *static_cast<const int *>(property->data) != 0);
        }
        break;
    }
    default:
        break;
    }
}

void MpvQueuePlayerEngine::handleLoadHook(quint64 hookId)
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
    // The start event came before this hook, so m_playingEntryId names the file being opened. If
    // its entry has been removed meanwhile, the headers stay empty.
    QList<PlayerItem::Header> headers;
    for (const Entry &entry : m_queue) {
        if (m_playingEntryId == entry.mpvId)
            headers = entry.item->httpHeaders();
    }
    const QPointer<MpvQueuePlayerEngine> guard(this);
    // The answer may come after the engine is gone, hence the guarded pointer. The hook has to be
    // continued on every answer, since mpv holds the file until then; without a target, or with
    // the same one, the address is left unchanged.
    m_client.engineResolveStream(url, headers, [guard, url, hookId](std::optional<QUrl> target) {
        if (!guard || !guard->m_mpv)
            return;
        if (target && *target != url) {
            const QByteArray address = target->toString(QUrl::FullyEncoded).toUtf8();
            mpv_set_property_string(guard->m_mpv, "stream-open-filename", address.constData());
        }
        mpv_hook_continue(guard->m_mpv, hookId);
    });
}

void MpvQueuePlayerEngine::handleLogMessage(const mpv_event &event)
{
    const auto *message = static_cast<const mpv_event_log_message *>(event.data);
    // mpv's lines may quote what it opened: the queue player redacts them.
    const QString line = QStringLiteral("mpv %1: %2")
                             .arg(QString::fromUtf8(message->prefix), QString::fromUtf8(message->text).trimmed());
    // Levels shift down by one: fatal becomes critical, error becomes a warning, and the rest,
    // mpv's warnings included, is information.
    switch (message->log_level) {
    case MPV_LOG_LEVEL_FATAL:
        m_client.engineLibraryLog(QtCriticalMsg, line);
        break;
    case MPV_LOG_LEVEL_ERROR:
        m_client.engineLibraryLog(QtWarningMsg, line);
        break;
    default:
        m_client.engineLibraryLog(QtInfoMsg, line);
        break;
    }
}

void MpvQueuePlayerEngine::handleStartFile(qint64 entryId)
{
    // Position and restart flag describe one file, so they are reset together with the id.
    m_playingEntryId = entryId;
    m_restarted = false;
    m_position = 0;
    // Entries before this one were skipped by mpv without a word to us: drop them.
    const auto it = std::find_if(m_queue.begin(), m_queue.end(), [&](const Entry &e) { return e.mpvId == entryId; });
    // Example: with the entries 4, 5 and 6 queued, a start of 6 drops 4 and 5, and the client gets
    // no engineItemEnded for them. An id that is not in the queue leaves it untouched.
    if (it != m_queue.end() && it != m_queue.begin())
        m_queue.erase(m_queue.begin(), it);
}

void MpvQueuePlayerEngine::handleEndFile(qint64 entryId, int reason, int error)
{
    // Read before the reset below. A file that ends after playing to 183.4 s reports 183.4; one
    // that failed before its first restart reports 0.
    const double playedTo = m_playingEntryId == entryId && m_restarted ? m_position : 0.0;
    if (m_playingEntryId == entryId) {
        m_playingEntryId.reset();
        m_restarted = false;
        m_position = 0;
    }
    const auto it = std::find_if(m_queue.begin(), m_queue.end(), [&](const Entry &e) { return e.mpvId == entryId; });
    if (it == m_queue.end())
        return; // removed by us already: a stop, not an end
    // Copied out because the erase below destroys the entry that the iterator points to.
    const PlayerItemPtr item = it->item;
    // The ended entry and those before it go before the client hears of the end, so currentItem()
    // already gives the next item when engineItemEnded runs.
    m_queue.erase(m_queue.begin(), it + 1);
    setLoaded(*item, false);
    setPausedForCache(*item, false);
    // The seek was meant for the item that has just ended; kept, it would be applied to the next
    // one.
    if (m_seek)
        finishSeek(false);

    if (reason == MPV_END_FILE_REASON_ERROR) {
        m_client.engineLog(QtWarningMsg, QStringLiteral("Could not play %1: %2")
                                             .arg(m_client.printableUrl(item->url()),
                                                  errorText(error)));
        m_client.engineItemEnded(true, playedTo);
        return;
    }
    // Other reasons, such as a stop, remove the entry without telling the client of an end.
    if (reason == MPV_END_FILE_REASON_EOF)
        m_client.engineItemEnded(false, playedTo);
}

void MpvQueuePlayerEngine::handleFileLoaded()
{
    Entry *entry = currentEntry();
    if (!entry || m_playingEntryId != entry->mpvId)
        return;
    setLoaded(*entry->item, true);
    // Read directly because a duration change reported before the item was marked loaded has been
    // ignored by handleEvent. The value is NaN when mpv does not know it yet.
    setDuration(*entry->item, readDoubleProperty("duration"));
    // A seek waiting for the file goes out once playback has started in it (handlePlaybackRestart):
    // sent before, mpv may still report the start of the file as a restart after the seek's
    // command was taken, and that restart would pass for the seek's own.
}

void MpvQueuePlayerEngine::handlePlaybackRestart()
{
    const Entry *entry = currentEntry();
    if (!entry || m_playingEntryId != entry->mpvId)
        return;
    // mpv reports a restart both when a file begins to play and after a seek; this keeps the two
    // apart.
    const bool first = !m_restarted;
    m_restarted = true;
    if (m_seek && m_seek->accepted) {
        // An exact seek lands on its target; the time mpv gives at this moment can still lag
        // behind it (by up to 0.2 s when the output was paused), and nothing corrects it while
        // paused.
        m_position = m_seek->target;
        // Example: seek(30) during loading is held; the first restart sends it, the command reply
        // marks it accepted, and the next restart ends here with the position 30 and a completion
        // of true.
        finishSeek(true);
    } else if (const double position = readDoubleProperty("time-pos"); std::isfinite(position)) {
        // A position that cannot be read is NaN and leaves m_position as it was.
        m_position = std::max(position, 0.0);
    }
    // A seek finished above has cleared m_seek, so this sends just one that was still waiting for
    // the file to start.
    if (first && m_seek && !m_seek->issued)
        issuePendingSeek();
    m_client.engineTimeChanged(true);
}

void MpvQueuePlayerEngine::handleCommandReply(quint64 serial, int error)
{
    // The reply may belong to a seek that has since been replaced or dropped. If seek 5 gave way
    // to seek 6, the reply to 5 must not mark 6 as accepted.
    if (!m_seek || m_seek->serial != serial)
        return;
    if (error < 0) {
        m_client.engineLog(QtWarningMsg, QStringLiteral("Seek failed: %1").arg(errorText(error)));
        finishSeek(false);
        return;
    }
    m_seek->accepted = true;
}

PlayerItemPtr MpvQueuePlayerEngine::currentItem() const
{
    const Entry *entry = currentEntry();
    return entry ? entry->item : nullptr;
}

QList<PlayerItemPtr> MpvQueuePlayerEngine::items() const
{
    QList<PlayerItemPtr> out;
    out.reserve(qsizetype(m_queue.size()));
    for (const Entry &entry : m_queue)
        out.append(entry.item);
    return out;
}

double MpvQueuePlayerEngine::currentTime() const
{
    const Entry *entry = currentEntry();
    // An empty queue gives NaN, which sets "no item" apart from an item at its start.
    if (!entry)
        return std::numeric_limits<double>::quiet_NaN();
    // While a seek is pending its target is the answer, so the time does not jump back to the old
    // position before mpv gets there.
    if (m_seek)
        return m_seek->target;
    if (!m_restarted || m_playingEntryId != entry->mpvId)
        return 0;
    return m_position;
}

MpvQueuePlayerEngine::Entry *MpvQueuePlayerEngine::currentEntry() { return m_queue.empty() ? nullptr : &m_queue.front(); }

const MpvQueuePlayerEngine::Entry *MpvQueuePlayerEngine::currentEntry() const { return m_queue.empty() ? nullptr : &m_queue.front(); }

void MpvQueuePlayerEngine::appendItem(const PlayerItemPtr &item)
{
    if (!item || !m_mpv)
        return;
    // The same item object is queued once at most; a second append is ignored without a log line.
    if (std::any_of(m_queue.begin(), m_queue.end(), [&](const Entry &e) { return e.item == item; }))
        return;
    const auto target = mpvTarget(item->url());
    if (!target) {
        m_client.engineLog(QtWarningMsg, QStringLiteral("Refusing to play %1").arg(m_client.printableUrl(item->url())));
        return;
    }
    std::optional<QByteArray> options;
    if (!item->httpHeaders().isEmpty()) {
        options = headerOption(item->httpHeaders());
        if (!options) {
            m_client.engineLog(QtWarningMsg, QStringLiteral("Refusing to play %1: malformed header")
                                                 .arg(m_client.printableUrl(item->url())));
            return;
        }
    }
    // A fresh queue replaces what mpv still holds (entries that have played out).
    const char *mode = m_queue.empty() ? "replace" : "append";
    const char *args[] = {"loadfile", target->constData(), mode, options ? options->constData() : nullptr, nullptr};
    mpv_node result;
    // The call waits for mpv's answer, but the start event is handled later from the event loop,
    // when the entry is already in m_queue.
    if (const int error = mpv_command_ret(m_mpv, args, &result); error < 0) {
        m_client.engineLog(QtWarningMsg, QStringLiteral("Could not queue %1: %2")
                                             .arg(m_client.printableUrl(item->url()),
                                                  errorText(error)));
        return;
    }
    // Stays -1 when the answer holds no integer playlist_entry_id. Such an entry could not be
    // matched to its events, so it is not queued.
    qint64 entryId = -1;
    if (result.format == MPV_FORMAT_NODE_MAP) {
        for (int i = 0; i < result.u.list->num; ++i) {
            if (qstrcmp(result.u.list->keys[i], "playlist_entry_id") == 0 && result.u.list->values[i].format == MPV_FORMAT_INT64)
                entryId = result.u.list->values[i].u.int64;
        }
    }
    mpv_free_node_contents(&result);
    if (entryId < 0) {
        m_client.engineLog(QtWarningMsg, QStringLiteral("Could not queue %1: no playlist entry")
                                             .arg(m_client.printableUrl(item->url())));
        return;
    }
    // The item may have been played before, so marks left from that time are cleared.
    setLoaded(*item, false);
    setPausedForCache(*item, false);
    m_queue.push_back(Entry{entryId, item});
}

void MpvQueuePlayerEngine::removeAllItems()
{
    for (Entry &entry : m_queue) {
        setLoaded(*entry.item, false);
        setPausedForCache(*entry.item, false);
    }
    // Emptied before the stop command, so that the end event finds no entry in handleEndFile and
    // no end is reported. m_playingEntryId is kept until that event, as mpv is still on the old
    // file.
    m_queue.clear();
    m_restarted = false;
    m_position = 0;
    if (m_seek)
        finishSeek(false);
    if (m_mpv) {
        // Stops the current file and clears mpv's playlist; its end comes as a stop.
        const char *args[] = {"stop", nullptr};
        mpv_command(m_mpv, args);
    }
}

void MpvQueuePlayerEngine::seek(double seconds, std::function<void(bool)> completion)
{
    // One seek is pending at a time; the replaced one completes with false.
    if (m_seek)
        finishSeek(false);
    if (!currentEntry() || !std::isfinite(seconds)) {
        // Even an immediate refusal is delivered through the event loop, so the completion does
        // not run inside the caller's seek().
        if (completion)
            QMetaObject::invokeMethod(this, [completion] { completion(false); }, Qt::QueuedConnection);
        return;
    }
    m_seek = PendingSeek{std::max(seconds, 0.0), std::move(completion), m_nextSerial++, false, false};
    const Entry *entry = currentEntry();
    // If the file is not that far yet, the seek waits in m_seek and handlePlaybackRestart sends
    // it.
    if (isLoaded(*entry->item) && m_playingEntryId == entry->mpvId && m_restarted)
        issuePendingSeek();
}

void MpvQueuePlayerEngine::issuePendingSeek()
{
    // Three decimals with a point: 12.3456 is sent as 12.346.
    const QByteArray target = QByteArray::number(m_seek->target, 'f', 3);
    const char *args[] = {"seek", target.constData(), "absolute+exact", nullptr};
    m_seek->issued = true;
    // The serial travels as the reply's user data and comes back in handleCommandReply.
    if (const int error = mpv_command_async(m_mpv, m_seek->serial, args); error < 0) {
        m_client.engineLog(QtWarningMsg, QStringLiteral("Seek failed: %1").arg(errorText(error)));
        finishSeek(false);
    }
}

void MpvQueuePlayerEngine::finishSeek(bool finished)
{
    // Needs a pending seek. The completion is moved out before reset() destroys it, and m_seek is
    // empty by the time it runs, so it may start a new seek.
    auto completion = std::move(m_seek->completion);
    m_seek.reset();
    if (completion)
        QMetaObject::invokeMethod(this, [completion = std::move(completion), finished] { completion(finished); },
                                  Qt::QueuedConnection);
}

void MpvQueuePlayerEngine::setRate(float rate)
{
    if (!m_mpv)
        return;
    // A rate of 0 or below just pauses and leaves the speed as it was. The speed is set before
    // unpausing, so playback resumes at the new rate.
    if (rate > 0) {
        double speed = std::clamp(double(rate), 0.01, 100.0);
        mpv_set_property(m_mpv, "speed", MPV_FORMAT_DOUBLE, &speed);
    }
    int paused = rate > 0 ? 0 : 1;
    mpv_set_property(m_mpv, "pause", MPV_FORMAT_FLAG, &paused);
}

double MpvQueuePlayerEngine::readDoubleProperty(const char *name) const
{
    double value = std::numeric_limits<double>::quiet_NaN();
    if (!m_mpv || mpv_get_property(m_mpv, name, MPV_FORMAT_DOUBLE, &value) < 0)
        return std::numeric_limits<double>::quiet_NaN();
    return value;
}

std::optional<QString> MpvQueuePlayerEngine::property(const char *name) const
{
    if (!m_mpv)
        return std::nullopt;
    char *value = mpv_get_property_string(m_mpv, name);
    if (!value)
        return std::nullopt;
    QString out = QString::fromUtf8(value);
    // The string belongs to mpv's allocator; it is freed here after the copy.
    mpv_free(value);
    return out;
}

std::unique_ptr<QueuePlayerEngine> MpvQueuePlayerEngineFactory::createEngine(const QueuePlayerEngine::Options &options,
                                                                           QueuePlayerEngine::Client &client)
{
    // The result is non-null even when mpv failed to start; isValid() tells.
    return std::make_unique<MpvQueuePlayerEngine>(options, client);
}

} // namespace Platform
