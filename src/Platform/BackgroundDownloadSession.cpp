/*
 * Downloads files over HTTP on a thread of its own and keeps unfinished tasks in a JSON state
 * file, so that transfers go on after a restart. downloadTask() records a suspended task, its
 * resume() queues it to the worker, and pump() starts transfers up to the connection limit. Data
 * flows from the reply through checkHeaders() and copyAvailable() into a temporary file named by
 * the task's identifier. onFinished() then chooses success, retry or failure, and finishTask()
 * tells the delegate and drops the task. Both threads share the task table under one mutex, which
 * is released before the delegate is called.
 */
#include "Platform/BackgroundDownloadSession.h"

#include "Platform/AppInfo.h"
#include "Platform/Log.h"
#include "Platform/Redaction.h"
#include "Platform/ReplyChecks.h"
#include "Platform/SafeRedirects.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

#include <deque>
#include <map>

namespace Platform {

namespace {

constexpr auto tokenItemName = "token";
// One read of a reply's data, and the most a reply buffers ahead of the file.
constexpr qint64 copyBufferSize = 256 * 1024;
constexpr qint64 replyBufferSize = 1024 * 1024;

QString stateName(BackgroundDownloadTask::State state)
{
    return state == BackgroundDownloadTask::State::Suspended ? QStringLiteral("suspended")
                                                             : QStringLiteral("running");
}

// The URL without the value of its "token" query item, for the state file; `hadToken` tells
// whether it had one.
QString storableUrl(const QUrl &url, bool &hadToken)
{
    QUrl copy = url;
    // A user name and password are taken out as well, so they do not reach the state file either.
    copy.setUserInfo(QString());
    QUrlQuery query(copy);
    hadToken = query.hasQueryItem(QLatin1String(tokenItemName));
    if (hadToken) {
        query.removeAllQueryItems(QLatin1String(tokenItemName));
        copy.setQuery(query);
        // A null string, unlike an empty one, removes the "?" too: "/f?token=x" is stored as "/f",
        // and "/f?a=1&token=x" as "/f?a=1".
        if (query.isEmpty())
            copy.setQuery(QString());
    }
    return copy.toString(QUrl::FullyEncoded);
}

// "bytes <first>-<last>/<total>"; none for any other form (also "*" as total).
struct ContentRange {
    qint64 first = 0;
    qint64 last = 0;
    qint64 total = 0;
};

std::optional<ContentRange> parseContentRange(const QByteArray &header)
{
    QByteArray value = header.trimmed();
    if (!value.startsWith("bytes "))
        return std::nullopt;
    value = value.mid(6).trimmed();
    const qsizetype dash = value.indexOf('-');
    const qsizetype slash = value.indexOf('/');
    // For "bytes 100-199/200" the value is now "100-199/200", with the dash at 3 and the slash at
    // 7, which yields 100, 199 and 200. The test turns away a missing dash, an empty first number
    // and an empty last one.
    if (dash <= 0 || slash <= dash + 1)
        return std::nullopt;
    bool ok1 = false, ok2 = false, ok3 = false;
    ContentRange range{value.left(dash).toLongLong(&ok1), value.mid(dash + 1, slash - dash - 1).toLongLong(&ok2),
                       value.mid(slash + 1).toLongLong(&ok3)};
    // Bytes are counted from 0, so the total must be greater than the last position: "0-99/100"
    // passes, "0-100/100" does not.
    if (!ok1 || !ok2 || !ok3 || range.first < 0 || range.last < range.first || range.total <= range.last)
        return std::nullopt;
    return range;
}

// A Qt error string can quote the request's URL, token included. Errors are built here so that
// their text goes through the redaction before it reaches the log or the delegate.
DownloadError makeError(DownloadError::Kind kind, QString description, int httpStatus = 0)
{
    return DownloadError{kind, httpStatus, redactUrlsInText(description)};
}

} // namespace

// What the session and its tasks share: the task table and the state file. Guarded by `mutex`.
struct DownloadSessionState {
    struct Entry {
        QUrl url;
        std::chrono::milliseconds timeout{BackgroundDownloadSession::defaultTimeout};
        BackgroundDownloadTask::State state = BackgroundDownloadTask::State::Suspended;
        // Validators of the body being written, for If-Range.
        QByteArray etag;
        QByteArray lastModified;
        // The table owns the task object, so the delegate can be given one even when the caller
        // kept none. The task points back through a weak pointer, so the two do not keep each
        // other alive.
        std::shared_ptr<BackgroundDownloadTask> handle;
    };

    BackgroundDownloadSession::Configuration configuration;
    BackgroundDownloadDelegate *delegate = nullptr;
    BackgroundDownloadSession *session = nullptr;
    QString folder;
    QString temporaryFolder;
    QString statePath;

    mutable QMutex mutex;
    // Counts from 1, since load() skips an entry whose identifier is 0.
    quint64 nextIdentifier = 1;
    // Ordered by identifier, so tasks left from the last run are queued again in the order they
    // were made.
    std::map<quint64, Entry> tasks;
    QPointer<DownloadWorker> worker;
    // Set under the mutex when destruction begins; from then on resume() changes nothing and
    // queues nothing.
    bool closed = false;

