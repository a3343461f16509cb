#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

class QThread;

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Platform {

class BackgroundDownloadSession;
struct DownloadSessionState;
class DownloadWorker;

// Why a transfer ended without a file.
struct DownloadError {
    enum class Kind {
        Transport,       // the connection failed or was lost and could not be taken up again
        TimedOut,        // nothing arrived for longer than the task's timeout
        HttpStatus,      // the server answered with a status outside 2xx (see httpStatus)
        RedirectRefused, // the server redirected to another origin
        File,            // the temporary file could not be written
        Abandoned,       // the task was never resumed before the app ended, or cannot be taken up again
        DiskFull,        // the temporary file could not be written: no space is left on its disk
        UntrustedCertificate, // the server's TLS certificate is not trusted here
    };
    Kind kind = Kind::Transport;
    // The final HTTP status when one arrived, else 0.
    int httpStatus = 0;
    // A sentence for logs; never holds a URL or a token.
    QString description;

    [[nodiscard]] QString localizedDescription() const { return description; }
};

// One transfer of a background download session. Created suspended by
// BackgroundDownloadSession::downloadTask(); resume() queues it. Safe from any thread.
class BackgroundDownloadTask {
public:
    enum class State { Suspended, Running, Completed };

    // Unique within the session, also across restarts of the app.
    [[nodiscard]] quint64 taskIdentifier() const { return m_identifier; }
    // The URL asked for (it may carry the access token: print it only through redactedUrl()).
    [[nodiscard]] QUrl originalUrl() const { return m_url; }
    [[nodiscard]] State state() const;
    // Starts the transfer, or queues it while the session runs as many as it allows. Resuming a
    // task that is already running or has completed does nothing.
    void resume();

    BackgroundDownloadTask(std::weak_ptr<DownloadSessionState> session, quint64 identifier, QUrl url);

private:
    std::weak_ptr<DownloadSessionState> m_session;
    quint64 m_identifier;
    QUrl m_url;
};

// What the session tells its delegate. Both callbacks run on the session's own thread, one at a
// time, never on the thread that created the session: implementations hand any work on shared
// state to their own thread.
class BackgroundDownloadDelegate {
public:
    virtual ~BackgroundDownloadDelegate() = default;

    // A transfer ended with a 2xx answer and its whole body lies at `location`. The file is valid
    // only until the call returns: move it away before returning; the session deletes whatever is
    // left there afterwards.
    virtual void didFinishDownloading(BackgroundDownloadSession &session,
                                      const BackgroundDownloadTask &task, const QString &location) = 0;
    // Called once for every task that ends: without an error after didFinishDownloading, with
    // one when the transfer failed.
    virtual void didComplete(BackgroundDownloadSession &session, const BackgroundDownloadTask &task,
                             const std::optional<DownloadError> &error) = 0;
};

// The app's background download session: transfers over HTTP(S) that are streamed to temporary
// files, run a few at a time on a thread of their own and outlive the run of the app.
//
// What it keeps in its folder: "state.json" (the next task identifier and the tasks that have not
// ended yet; URLs are written without their "token" query value) and "tmp/<task identifier>", the
// body of a transfer while it arrives. When the app ends with transfers running, the next session
// with the same folder takes them up again, continuing the partial file with a Range request when
// the server allows it. Their "token" query item is then filled from the configuration's
// tokenProvider; without a token the task fails. Tasks that were created but never resumed fail
// at the next start (DownloadError::Kind::Abandoned), so that nothing waits on them forever.
// These deliveries begin once control returns to the event loop of the thread that created the
// session, so its owner is fully built first.
//
// Only 2xx answers count as finished; a Range request is continued only on a 206 whose
// Content-Range starts where the partial file ends, else the file starts over. Redirects are
// followed only as keepsCredentialsSafe allows (SafeRedirects.h); TLS is verified. A lost connection is taken up again a
// few times before the task fails, continuing with Range when the first answer carried a strong
// ETag or a Last-Modified date (sent back as If-Range), else from the start.
//
// Never destroy the session from a delegate callback, and never let a callback wait for the
// thread that owns the session: the destructor waits for the session's thread.
class BackgroundDownloadSession : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultTimeout{std::chrono::seconds(60)};

    struct Configuration {
        // The session identifier, e.g. "io.qvb.hearthlark.background".
        QString identifier;
        // Where the state file and temporary files live; empty: <app data folder>/<identifier>.
        QString folder;
        // Transfers at once; the rest wait in the order they were resumed.
        int maximumConnections = 4;
        // How often a lost connection is taken up again within one run before the task fails.
        int maximumRetries = 2;
        std::chrono::milliseconds retryDelay{std::chrono::seconds(1)};
        // The current access token, asked for when a transfer is taken up at the next start.
        std::function<std::optional<QString>()> tokenProvider;
    };

    // The bundle identifier followed by ".background".
    [[nodiscard]] static QString defaultIdentifier();

    // `delegate` is not owned and must outlive the session.
    BackgroundDownloadSession(Configuration configuration, BackgroundDownloadDelegate *delegate,
                              QObject *parent = nullptr);
    // Stops the transfers without telling the delegate; those that were running are taken up by
    // the next session with the same folder.
    ~BackgroundDownloadSession() override;

    [[nodiscard]] QString identifier() const;
    [[nodiscard]] QString folder() const;
    [[nodiscard]] QString temporaryFolder() const;

    // A new suspended download task for `url`. `timeout` is how long the transfer may go without
    // any data arriving. Safe from any thread.
    [[nodiscard]] std::shared_ptr<BackgroundDownloadTask>
    downloadTask(const QUrl &url, std::chrono::milliseconds timeout = defaultTimeout);

    // Tasks that have not completed yet (suspended, waiting or running).
    [[nodiscard]] int pendingTaskCount() const;
    // Their identifiers, ascending (also those taken over from the last run).
    [[nodiscard]] QList<quint64> pendingTaskIdentifiers() const;

private:
    std::shared_ptr<DownloadSessionState> m_state;
    QThread *m_thread = nullptr;
    DownloadWorker *m_worker = nullptr;
};

} // namespace Platform
