/*
 * Keeps text values in the desktop keyring through QtKeychain and turns its asynchronous jobs into
 * calls that return a result. read(), write() and remove() each hand an operation to run(), which
 * builds the job, waits on a local event loop and reports done, notFound or unavailable. When the
 * keyring fails them they switch to a hash in memory, and the store stays there for the rest of
 * its life.
 */
#include "Platform/CredentialStore.h"

#include "Platform/AppInfo.h"
#include "Platform/Log.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

namespace Platform {

// Built on the first call, so the environment variable counts only when it is set before then.
CredentialStore &CredentialStore::shared()
{
    // One item per installation; a test run gives each test an item of its own.
    static CredentialStore instance(qEnvironmentVariable("HEARTHLARK_CREDENTIAL_SERVICE", AppInfo::identifier()));
    return instance;
}

CredentialStore::CredentialStore(QString service, QObject *parent) : QObject(parent), m_service(std::move(service)) {}

CredentialStore::Result CredentialStore::run(Operation operation, const QString &key, const QString &value)
{
    QKeychain::Job *job = nullptr;
    switch (operation) {
    case Operation::read:
        job = new QKeychain::ReadPasswordJob(m_service);
        break;
    case Operation::write: {
        auto *write = new QKeychain::WritePasswordJob(m_service);
        write->setTextData(value);
        job = write;
        break;
    }
    case Operation::remove:
        job = new QKeychain::DeletePasswordJob(m_service);
        break;
    }
    // Never a plain-text copy in a settings file.
    job->setInsecureFallback(false);
    // The job deletes itself once it has finished, also when we stopped waiting for it.
    job->setAutoDelete(true);
    job->setKey(key);

    Result result;
    bool finished = false;
    QEventLoop loop;
    QPointer<QKeychain::Job> guard(job);
    // The loop is the context object, so the connection ends with it; result and finished are
    // declared earlier and outlive it.
    connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job *done) {
        finished = true;
        switch (done->error()) {
        case QKeychain::NoError:
            result.outcome = Outcome::done;
            if (operation == Operation::read)
                result.value = static_cast<QKeychain::ReadPasswordJob *>(done)->textData();
            break;
        case QKeychain::EntryNotFound:
            result.outcome = Outcome::notFound;
            break;
        default:
            result.outcome = Outcome::unavailable;
            result.error = done->errorString();
            break;
        }
        loop.quit();
    });
    QTimer::singleShot(m_timeout, &loop, &QEventLoop::quit);
    job->start();
    // A job that finishes inside start() has already called quit(), which does nothing to a loop
    // not yet running; exec() would then wait out the whole timeout.
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished) {
        // The job may still answer after this call returns, and its handler would write to locals
        // that are gone.
        if (guard)
            guard->disconnect(&loop);
        result.outcome = Outcome::unavailable;
        result.error = QStringLiteral("the keyring did not answer in time");
    }
    return result;
}

void CredentialStore::fallBackToMemory(const QString &reason)
{
    if (!m_persistent)
        return;
    m_persistent = false;
    // The reason comes from the keyring library and names no secret; it is still passed through
    // as text only, never together with a value.
    qCWarning(Log::platform, "No keyring answered (%s): credentials are kept in memory for this run only",
              qPrintable(reason));
}

std::optional<QString> CredentialStore::read(const QString &key)
{
    // A missing entry is a real answer and ends here; only an unavailable keyring leads on to the
    // values in memory.
    if (m_persistent) {
        const Result result = run(Operation::read, key);
        if (result.outcome == Outcome::done)
            return result.value;
        if (result.outcome == Outcome::notFound)
            return std::nullopt;
        fallBackToMemory(result.error);
    }
    auto it = m_memory.constFind(key);
    if (it == m_memory.constEnd())
        return std::nullopt;
    return *it;
}

void CredentialStore::write(const QString &key, const QString &value)
{
    if (m_persistent) {
        // Anything but done sends the value to memory, where read() looks from then on.
        const Result result = run(Operation::write, key, value);
        if (result.outcome == Outcome::done)
            return;
        fallBackToMemory(result.error);
    }
    m_memory.insert(key, value);
}

void CredentialStore::remove(const QString &key)
{
    // Dropped first, whatever the keyring answers, so that no copy stays behind in memory.
    m_memory.remove(key);
    if (m_persistent) {
        const Result result = run(Operation::remove, key);
        if (result.outcome == Outcome::unavailable)
            fallBackToMemory(result.error);
    }
}

} // namespace Platform