    void persistLocked() const;
    void load();
    void resume(quint64 identifier);
};

// The session's own thread: owns the network access manager and the running transfers, and
// calls the delegate.
class DownloadWorker : public QObject {
public:
    explicit DownloadWorker(std::shared_ptr<DownloadSessionState> state)
        : m_state(std::move(state)), m_buffer(std::make_unique<char[]>(copyBufferSize))
    {
    }

    // Queues a resumed task. `continuePartial`: a partial file from an earlier run may be
    // continued.
    void enqueue(quint64 identifier, bool continuePartial);
    // Ends a task that cannot run, telling the delegate.
    void failWithoutTransfer(quint64 identifier, const DownloadError &error);
    // Stops everything silently; partial files stay for the next run.
    void shutdown();

private:
    // One attempt at a task. A retry makes a new Transfer with a higher retry count, while a
    // restart without a range reuses this one. Signal handlers hold a reference to it, so its
    // address must stay the same until it is destroyed.
    struct Transfer {
        quint64 identifier = 0;
        QUrl url;
        std::chrono::milliseconds timeout{0};
        QString path;
        QFile file;
        QPointer<QNetworkReply> reply;
        std::shared_ptr<const bool> refusedRedirect; // of the current reply
        std::shared_ptr<const bool> untrustedCertificate;
        QTimer idleTimer;
        qint64 offset = 0; // where the current answer's body starts in the file
        bool continuePartial = false;
        bool rangeAllowed = true;
        bool rangeRequested = false;
        bool headersChecked = false;
        bool timedOut = false;
        // Set when the transfer is over but the object still waits for its destruction;
        // copyAvailable() and onFinished() return at once on it.
        bool ended = false;
        int retries = 0;
        // The size of the whole file, a continued part included, not of the current answer's body.
        // Empty when the server does not tell it.
        std::optional<qint64> expectedSize;
    };
    enum class HeaderVerdict { Accept, Redirect, Restarted, Failed };

    void pump();
    void start(quint64 identifier, bool continuePartial, int retries);
    void sendRequest(Transfer &transfer);
    HeaderVerdict checkHeaders(Transfer &transfer);
    void restartWithoutRange(Transfer &transfer);
    void copyAvailable(Transfer &transfer);
    void onFinished(Transfer &transfer);
    void dropReply(Transfer &transfer);
    void fail(Transfer &transfer, const DownloadError &error);
    void retryOrFail(Transfer &transfer, const DownloadError &error);
    void succeed(Transfer &transfer);
    void finishTask(quint64 identifier, const std::optional<DownloadError> &error);
    // Takes the transfer out of the running ones; it is destroyed from the event loop, since the
    // call may come from one of its own signals.
    void retire(quint64 identifier);
    void rememberValidators(const Transfer &transfer, const QNetworkReply &reply);

    std::shared_ptr<DownloadSessionState> m_state;
    QNetworkAccessManager *m_network = nullptr;
    // Identifiers waiting for a free connection, each with the continuePartial flag that start()
    // will get.
    std::deque<std::pair<quint64, bool>> m_queue;
    std::map<quint64, std::unique_ptr<Transfer>> m_running;
    int m_reserved = 0; // transfers waiting for a retry still count against the limit
    // One buffer serves the transfers in turn: they share the worker's thread, and a block is
    // written out before the next is read.
    std::unique_ptr<char[]> m_buffer;
    bool m_shutDown = false;
};

// --- state ---------------------------------------------------------------------------------------

void DownloadSessionState::persistLocked() const
{
    // Builds the whole file anew from the table. The caller holds the mutex, so the table cannot
    // change halfway and two writers cannot overlap.
    QJsonArray list;
    for (const auto &[identifier, entry] : tasks) {
        bool hadToken = false;
        // The identifier is written as text because a JSON value has no unsigned 64-bit form;
        // load() reads it back with toULongLong().
        QJsonObject object{{QStringLiteral("identifier"), QString::number(identifier)},
                           {QStringLiteral("url"), storableUrl(entry.url, hadToken)},
                           {QStringLiteral("timeoutMs"), qint64(entry.timeout.count())},
                           {QStringLiteral("state"), stateName(entry.state)}};
        // Only the fact that there was a token is stored. load() puts an empty item back in its
        // place, and the session's constructor fills it from the token provider.
        if (hadToken)
            object.insert(QStringLiteral("tokenItem"), true);
        if (!entry.etag.isEmpty())
            object.insert(QStringLiteral("etag"), QString::fromLatin1(entry.etag));
        if (!entry.lastModified.isEmpty())
            object.insert(QStringLiteral("lastModified"), QString::fromLatin1(entry.lastModified));
        list.append(object);
    }
    const QJsonObject root{{QStringLiteral("nextIdentifier"), QString::number(nextIdentifier)},
                           {QStringLiteral("tasks"), list}};
    QDir().mkpath(folder);
    // QSaveFile replaces the old file at commit(), so a crash halfway leaves the previous state
    // whole. A failure is logged and the session goes on with the table in memory.
    QSaveFile file(statePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(root).toJson(QJsonDocument::Compact)) < 0
        || !file.commit())
        qCCritical(Log::download, "Could not write the download session state: %s", qPrintable(file.errorString()));
}

