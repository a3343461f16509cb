/*
 * Drives a BackgroundDownloadSession against a local FakeServer and checks what the delegate, the
 * disk, the state file and the server saw. A typical test routes an answer, builds a delegate and
 * then a session, resumes a task, waits for the completion count and only then inspects the
 * results. The delegate is declared before the session in each test, so it is destroyed after the
 * session that calls it. Both work under one temporary folder, new for each test, and a second
 * session on that folder plays a restart of the app.
 */
#include "Platform/BackgroundDownloadSession.h"
#include "Support/FakeServer.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrlQuery>

#include <memory>

using Platform::BackgroundDownloadDelegate;
using Platform::BackgroundDownloadSession;
using Platform::BackgroundDownloadTask;
using Platform::DownloadError;
using TestSupport::FakeResponse;
using TestSupport::FakeServer;
using namespace std::chrono_literals;

// Lets failedTransfers_data keep a whole FakeResponse in a test column and QFETCH read it back.
// The macro has to stand outside all namespaces.
Q_DECLARE_METATYPE(TestSupport::FakeResponse)

namespace {

// Travels in the query of the addresses built by withToken, and is then searched for in the state
// file and the error descriptions. It must stay a string that would not turn up there by chance.
constexpr auto secretToken = "s3cr3t-token-value";

// Records the callbacks (they arrive on the session's thread) and, like the download manager,
// moves each finished file into a folder of its own.
class RecordingDelegate : public BackgroundDownloadDelegate {
public:
    // One didComplete call as it was received. An empty error means the transfer succeeded.
    struct Completion {
        quint64 identifier = 0;
        std::optional<DownloadError> error;
        bool finishedBefore = false; // didFinishDownloading came first
        bool offMainThread = false;
    };

    explicit RecordingDelegate(QString keepFolder, bool moveFiles = true)
        : m_keepFolder(std::move(keepFolder)), m_moveFiles(moveFiles)
    {
        // Reads the member, because the parameter was moved from in the initializer list and no
        // longer holds the path.
        QDir().mkpath(m_keepFolder);
    }

    void didFinishDownloading(BackgroundDownloadSession &, const BackgroundDownloadTask &task,
                              const QString &location) override
    {
        // The move has to happen inside this callback, since the session deletes whatever is still
        // at the location afterwards. It runs before the lock is taken because it reads only the
        // two members that stay unchanged after construction.
        const QString target = keptPath(task.taskIdentifier());
        if (m_moveFiles)
            QFile::rename(location, target);
        QMutexLocker locker(&m_mutex);
        m_locations.insert(task.taskIdentifier(), location);
        m_finished.insert(task.taskIdentifier());
    }

    void didComplete(BackgroundDownloadSession &, const BackgroundDownloadTask &task,
                     const std::optional<DownloadError> &error) override
    {
        QMutexLocker locker(&m_mutex);
        // Looking the identifier up in m_finished at this moment is what proves the order: it is
        // found only if didFinishDownloading has already run for the same task.
        m_completions.append({task.taskIdentifier(), error, m_finished.contains(task.taskIdentifier()),
                              QThread::currentThread() != qApp->thread()});
    }

    [[nodiscard]] QString keptPath(quint64 identifier) const
    {
        return m_keepFolder + u'/' + QString::number(identifier);
    }
    // A missing file gives an empty array, so comparing with a non-empty body also proves that the
    // file was moved here.
    [[nodiscard]] QByteArray kept(quint64 identifier) const
    {
        QFile file(keptPath(identifier));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Hands out a copy made under the lock, so a test can loop over it while the session's thread
    // appends further completions.
    [[nodiscard]] QList<Completion> completions() const
    {
        QMutexLocker locker(&m_mutex);
        return m_completions;
    }
    // Takes the lock through completions(), so it must not be called with m_mutex held: the mutex
    // is not recursive and would deadlock.
    [[nodiscard]] qsizetype completionCount() const { return completions().size(); }
    [[nodiscard]] std::optional<QString> location(quint64 identifier) const
    {
        QMutexLocker locker(&m_mutex);
        // Returns nullopt for a task that never finished, which keeps that case apart from a
        // recorded but empty path.
        return m_locations.contains(identifier) ? std::optional(m_locations.value(identifier)) : std::nullopt;
    }

private:
    QString m_keepFolder;
    bool m_moveFiles;
    // Guards the three containers below, which the session's thread fills and the test's thread
    // reads. Mutable so that the const getters can lock it.
    mutable QMutex m_mutex;
    QSet<quint64> m_finished;
    QHash<quint64, QString> m_locations;
    QList<Completion> m_completions;
};

// The fixed seed gives the same bytes for the same size on each run. Varied bytes matter for the
// resume tests: a piece written at the wrong offset changes the content, which a body of one
// repeated byte would hide.
QByteArray randomBody(qsizetype size)
{
    // The buffer may start uninitialized because the loop below writes each byte of it.
    QByteArray body(size, Qt::Uninitialized);
    QRandomGenerator generator(42);
    for (qsizetype i = 0; i < size; ++i)
        body[i] = char(generator.bounded(256));
    return body;
}

QUrl withToken(QUrl url)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("token"), QLatin1String(secretToken));
    // Replaces the whole query, so an address that already has one would lose it.
    url.setQuery(query);
    return url;
}

