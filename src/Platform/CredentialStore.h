#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

namespace Platform {

// The secure credential store for the access token: the desktop's Secret Service keyring through
// QtKeychain. There is no plain-text fallback: when no keyring answers, values live in memory for
// this run only and one warning is logged (never a value). Calls block on a local event loop until
// the keyring answers (it is local and fast); main thread.
class CredentialStore : public QObject {
    Q_OBJECT
public:
    static CredentialStore &shared();

    // The service name the items are kept under.
    explicit CredentialStore(QString service, QObject *parent = nullptr);

    // None when nothing is stored under the key (or the keyring cannot be read).
    [[nodiscard]] std::optional<QString> read(const QString &key);
    void write(const QString &key, const QString &value);
    void remove(const QString &key);

    // False once the keyring failed to answer and values are kept in memory only.
    [[nodiscard]] bool isPersistent() const { return m_persistent; }

    // How long one keyring call may take before the keyring counts as absent.
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

private:
    enum class Outcome { done, notFound, unavailable };
    struct Result {
        Outcome outcome = Outcome::unavailable;
        QString value;
        QString error;
    };
    enum class Operation { read, write, remove };

    Result run(Operation operation, const QString &key, const QString &value = {});
    void fallBackToMemory(const QString &reason);

    QString m_service;
    bool m_persistent = true;
    std::chrono::milliseconds m_timeout = std::chrono::seconds(20);
    QHash<QString, QString> m_memory;
};

} // namespace Platform