void DownloadSessionState::load()
{
    QFile file(statePath);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        qCCritical(Log::download, "Could not read the download session state: %s", qPrintable(file.errorString()));
        return;
    }
    // Text that cannot be parsed gives an empty object: the counter then starts at 1 and no task
    // is restored.
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    nextIdentifier = std::max<quint64>(1, root.value(QStringLiteral("nextIdentifier")).toString().toULongLong());
    const QJsonArray list = root.value(QStringLiteral("tasks")).toArray();
    for (const QJsonValue &value : list) {
        const QJsonObject object = value.toObject();
        bool ok = false;
        const quint64 identifier = object.value(QStringLiteral("identifier")).toString().toULongLong(&ok);
        if (!ok || identifier == 0)
            continue;
        // Keeps the counter above the identifiers read: with a stored counter of 5 and a task 9,
        // the next new task gets 10. A reused number would share its temporary file with the older
        // task.
        nextIdentifier = std::max(nextIdentifier, identifier + 1);
        Entry entry;
        entry.url = QUrl(object.value(QStringLiteral("url")).toString(), QUrl::StrictMode);
        entry.timeout = std::chrono::milliseconds(
            object.value(QStringLiteral("timeoutMs")).toInteger(BackgroundDownloadSession::defaultTimeout.count()));
        // "running" marks a transfer that the last run did not finish and that is to be taken up
        // again. Other text, or none, counts as suspended.
        entry.state = object.value(QStringLiteral("state")).toString() == QLatin1String("running")
                          ? BackgroundDownloadTask::State::Running
                          : BackgroundDownloadTask::State::Suspended;
        entry.etag = object.value(QStringLiteral("etag")).toString().toLatin1();
        entry.lastModified = object.value(QStringLiteral("lastModified")).toString().toLatin1();
        if (object.value(QStringLiteral("tokenItem")).toBool()) {
            // Filled in when the task is taken up; marked by an item without a value until then.
            QUrlQuery query(entry.url);
            query.addQueryItem(QLatin1String(tokenItemName), QString());
            entry.url.setQuery(query);
        }
        // emplace keeps the first entry when an identifier occurs twice.
        tasks.emplace(identifier, std::move(entry));
    }
}

// Takes a task from suspended to running once; a second call finds another state and does nothing.
// The new state is saved before the transfer is queued, so a crash in between still leaves the
// task marked to be taken up.
void DownloadSessionState::resume(quint64 identifier)
{
    QMutexLocker locker(&mutex);
    if (closed)
        return;
    const auto it = tasks.find(identifier);
    if (it == tasks.end() || it->second.state != BackgroundDownloadTask::State::Suspended)
        return;
    it->second.state = BackgroundDownloadTask::State::Running;
    persistLocked();
    if (worker) {
        // Carries the call over to the worker's thread, where the transfers live. The false flag
        // makes start() begin with an empty file, as a task resumed for the first time has nothing
        // to continue.
        QMetaObject::invokeMethod(worker, [worker = worker, identifier] {
            if (worker)
                worker->enqueue(identifier, false);
        }, Qt::QueuedConnection);
    }
}

// --- task ----------------------------------------------------------------------------------------

BackgroundDownloadTask::BackgroundDownloadTask(std::weak_ptr<DownloadSessionState> session, quint64 identifier,
                                               QUrl url)
    : m_session(std::move(session)), m_identifier(identifier), m_url(std::move(url))
{
}

// A finished task is one that has left the table, so success and failure both read as completed,
// as does a task whose session is gone.
BackgroundDownloadTask::State BackgroundDownloadTask::state() const
{
    const auto session = m_session.lock();
    if (!session)
        return State::Completed;
    QMutexLocker locker(&session->mutex);
    const auto it = session->tasks.find(m_identifier);
    return it == session->tasks.end() ? State::Completed : it->second.state;
}

void BackgroundDownloadTask::resume()
{
    if (const auto session = m_session.lock())
        session->resume(m_identifier);
}

// --- worker --------------------------------------------------------------------------------------

void DownloadWorker::enqueue(quint64 identifier, bool continuePartial)
{
    if (m_shutDown)
        return;
    m_queue.emplace_back(identifier, continuePartial);
    pump();
}

void DownloadWorker::pump()
{
    const int limit = std::max(1, m_state->configuration.maximumConnections);
    // With a limit of 4, three running transfers and one waiting for its retry, nothing new
    // starts. A configured limit below 1 counts as 1, since the queue would otherwise never move.
    while (!m_shutDown && !m_queue.empty() && int(m_running.size()) + m_reserved < limit) {
        const auto [identifier, continuePartial] = m_queue.front();
        // Taken off the queue before start(): a file that cannot be opened makes start() call
        // fail(), which calls pump() again, and that inner call must not meet the same entry.
        m_queue.pop_front();
        start(identifier, continuePartial, 0);
    }
}