// A file that can't be opened reads as empty. A check that some text is absent therefore proves
// something only once the content is known to be non-empty.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestBackgroundDownloadSession : public QObject {
    Q_OBJECT

private:
    // Parent of the session's folder and of the delegate's folder; resetting it deletes both from
    // the disk.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeServer> m_server;

    // Gives the same identifier and folder on each call within a test, so a second session finds
    // the state and partial files left by the first. The zero delay keeps the tests that retry
    // short.
    [[nodiscard]] BackgroundDownloadSession::Configuration configuration() const
    {
        BackgroundDownloadSession::Configuration configuration;
        configuration.identifier = BackgroundDownloadSession::defaultIdentifier();
        configuration.folder = m_dir->filePath(QStringLiteral("session"));
        configuration.retryDelay = 0ms;
        return configuration;
    }
    [[nodiscard]] QString keepFolder() const { return m_dir->filePath(QStringLiteral("kept")); }
    [[nodiscard]] QString stateText() const { return QString::fromUtf8(readAll(m_dir->filePath(QStringLiteral("session/state.json")))); }
    // The list is also empty when the folder was never created, so tests can call it without
    // checking for the folder.
    [[nodiscard]] QStringList temporaryFiles() const
    {
        return QDir(m_dir->filePath(QStringLiteral("session/tmp"))).entryList(QDir::Files);
    }

