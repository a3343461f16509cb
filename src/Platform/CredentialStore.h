#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

namespace Platform {

// The secure credential store for the access token: the desktop's Secret Service keyring through
// QtKeychain. There is no plain-text fallback: when no keyring answers, values live in memory for
// this run only and one warning is logged (never a value). Calls block until the keyring answers
// (it is local and fast); main thread.
class CredentialStore : public QObject {
    Q_OBJECT
public:
    static CredentialStore &shared();

    // The service name the items are kept under.
    explicit CredentialStore(QString service, QObject *parent = nullptr);

    [[nodiscard]] std::optional<QString> read(const QString &key);
    void write(const QString &key, const QString &value);
    void remove(const QString &key);

    // False once the keyring failed to answer and values are kept in memory only.
    [[nodiscard]] bool isPersistent() const { return m_persistent; }

private:
    void fallBackToMemory();

    QString m_service;
    bool m_persistent = true;
    QHash<QString, QString> m_memory;
};

} // namespace Platform