void DownloadWorker::start(quint64 identifier, bool continuePartial, int retries)
{
    // Two transfers of one task would write to the same temporary file.
    if (m_running.contains(identifier))
        return;
    auto transfer = std::make_unique<Transfer>();
    transfer->identifier = identifier;
    transfer->continuePartial = continuePartial;
    transfer->retries = retries;
    {
        QMutexLocker locker(&m_state->mutex);
        const auto it = m_state->tasks.find(identifier);
        if (it == m_state->tasks.end())
            return;
        transfer->url = it->second.url;
        transfer->timeout = it->second.timeout;
        // Without a validator a partial file cannot be proven to belong to the same body.
        if (it->second.etag.isEmpty() && it->second.lastModified.isEmpty())
            transfer->continuePartial = false;
    }
    transfer->path = m_state->temporaryFolder + u'/' + QString::number(identifier);
    QDir().mkpath(m_state->temporaryFolder);
    transfer->file.setFileName(transfer->path);

    // The transfer enters the table before its file is opened, so that fail() can retire it like
    // any other. The reference outlives the move because the map takes over the pointer, not the
    // object.
    Transfer &t = *transfer;
    m_running.emplace(identifier, std::move(transfer));
    // Unbuffered, so that a full disk shows in write() itself and not in a later flush, and the
    // file's size is that of the bytes written. copyAvailable() and onFinished() build on this.
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered
                                     | (t.continuePartial ? QIODevice::Append : QIODevice::Truncate);
    if (!t.file.open(mode)) {
        fail(t, makeError(DownloadError::Kind::File,
                          QStringLiteral("Could not open the temporary file: %1").arg(t.file.errorString())));
        return;
    }
    // A partial file of 1000 bytes gives offset 1000, which sendRequest() turns into
    // "bytes=1000-": positions count from 0, so byte 1000 is the first one missing.
    t.offset = t.continuePartial ? t.file.size() : 0;

    t.idleTimer.setSingleShot(true);
    t.idleTimer.setInterval(t.timeout);
    // The flag is set before abort(), because aborting leads to finished(), where onFinished()
    // reads it to tell a silent server from a broken connection. The timer is part of the
    // transfer, so the captured reference lives as long as the timer.
    QObject::connect(&t.idleTimer, &QTimer::timeout, this, [this, &t] {
        t.timedOut = true;
        if (t.reply)
            t.reply->abort();
    });
    sendRequest(t);
}

void DownloadWorker::sendRequest(Transfer &t)
{
    // Made on the first request and not in the constructor, which runs on the owner's thread: the
    // manager must belong to the worker's thread.
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(t.url);
    stopAtRedirects(request);
    request.setMaximumRedirectsAllowed(10);
    request.setTransferTimeout(0); // the idle timer below
    // Bodies are written as they come: no content coding, so Content-Length is the file's size.
    request.setRawHeader("Accept-Encoding", "identity");
    t.rangeRequested = false;
    if (t.rangeAllowed && t.offset > 0) {
        QMutexLocker locker(&m_state->mutex);
        const auto it = m_state->tasks.find(t.identifier);
        // The ETag goes first and the modification date stands in when there is none. With
        // If-Range the server sends the missing rest if the validator still matches and the whole
        // body if it does not, so that parts of two versions do not end up in one file.
        const QByteArray validator = it == m_state->tasks.end() ? QByteArray()
                                     : it->second.etag.isEmpty() ? it->second.lastModified
                                                                 : it->second.etag;
        if (!validator.isEmpty()) {
            request.setRawHeader("Range", "bytes=" + QByteArray::number(t.offset) + '-');
            request.setRawHeader("If-Range", validator);
            t.rangeRequested = true;
        }
    }
    // Without a range the body starts at byte 0, so what the file already holds must go before new
    // data is added.
    if (!t.rangeRequested && t.offset > 0) {
        t.file.resize(0);
        t.file.seek(0);
        t.offset = 0;
    }
    // The transfer may send a second request after restartWithoutRange(), so what was learnt from
    // the earlier answer is cleared.
    t.headersChecked = false;
    t.timedOut = false;
    t.expectedSize.reset();

    QNetworkReply *reply = m_network->get(request);
    reply->setReadBufferSize(replyBufferSize);
    t.reply = reply;
    t.refusedRedirect = followSafeRedirects(reply);
    t.untrustedCertificate = noteUntrustedCertificate(reply);
    // The captured reply is compared with the current one, so a signal from a reply that has been
    // replaced or dropped has no effect.
    QObject::connect(reply, &QIODevice::readyRead, this, [this, &t, reply] {
        if (t.reply == reply)
            copyAvailable(t);
    });
    QObject::connect(reply, &QNetworkReply::finished, this, [this, &t, reply] {
        if (t.reply == reply)
            onFinished(t);
    });
    // Started with the request, so the time to connect and to get the first answer counts as
    // silence too.
    t.idleTimer.start();
}