private Q_SLOTS:
    // Runs before each test function and again before each data row. Identifiers therefore start
    // at 1 and the request count at 0, and the exact numbers compared below rely on that.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_server = std::make_unique<FakeServer>();
        QVERIFY(m_server->listen());
    }

    // Runs after the test function has returned, so its local sessions and delegates are already
    // gone when the server and the folder go.
    void cleanup()
    {
        m_server.reset();
        m_dir.reset();
    }

    void identifiersStayUniqueAcrossRestarts()
    {
        QCOMPARE(BackgroundDownloadSession::defaultIdentifier(), QStringLiteral("io.qvb.hearthlark.background"));
        RecordingDelegate delegate(keepFolder());
        // Filled inside the block and compared after it. The block ends the first session before
        // another one opens the same folder.
        QList<quint64> first;
        {
            BackgroundDownloadSession session(configuration(), &delegate);
            // Keeps the identifiers and drops the returned pointers. That three tasks are still
            // pending afterwards shows that the session holds them itself.
            for (int i = 0; i < 3; ++i)
                first.append(session.downloadTask(withToken(m_server->url(QStringLiteral("/a")))).get()->taskIdentifier());
            QCOMPARE(session.pendingTaskCount(), 3);
            // This fourth task takes identifier 4. That is why the next run starts at 5 and has
            // four tasks to abandon.
            QCOMPARE(session.downloadTask(m_server->url(QStringLiteral("/a")))->state(),
                     BackgroundDownloadTask::State::Suspended);
        }
        QCOMPARE(first, (QList<quint64>{1, 2, 3}));
        // The state file never holds the token.
        QVERIFY(!stateText().isEmpty());
        // The first three addresses carry the token in their query, so a state file that stored
        // them unchanged would fail here.
        QVERIFY(!stateText().contains(QLatin1String(secretToken)));

        // A temporary file that belongs to no task is cleared away at the start.
        QDir().mkpath(m_dir->filePath(QStringLiteral("session/tmp")));
        // The file is named like a temporary file of task 99, while only 1 to 4 have been given
        // out.
        QFile stray(m_dir->filePath(QStringLiteral("session/tmp/99")));
        QVERIFY(stray.open(QIODevice::WriteOnly));
        stray.close();

        // The clean-up has to be done by the time the constructor returns, as the next check
        // doesn't wait.
        BackgroundDownloadSession session(configuration(), &delegate);
        QVERIFY(!stray.exists());
        const auto next = session.downloadTask(m_server->url(QStringLiteral("/b")));
        QCOMPARE(next->taskIdentifier(), quint64(5));
        // Tasks never resumed in the last run end as abandoned, so nobody waits for them; the
        // new one stays suspended and nothing was requested.
        QTRY_COMPARE(delegate.completionCount(), 4);
        for (const auto &completion : delegate.completions()) {
            // QVERIFY returns from the test when it fails, so the line after it never dereferences
            // an empty error.
            QVERIFY(completion.error);
            QCOMPARE(completion.error->kind, DownloadError::Kind::Abandoned);
            QVERIFY(completion.offMainThread);
        }
        // Only the task just created is left; the four abandoned ones no longer count.
        QCOMPARE(session.pendingTaskCount(), 1);
        QCOMPARE(m_server->requestCount(), 0);
    }

    void finishedTransferHandsOverTheFile_data()
    {
        QTest::addColumn<bool>("delegateMovesFile");
        QTest::newRow("delegate moves the file") << true;
        QTest::newRow("delegate leaves the file") << false;
    }

    void finishedTransferHandsOverTheFile()
    {
        QFETCH(bool, delegateMovesFile);
        // 3145745 bytes, an odd length that no even buffer size divides, so a last short piece
        // that got lost would show in the comparison.
        const QByteArray body = randomBody(3 * 1024 * 1024 + 17);
        m_server->route("GET", QStringLiteral("/track.mp3"), FakeResponse::status(200, body, "audio/mpeg"));
        RecordingDelegate delegate(keepFolder(), delegateMovesFile);
        BackgroundDownloadSession session(configuration(), &delegate);
        const auto task = session.downloadTask(withToken(m_server->url(QStringLiteral("/track.mp3"))), 5s);
        QCOMPARE(m_server->requestCount(), 0); // created suspended
        task->resume();
        // Waiting for didComplete is enough, because it comes after didFinishDownloading; the
        // location and the kept file are there by then.
        QTRY_COMPARE(delegate.completionCount(), 1);

        const auto completion = delegate.completions().constFirst();
        QCOMPARE(completion.identifier, task->taskIdentifier());
        QVERIFY(!completion.error);
        QVERIFY(completion.finishedBefore);
        QVERIFY(completion.offMainThread);
        QCOMPARE(task->state(), BackgroundDownloadTask::State::Completed);
        // The temporary file is named after the task. For this first task of a new folder the path
        // ends in "/1".
        QCOMPARE(*delegate.location(task->taskIdentifier()),
                 session.temporaryFolder() + u'/' + QString::number(task->taskIdentifier()));
        // When the delegate leaves the file where it is, nothing reaches the kept folder and there
        // is no content to compare.
        if (delegateMovesFile)
            QVERIFY(delegate.kept(task->taskIdentifier()) == body);
        // Whatever the delegate left is deleted after the callback.
        QVERIFY(temporaryFiles().isEmpty());
        QCOMPARE(session.pendingTaskCount(), 0);

        const auto request = m_server->lastRequest();
        QCOMPARE(request.queryValue(QStringLiteral("token")), QString::fromLatin1(secretToken));
        // Without compression the bytes received are the bytes of the file, so the size on disk
        // can serve as the offset of a later Range request.
        QCOMPARE(request.header("Accept-Encoding"), QByteArray("identity"));
        QVERIFY(!request.header("Range"));
    }

    // The kind travels as int, which needs no metatype of its own. An httpStatus of 0 stands for
    // failures other than an HTTP error, even if a 200 had arrived before; requests set to -1
    // skips the count.
    void failedTransfers_data()
    {
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<int>("requests");

        // An error status is final: one request and no second try, unlike a connection lost in the
        // body.
        QTest::newRow("404 page") << FakeResponse::text("Not Found", 404) << int(DownloadError::Kind::HttpStatus)
                                  << 404 << 1;
        QTest::newRow("500 page") << FakeResponse::text("<html>oops</html>", 500)
                                  << int(DownloadError::Kind::HttpStatus) << 500 << 1;
        QTest::newRow("stall past the timeout") << FakeResponse::stall() << int(DownloadError::Kind::TimedOut) << 0 << 1;
        // The 5s here is far beyond the 300ms timeout used by failedTransfers. The single expected
        // request shows that a timeout in the body isn't retried.
        QTest::newRow("body stalls past the timeout")
            << FakeResponse::status(200, randomBody(4096)).slowly(1024, 5s) << int(DownloadError::Kind::TimedOut)
            << 0 << 1;
        // Taken up again twice (without a validator, from the start), then given up.
        QTest::newRow("connection dropped in the body every time")
            << FakeResponse::status(200, randomBody(100000)).droppingAfter(30000)
            << int(DownloadError::Kind::Transport) << 0 << 3;
        // Qt resends a request once by itself when the connection closes before any answer, so
        // the number of requests is not ours to count here.
        QTest::newRow("hang-up before any answer")
            << FakeResponse::hangUp() << int(DownloadError::Kind::Transport) << 0 << -1;
    }

    void failedTransfers()
    {
        QFETCH(FakeResponse, response);
        QFETCH(int, kind);
        QFETCH(int, httpStatus);
        QFETCH(int, requests);
        m_server->route("GET", QStringLiteral("/track.mp3"), response);
        RecordingDelegate delegate(keepFolder());
        BackgroundDownloadSession session(configuration(), &delegate);
        // The short timeout lets the stalled rows end well within the five seconds that
        // QTRY_COMPARE waits by default.
        const auto task = session.downloadTask(withToken(m_server->url(QStringLiteral("/track.mp3"))), 300ms);
        task->resume();
        QTRY_COMPARE(delegate.completionCount(), 1);

        const auto completion = delegate.completions().constFirst();
        QVERIFY(completion.error);
        QCOMPARE(int(completion.error->kind), kind);
        QCOMPARE(completion.error->httpStatus, httpStatus);
        // An error page with a body must not be handed over as a finished download.
        QVERIFY(!completion.finishedBefore);
        QVERIFY(!completion.error->description.isEmpty());
        // Network error texts often quote the address, and the query of this one holds the token.
        QVERIFY(!completion.error->description.contains(QLatin1String(secretToken)));
        if (requests >= 0)
            QCOMPARE(m_server->requestCount(), requests);
        // A failed task leaves no partial file behind, whereas a transfer cut off by the end of
        // its session keeps one for the next start.
        QVERIFY(temporaryFiles().isEmpty());
        QCOMPARE(session.pendingTaskCount(), 0);
    }

    // A connection lost in the middle of the body is taken up again; a Range answer is used only
    // when it continues exactly where the file ends, otherwise the file starts over.
    void interruptedTransferContinues_data()
    {
        // The expected ranges have one entry per request in the order sent; an empty entry means a
        // request without a Range header. The first answer breaks off after 30000 of 100000 bytes,
        // so the second request asks for "bytes=30000-".
        QTest::addColumn<QString>("secondAnswer");
        QTest::addColumn<QList<QByteArray>>("expectedRanges");
        QTest::newRow("206 continues the file") << QStringLiteral("ranges") << QList<QByteArray>{"", "bytes=30000-"};
        // The answer to the second request is a 200 with the whole body. The file starts over from
        // that same answer, so there is no third request.
        QTest::newRow("server ignores Range") << QStringLiteral("whole") << QList<QByteArray>{"", "bytes=30000-"};
        QTest::newRow("206 from another offset")
            << QStringLiteral("wrong range") << QList<QByteArray>{"", "bytes=30000-", ""};
        // Nothing usable comes with a 416, so a third request without Range fetches the file from
        // the start.
        QTest::newRow("416") << QStringLiteral("416") << QList<QByteArray>{"", "bytes=30000-", ""};
        // A 206 whose body ends short of its Content-Range is no complete file: taken up again.
        QTest::newRow("206 shorter than its range")
            << QStringLiteral("short range") << QList<QByteArray>{"", "bytes=30000-", "bytes=70000-"};
    }

    void interruptedTransferContinues()
    {
        QFETCH(QString, secondAnswer);
        QFETCH(QList<QByteArray>, expectedRanges);
        const QByteArray body = randomBody(100000);
        int calls = 0;
        // Chooses the answer by the number of the call. It captures the locals by reference and so
        // may be called only while this function runs; the session, declared later, is destroyed
        // before them.
        m_server->route("GET", QStringLiteral("/track.mp3"), [&](const TestSupport::RecordedRequest &) {
            ++calls;
            FakeResponse whole = FakeResponse::status(200, body).withHeader("ETag", "\"v1\"");
            // The ETag on this broken answer is the validator that the second request must send
            // back in If-Range.
            if (calls == 1)
                return whole.withRanges().droppingAfter(30000);
            // From the third call on the answer is a plain 200 with the whole body, whatever range
            // was asked for.
            if (calls > 2 || secondAnswer == QLatin1String("whole"))
                return whole;
            if (secondAnswer == QLatin1String("ranges"))
                return whole.withRanges();
            if (secondAnswer == QLatin1String("416"))
                return FakeResponse::status(416).withHeader("Content-Range", "bytes */100000");
            // Announces bytes 30000 to 99999 but sends only 40000 of those 70000. The file then
            // ends at 30000 + 40000 = 70000, which is where the third request has to continue.
            if (secondAnswer == QLatin1String("short range"))
                return FakeResponse::status(206, body.mid(30000, 40000))
                    .withHeader("ETag", "\"v1\"")
                    .withHeader("Content-Range", "bytes 30000-99999/100000");
            // Header and body agree with each other, 90000 bytes from offset 10000, but the file
            // ends at 30000. Appending them would repeat 20000 bytes, so only a check of the
            // offset catches this.
            return FakeResponse::status(206, body.mid(10000))
                .withHeader("ETag", "\"v1\"")
                .withHeader("Content-Range", "bytes 10000-99999/100000");
        });
        RecordingDelegate delegate(keepFolder());
        BackgroundDownloadSession session(configuration(), &delegate);
        const auto task = session.downloadTask(m_server->url(QStringLiteral("/track.mp3")), 5s);
        task->resume();
        QTRY_COMPARE(delegate.completionCount(), 1);

        QVERIFY(!delegate.completions().constFirst().error);
        QVERIFY(delegate.kept(task->taskIdentifier()) == body);
        QList<QByteArray> ranges;
        // A missing header becomes an empty array, matching the empty entries of the expected
        // list.
        for (const auto &request : m_server->requests())
            ranges.append(request.header("Range").value_or(QByteArray()));
        QCOMPARE(ranges, expectedRanges);
        // If-Range makes the server send the rest only if the file still has this ETag, and the
        // whole file otherwise. Index 1 exists because the comparison above passed and each row
        // expects at least two requests.
        QCOMPARE(m_server->requests().at(1).header("If-Range"), QByteArray("\"v1\""));
    }

    void causesOfFailure_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<int>("kind");
        QTest::newRow("the disk is full") << "disk" << int(DownloadError::Kind::DiskFull);
        QTest::newRow("the certificate is not trusted") << "tls" << int(DownloadError::Kind::UntrustedCertificate);
    }

    void causesOfFailure()
    {
        QFETCH(QString, cause);
        QFETCH(int, kind);
        // Started for both rows, so that its request count can be checked at the end whichever
        // cause is tested.
        FakeServer tls;
        QVERIFY(tls.listenTls());
        FakeServer &server = cause == QLatin1String("tls") ? tls : *m_server;
        server.route("GET", QStringLiteral("/track.mp3"), FakeResponse::status(200, randomBody(100000)));
        RecordingDelegate delegate(keepFolder());
        BackgroundDownloadSession session(configuration(), &delegate);
        const auto task = session.downloadTask(withToken(server.url(QStringLiteral("/track.mp3"))), 5s);
        if (cause == QLatin1String("disk")) {
            // Its temporary file lands on a device that is always full.
            QVERIFY(QDir().mkpath(session.temporaryFolder()));
            // The order matters: the name needs the task's identifier, the session clears files of
            // no task when it starts, and resume() opens the file. Writes through the link reach
            // /dev/full, which fails them with "no space left".
            QVERIFY(QFile::link(QStringLiteral("/dev/full"),
                                session.temporaryFolder() + u'/' + QString::number(task->taskIdentifier())));
        }
        task->resume();
        QTRY_COMPARE(delegate.completionCount(), 1);
        const auto completion = delegate.completions().constFirst();
        QVERIFY(completion.error);
        QCOMPARE(int(completion.error->kind), kind);
        QVERIFY(!completion.error->description.contains(QLatin1String(secretToken)));
        // In the certificate row the handshake fails before any request is sent, so the token in
        // the address doesn't reach that server.
        QCOMPARE(tls.requestCount(), 0);
        QVERIFY(temporaryFiles().isEmpty());
    }

    void redirects_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("followed");
        QTest::newRow("same origin is followed") << "same" << true;
        QTest::newRow("another port is refused") << "port" << false;
        QTest::newRow("another host on the same port is refused") << "host" << false;
        QTest::newRow("https on another port is refused") << "https" << false;
    }

    void redirects()
    {
        QFETCH(QString, target);
        QFETCH(bool, followed);
        // The TLS server is trusted, so that only the rule keeps the transfer from it.
        const TestSupport::TrustedTestCertificates trusted;
        FakeServer other;
        // The "same" row doesn't redirect to this server, but it still has to listen somewhere, so
        // it borrows the "port" variant.
        QVERIFY(other.listenAwayFrom(*m_server, target == QLatin1String("same") ? QStringLiteral("port") : target));
        const QByteArray body = randomBody(5000);
        m_server->route("GET", QStringLiteral("/moved.mp3"), FakeResponse::status(200, body));
        // Both servers offer the same file, so a redirect followed against the rule would succeed
        // and be noticed by the missing error.
        other.route("GET", QStringLiteral("/moved.mp3"), FakeResponse::status(200, body));
        const QUrl location = (target == QLatin1String("same") ? m_server.get() : &other)->url(QStringLiteral("/moved.mp3"));
        m_server->route("GET", QStringLiteral("/track.mp3"),
                        FakeResponse::status(302).withHeader("Location", location.toEncoded()));
        RecordingDelegate delegate(keepFolder());
        BackgroundDownloadSession session(configuration(), &delegate);
        const auto task = session.downloadTask(withToken(m_server->url(QStringLiteral("/track.mp3"))), 5s);
        task->resume();
        QTRY_COMPARE(delegate.completionCount(), 1);

        const auto completion = delegate.completions().constFirst();
        if (followed) {
            QVERIFY(!completion.error);
            QVERIFY(delegate.kept(task->taskIdentifier()) == body);
        } else {
            QVERIFY(completion.error);
            QCOMPARE(completion.error->kind, DownloadError::Kind::RedirectRefused);
            // The refusal has to come before the other server is contacted, not after its answer.
            QCOMPARE(other.requestCount(), 0);
        }
        QVERIFY(temporaryFiles().isEmpty());
    }

    void transfersQueueBeyondTheLimit()
    {
        m_server->route("GET", QStringLiteral("/slow.mp3"), FakeResponse::stall());
        m_server->route("GET", QStringLiteral("/fast.mp3"), FakeResponse::status(200, "fast"));
        // With two connections, the two stalling tasks, resumed first, occupy both for their 1s
        // timeout and hold back the three fast ones.
        auto config = configuration();
        config.maximumConnections = 2;
        RecordingDelegate delegate(keepFolder());
        BackgroundDownloadSession session(config, &delegate);
        std::vector<std::shared_ptr<BackgroundDownloadTask>> tasks;
        tasks.push_back(session.downloadTask(m_server->url(QStringLiteral("/slow.mp3")), 1s));
        tasks.push_back(session.downloadTask(m_server->url(QStringLiteral("/slow.mp3")), 1s));
        for (int i = 0; i < 3; ++i)
            tasks.push_back(session.downloadTask(m_server->url(QStringLiteral("/fast.mp3")), 5s));
        for (const auto &task : tasks)
            task->resume();

        QVERIFY(m_server->waitForRequests(2));
        // The other three wait until the two stalled ones have timed out.
        QVERIFY(!m_server->waitForRequests(3, 200ms));
        // The 200ms wait above ends well inside the 1s timeout, so no task can have completed yet.
        QCOMPARE(delegate.completionCount(), 0);
        QTRY_COMPARE(delegate.completionCount(), 5);
        // One request per task: the two that time out are not tried again.
        QCOMPARE(m_server->requestCount(), 5);
        // The stalled two time out; the first fast one may end before the second has timed out.
        for (const auto &completion : delegate.completions()) {
            // Tells the tasks apart by identifier, because the order of the completions is not
            // fixed.
            if (completion.identifier == tasks[0]->taskIdentifier() || completion.identifier == tasks[1]->taskIdentifier()) {
                QVERIFY(completion.error);
                QCOMPARE(completion.error->kind, DownloadError::Kind::TimedOut);
            } else {
                QVERIFY(!completion.error);
                QCOMPARE(delegate.kept(completion.identifier), QByteArray("fast"));
            }
        }
    }

    // Transfers running when the app ends are taken up at the next start, continuing the
    // partial file; their token comes from the provider, never from the state file.
    void restartTakesUpRunningTransfers_data()
    {
        QTest::addColumn<bool>("hasToken");
        QTest::newRow("token available") << true;
        QTest::newRow("no token") << false;
    }

    void restartTakesUpRunningTransfers()
    {
        QFETCH(bool, hasToken);
        const QByteArray body = randomBody(200000);
        // The answer is slowed so that the transfer is still running when the first session is
        // destroyed. It carries the ETag needed to continue the file later.
        m_server->route("GET", QStringLiteral("/track.mp3"),
                        FakeResponse::status(200, body).withHeader("ETag", "\"v7\"").slowly(8192, 100ms));
        RecordingDelegate delegate(keepFolder());
        quint64 identifier = 0;
        {
            BackgroundDownloadSession session(configuration(), &delegate);
            const auto task = session.downloadTask(withToken(m_server->url(QStringLiteral("/track.mp3"))), 5s);
            identifier = task->taskIdentifier();
            task->resume();
            const QString partial = session.temporaryFolder() + u'/' + QString::number(identifier);
            // Ends the session only once at least 16384 of the 200000 bytes are on disk, so there
            // is a real partial file to continue.
            QTRY_VERIFY(QFileInfo(partial).size() >= 16384);
        }
        // Ending the session reports nothing for the running task; its one completion comes from
        // the next session.
        QCOMPARE(delegate.completionCount(), 0);
        // Measured after the session is gone, because the file could still grow until then. The
        // exact size is needed for the Range header expected below.
        const qint64 partialSize = QFileInfo(m_dir->filePath(QStringLiteral("session/tmp/")) + QString::number(identifier)).size();
        QVERIFY(partialSize > 0 && partialSize < body.size());
        QVERIFY(!stateText().contains(QLatin1String(secretToken)));

        m_server->clearRoutes();
        m_server->route("GET", QStringLiteral("/track.mp3"),
                        FakeResponse::status(200, body).withHeader("ETag", "\"v7\"").withRanges());
        // Must come before the second session is built, which sends its request without any
        // resume() from the test. The count of 1 further down then covers that session alone.
        m_server->clearRequests();
        auto config = configuration();
        // In the other row the provider stays unset, so the restored task has no token to go on
        // with.
        if (hasToken)
            config.tokenProvider = [] { return std::optional<QString>(QStringLiteral("fresh-token")); };
        BackgroundDownloadSession session(config, &delegate);
        QTRY_COMPARE(delegate.completionCount(), 1);

        const auto completion = delegate.completions().constFirst();
        QCOMPARE(completion.identifier, identifier);
        if (hasToken) {
            QVERIFY(!completion.error);
            QVERIFY(delegate.kept(identifier) == body);
            QCOMPARE(m_server->requestCount(), 1);
            const auto request = m_server->lastRequest();
            // With a partial file of 16384 bytes, for example, the header has to read
            // "bytes=16384-".
            QCOMPARE(request.header("Range"), "bytes=" + QByteArray::number(partialSize) + '-');
            QCOMPARE(request.header("If-Range"), QByteArray("\"v7\""));
            // This value differs from the token of the first run, so it can only have come from
            // the provider.
            QCOMPARE(request.queryValue(QStringLiteral("token")), QStringLiteral("fresh-token"));
        } else {
            // Without a token the task is given up before any request, and its partial file is
            // deleted as well.
            QVERIFY(completion.error);
            QCOMPARE(completion.error->kind, DownloadError::Kind::Abandoned);
            QCOMPARE(m_server->requestCount(), 0);
        }
        QVERIFY(temporaryFiles().isEmpty());
        QCOMPARE(session.pendingTaskCount(), 0);
        // Identifiers go on after the restored one.
        QVERIFY(session.downloadTask(m_server->url(QStringLiteral("/x")))->taskIdentifier() > identifier);
    }
};

// Creates a QCoreApplication without a GUI; the delegate's thread check compares against the
// thread of that object. The moc file is included below because the Q_OBJECT class is defined in a
// source file.
QTEST_GUILESS_MAIN(TestBackgroundDownloadSession)
#include "tst_backgrounddownloadsession.moc"