// Judges an answer by its status and headers before its first byte goes into the file. After
// Restarted or Failed the transfer has a new reply or none, so the caller must stop using the old
// one.
DownloadWorker::HeaderVerdict DownloadWorker::checkHeaders(Transfer &t)
{
    QNetworkReply &reply = *t.reply;
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && status < 400)
        return HeaderVerdict::Redirect;
    // The server has nothing at the offset asked for, for instance because the partial file is
    // already as long as the whole one. The download starts over from byte 0.
    if (status == 416 && t.rangeRequested) {
        restartWithoutRange(t);
        return HeaderVerdict::Restarted;
    }
    if (status < 200 || status >= 300) {
        const QString reason = reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        fail(t, makeError(DownloadError::Kind::HttpStatus,
                          QStringLiteral("The server answered %1 %2").arg(status).arg(reason).trimmed(), status));
        return HeaderVerdict::Failed;
    }
    if (status == 206) {
        const auto range = parseContentRange(reply.rawHeader("Content-Range"));
        const qint64 wanted = t.rangeRequested ? t.offset : 0;
        // With offset 1000 in a file of 5000 bytes, only "bytes 1000-4999/5000" fits: it starts at
        // the offset, and 4999 + 1 is the total. Another start would leave a gap or an overlap, an
        // earlier end a short file. When no range was asked for, a 206 is accepted only if it
        // covers the file from 0 to its end.
        if (!range || range->first != wanted || range->last + 1 != range->total) {
            if (!t.rangeRequested) {
                fail(t, makeError(DownloadError::Kind::HttpStatus,
                                  QStringLiteral("The server answered with a part of the file"), status));
                return HeaderVerdict::Failed;
            }
            restartWithoutRange(t);
            return HeaderVerdict::Restarted;
        }
        // The total is used because the Content-Length of a 206 counts the part that was sent, not
        // the file.
        t.expectedSize = range->total;
    } else {
        // A whole body (also the answer to an If-Range whose validator no longer matches).
        if (t.offset > 0) {
            t.file.resize(0);
            t.file.seek(0);
            t.offset = 0;
        }
        // Without a readable Content-Length no size is expected, and the end of the reply alone
        // marks the end of the file.
        bool ok = false;
        const qint64 length = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        if (ok && length >= 0)
            t.expectedSize = length;
    }
    t.headersChecked = true;
    // Runs before the first body byte is written, so a partial file found at the next start has
    // the validators of its own body beside it.
    rememberValidators(t, reply);
    return HeaderVerdict::Accept;
}

void DownloadWorker::rememberValidators(const Transfer &t, const QNetworkReply &reply)
{
    QByteArray etag = reply.rawHeader("ETag");
    // A weak validator may not be used with If-Range.
    if (etag.startsWith("W/"))
        etag.clear();
    const QByteArray lastModified = reply.rawHeader("Last-Modified");
    QMutexLocker locker(&m_state->mutex);
    const auto it = m_state->tasks.find(t.identifier);
    // Unchanged validators do not cause another write of the state file.
    if (it == m_state->tasks.end() || (it->second.etag == etag && it->second.lastModified == lastModified))
        return;
    it->second.etag = etag;
    it->second.lastModified = lastModified;
    m_state->persistLocked();
}

void DownloadWorker::restartWithoutRange(Transfer &t)
{
    // The old reply is let go first, so that none of its signals can touch the emptied file. The
    // range then stays forbidden for this transfer, which limits it to one such restart; a later
    // retry is a new transfer and may ask for a range again.
    dropReply(t);
    t.rangeAllowed = false;
    t.file.resize(0);
    t.file.seek(0);
    t.offset = 0;
    sendRequest(t);
}

void DownloadWorker::copyAvailable(Transfer &t)
{
    QNetworkReply *reply = t.reply;
    if (!reply || t.ended)
        return;
    // Arriving data starts the wait anew, so the timeout limits the pauses and not the length of
    // the whole download.
    t.idleTimer.start();
    if (!t.headersChecked) {
        switch (checkHeaders(t)) {
        case HeaderVerdict::Accept:
            break;
        case HeaderVerdict::Redirect:
            // The body of a redirect must not get into the file. headersChecked stays false, so
            // the next data on this reply is judged afresh.
            reply->skip(reply->bytesAvailable());
            return;
        case HeaderVerdict::Restarted:
        case HeaderVerdict::Failed:
            return;
        }
    }
    char *buffer = m_buffer.get();
    for (;;) {
        const qint64 got = reply->read(buffer, copyBufferSize);
        // 0 means no more data for now and -1 an end or an error; onFinished() tells these apart
        // later.
        if (got <= 0)
            break;
        if (t.file.write(buffer, got) != got) {
            // The file layer reports a full disk (ENOSPC) as a resource error.
            const bool full = t.file.error() == QFileDevice::ResourceError;
            fail(t, makeError(full ? DownloadError::Kind::DiskFull : DownloadError::Kind::File,
                              QStringLiteral("Could not write the temporary file: %1").arg(t.file.errorString())));
            return;
        }
    }
}

void DownloadWorker::onFinished(Transfer &t)
{
    QNetworkReply *reply = t.reply;
    if (!reply || t.ended)
        return;
    t.idleTimer.stop();
    const QNetworkReply::NetworkError error = reply->error();
    // The special causes are tested first. They can leave a general error on the reply too, and
    // would then be taken for a broken connection and retried, although another try is meant for
    // interrupted transfers alone.
    if (t.timedOut) {
        fail(t, makeError(DownloadError::Kind::TimedOut,
                          QStringLiteral("No data arrived for %1 seconds").arg(double(t.timeout.count()) / 1000.0)));
        return;
    }
    if (*t.untrustedCertificate) {
        fail(t, makeError(DownloadError::Kind::UntrustedCertificate,
                          QStringLiteral("The server's certificate is not trusted: %1").arg(reply->errorString())));
        return;
    }
    if (*t.refusedRedirect || error == QNetworkReply::TooManyRedirectsError) {
        fail(t, makeError(DownloadError::Kind::RedirectRefused,
                          error == QNetworkReply::TooManyRedirectsError
                              ? QStringLiteral("The server redirected too many times")
                              : QStringLiteral("The server redirected to another origin")));
        return;
    }
    // Whatever arrived with the end of the answer (also the status of an empty body).
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        copyAvailable(t);
        // The call above may have failed the transfer or sent a new request; in both cases this
        // reply has nothing more to decide.
        if (t.ended || t.reply != reply)
            return;
        // The headers are still unchecked after the copying when the last answer was a redirect,
        // since the other outcomes have returned or set the flag.
        if (!t.headersChecked) {
            fail(t, makeError(DownloadError::Kind::RedirectRefused, QStringLiteral("The server redirected without a target")));
            return;
        }
    }
    // From here on the answer was a 2xx one, or none arrived at all.
    const qint64 size = t.file.size();
    if (error != QNetworkReply::NoError) {
        retryOrFail(t, makeError(DownloadError::Kind::Transport,
                                 QStringLiteral("The transfer was interrupted: %1").arg(reply->errorString())));
        return;
    }
    // Catches an answer that ended early without an error on the reply: 4000 bytes of an expected
    // 5000 lead to a retry. The size is that of the whole file, a continued part included.
    if (t.expectedSize && size != *t.expectedSize) {
        retryOrFail(t, makeError(DownloadError::Kind::Transport,
                                 QStringLiteral("The connection closed after %1 of %2 bytes").arg(size).arg(*t.expectedSize)));
        return;
    }
    succeed(t);
}

void DownloadWorker::dropReply(Transfer &t)
{
    t.idleTimer.stop();
    if (QNetworkReply *reply = t.reply) {
        t.reply = nullptr;
        // Deleting a reply that is still running aborts it; aborting it here could be inside
        // one of its own signals.
        QObject::disconnect(reply, nullptr, this, nullptr);
        reply->deleteLater();
    }
}

void DownloadWorker::retryOrFail(Transfer &t, const DownloadError &error)
{
    // With maximumRetries at 3 a task gets its first attempt and three more, with counts 0 to 3;
    // the failure of the last is reported to the delegate.
    if (t.retries >= m_state->configuration.maximumRetries) {
        fail(t, error);
        return;
    }
    qCInfo(Log::download, "Transfer %llu interrupted, taking it up again: %s", t.identifier, qPrintable(error.description));
    const quint64 identifier = t.identifier;
    const int retries = t.retries + 1;
    dropReply(t);
    // Closed but not removed: the next attempt opens the same path again and continues the file if
    // a validator for it is known.
    t.file.close();
    retire(identifier);
    ++m_reserved;
    QTimer::singleShot(m_state->configuration.retryDelay, this, [this, identifier, retries] {
        --m_reserved;
        if (!m_shutDown)
            start(identifier, true, retries);
    });
}

void DownloadWorker::fail(Transfer &t, const DownloadError &error)
{
    const quint64 identifier = t.identifier;
    // Set first, so that callers further up the stack see that the transfer is over. They may
    // still use the reference, because retire() puts off the destruction. Removing the file and
    // telling the delegate come before pump(), which hands the freed connection to the next task.
    t.ended = true;
    dropReply(t);
    t.file.close();
    QFile::remove(t.path);
    retire(identifier);
    finishTask(identifier, error);
    pump();
}

void DownloadWorker::succeed(Transfer &t)
{
    const quint64 identifier = t.identifier;
    const QString path = t.path;
    t.ended = true;
    dropReply(t);
    t.file.close();
    retire(identifier);

    std::shared_ptr<BackgroundDownloadTask> handle;
    {
        QMutexLocker locker(&m_state->mutex);
        if (const auto it = m_state->tasks.find(identifier); it != m_state->tasks.end())
            handle = it->second.handle;
    }
    // The file exists only for the length of this call, so the delegate has to move or copy it
    // before returning. The task is still in the table at this point, so a crash during the
    // delivery leaves it to be taken up by the next run.
    if (handle)
        m_state->delegate->didFinishDownloading(*m_state->session, *handle, path);
    QFile::remove(path);
    finishTask(identifier, std::nullopt);
    pump();
}

void DownloadWorker::retire(quint64 identifier)
{
    auto node = m_running.extract(identifier);
    if (node.empty())
        return;
    // The empty lambda does nothing but own the transfer. Once the queued call has been delivered
    // and released, the file and the timer go with it, after the callers have finished with their
    // reference.
    std::shared_ptr<Transfer> transfer(std::move(node.mapped()));
    QMetaObject::invokeMethod(this, [transfer] {}, Qt::QueuedConnection);
}

void DownloadWorker::failWithoutTransfer(quint64 identifier, const DownloadError &error)
{
    // This task has no Transfer in this run, but a partial file from an earlier one may exist, and
    // nothing will continue it.
    QFile::remove(m_state->temporaryFolder + u'/' + QString::number(identifier));
    finishTask(identifier, error);
}

void DownloadWorker::finishTask(quint64 identifier, const std::optional<DownloadError> &error)
{
    std::shared_ptr<BackgroundDownloadTask> handle;
    {
        QMutexLocker locker(&m_state->mutex);
        const auto it = m_state->tasks.find(identifier);
        if (it == m_state->tasks.end())
            return;
        handle = it->second.handle;
    }
    // Called without the mutex, because a delegate that asks the session for its pending tasks
    // would otherwise lock it twice and hang. The entry is erased afterwards, so the task still
    // counts as pending during the call and stays in the state file until the delegate has heard
    // of its end.
    m_state->delegate->didComplete(*m_state->session, *handle, error);
    QMutexLocker locker(&m_state->mutex);
    m_state->tasks.erase(identifier);
    m_state->persistLocked();
}

void DownloadWorker::shutdown()
{
    // Runs on the worker's thread, to which the timers and the network manager belong. No entry is
    // erased and the delegate is not told, so tasks marked as running are taken up at the next
    // start.
    m_shutDown = true;
    m_queue.clear();
    for (auto &[identifier, transfer] : m_running) {
        transfer->ended = true;
        dropReply(*transfer);
        transfer->file.close();
    }
    m_running.clear();
    // Replies are children of the manager, so those still waiting for deleteLater() go with it.
    delete m_network;
    m_network = nullptr;
}

// --- session -------------------------------------------------------------------------------------

QString BackgroundDownloadSession::defaultIdentifier()
{
    return AppInfo::identifier() + QLatin1String(".background");
}

BackgroundDownloadSession::BackgroundDownloadSession(Configuration configuration,
                                                     BackgroundDownloadDelegate *delegate, QObject *parent)
    : QObject(parent), m_state(std::make_shared<DownloadSessionState>())
{
    Q_ASSERT(delegate);
    if (configuration.identifier.isEmpty())
        configuration.identifier = defaultIdentifier();
    if (configuration.folder.isEmpty())
        configuration.folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u'/'
                               + configuration.identifier;
    m_state->folder = QDir::cleanPath(configuration.folder);
    m_state->temporaryFolder = m_state->folder + QLatin1String("/tmp");
    m_state->statePath = m_state->folder + QLatin1String("/state.json");
    m_state->configuration = std::move(configuration);
    m_state->delegate = delegate;
    m_state->session = this;
    // No lock is needed here or in the loop below, as the worker's thread does not run yet.
    m_state->load();
    for (auto &[identifier, entry] : m_state->tasks)
        entry.handle = std::make_shared<BackgroundDownloadTask>(m_state, identifier, entry.url);
    // Temporary files of tasks that no longer exist (left by a crash in the middle of a delivery).
    const QStringList leftFiles = QDir(m_state->temporaryFolder).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : leftFiles) {
        bool ok = false;
        const quint64 identifier = name.toULongLong(&ok);
        // Temporary files are named by identifier, so a name that is not a number belongs to no
        // task either.
        if (!ok || !m_state->tasks.contains(identifier))
            QFile::remove(m_state->temporaryFolder + u'/' + name);
    }

    m_thread = new QThread;
    m_thread->setObjectName(m_state->configuration.identifier);
    m_worker = new DownloadWorker(m_state);
    // Moved before the thread starts, so that queued calls and what the worker creates in them
    // belong to that thread.
    m_worker->moveToThread(m_thread);
    m_state->worker = m_worker;
    m_thread->start();

    // Tasks left from the last run, once the owner is fully built.
    std::vector<quint64> restored;
    for (const auto &[identifier, entry] : m_state->tasks)
        restored.push_back(identifier);
    if (restored.empty())
        return;
    // Runs from the owner's event loop and is dropped if the session is destroyed first. The
    // outcomes are gathered under the lock and sent to the worker after it is released.
    QTimer::singleShot(0, this, [this, restored] {
        // Asked once, outside the lock: the provider may call back into the session.
        const auto &provider = m_state->configuration.tokenProvider;
        const std::optional<QString> token = provider ? provider() : std::nullopt;
        std::vector<std::pair<quint64, std::optional<DownloadError>>> leftOver;
        {
            QMutexLocker locker(&m_state->mutex);
            for (const quint64 identifier : restored) {
                const auto it = m_state->tasks.find(identifier);
                if (it == m_state->tasks.end())
                    continue;
                auto &entry = it->second;
                // The task object that could have been resumed went with the last run, so the task
                // is ended and the delegate hears that it was abandoned.
                if (entry.state == BackgroundDownloadTask::State::Suspended) {
                    leftOver.emplace_back(identifier, makeError(DownloadError::Kind::Abandoned,
                                                                QStringLiteral("The transfer was never started")));
                    continue;
                }
                QUrlQuery query(entry.url);
                // True for a task whose token load() replaced with an empty item. The provider's
                // current token takes its place; without one the request would lack its
                // credentials, so the task is given up.
                if (query.hasQueryItem(QLatin1String(tokenItemName))) {
                    if (!token) {
                        leftOver.emplace_back(identifier,
                                              makeError(DownloadError::Kind::Abandoned,
                                                        QStringLiteral("No credentials to take the transfer up again")));
                        continue;
                    }
                    query.removeAllQueryItems(QLatin1String(tokenItemName));
                    query.addQueryItem(QLatin1String(tokenItemName), *token);
                    entry.url.setQuery(query);
                    // The earlier handle was built with the URL that lacked the token, so a new
                    // one replaces it.
                    entry.handle = std::make_shared<BackgroundDownloadTask>(m_state, identifier, entry.url);
                }
                leftOver.emplace_back(identifier, std::nullopt);
            }
        }
        if (!leftOver.empty())
            qCInfo(Log::download, "Download session %s: %d transfers left from the last run",
                   qPrintable(m_state->configuration.identifier), int(leftOver.size()));
        for (const auto &[identifier, error] : leftOver) {
            // Failures go through the worker too, so the delegate is called from one thread. For
            // the others, true lets start() continue the partial file of the last run.
            QMetaObject::invokeMethod(m_worker, [worker = m_worker, identifier, error] {
                if (error)
                    worker->failWithoutTransfer(identifier, *error);
                else
                    worker->enqueue(identifier, true);
            }, Qt::QueuedConnection);
        }
    });
}

BackgroundDownloadSession::~BackgroundDownloadSession()
{
    {
        // Closed before the worker stops, so that a resume() from another thread queues nothing
        // more.
        QMutexLocker locker(&m_state->mutex);
        m_state->closed = true;
    }
    // Waits until the worker has let go of its transfers. A blocking call to the own thread would
    // wait for ever, so the session must not be destroyed from a delegate call, which runs on the
    // worker's thread. The delegate has to stay alive until this returns.
    QMetaObject::invokeMethod(m_worker, [worker = m_worker] { worker->shutdown(); }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    // The worker may be deleted from here once its thread has ended and can no longer deliver
    // calls to it.
    m_thread->wait();
    delete m_worker;
    delete m_thread;
    QMutexLocker locker(&m_state->mutex);
    m_state->worker = nullptr;
    m_state->session = nullptr;
}

QString BackgroundDownloadSession::identifier() const { return m_state->configuration.identifier; }
QString BackgroundDownloadSession::folder() const { return m_state->folder; }
QString BackgroundDownloadSession::temporaryFolder() const { return m_state->temporaryFolder; }

std::shared_ptr<BackgroundDownloadTask> BackgroundDownloadSession::downloadTask(const QUrl &url,
                                                                                std::chrono::milliseconds timeout)
{
    QMutexLocker locker(&m_state->mutex);
    // The identifier is taken and the task saved under one lock, so concurrent callers get
    // different numbers. Nothing is sent until resume().
    const quint64 identifier = m_state->nextIdentifier++;
    DownloadSessionState::Entry entry;
    entry.url = url;
    // A zero or negative timeout is replaced by the default, since the idle timer would otherwise
    // fire at once.
    entry.timeout = timeout.count() > 0 ? timeout : defaultTimeout;
    entry.handle = std::make_shared<BackgroundDownloadTask>(m_state, identifier, url);
    // Copied out first, because the move below leaves the entry's own handle empty.
    auto handle = entry.handle;
    m_state->tasks.emplace(identifier, std::move(entry));
    m_state->persistLocked();
    return handle;
}

int BackgroundDownloadSession::pendingTaskCount() const
{
    QMutexLocker locker(&m_state->mutex);
    // Counts suspended, queued, running and retrying tasks alike, since finishTask() is the one
    // place that erases an entry.
    return int(m_state->tasks.size());
}

QList<quint64> BackgroundDownloadSession::pendingTaskIdentifiers() const
{
    QMutexLocker locker(&m_state->mutex);
    QList<quint64> identifiers;
    identifiers.reserve(qsizetype(m_state->tasks.size()));
    // The map is ordered, so the identifiers come in ascending order, the oldest task first.
    for (const auto &[identifier, entry] : m_state->tasks)
        identifiers.append(identifier);
    return identifiers;
}

} // namespace Platform
