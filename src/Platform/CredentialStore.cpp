#include "Platform/CredentialStore.h"

#include "Platform/AppInfo.h"

namespace Platform {

// Keyring access is completed separately; until then values live in memory.

CredentialStore &CredentialStore::shared()
{
    static CredentialStore instance(AppInfo::identifier());
    return instance;
}

CredentialStore::CredentialStore(QString service, QObject *parent) : QObject(parent), m_service(std::move(service)) {}

std::optional<QString> CredentialStore::read(const QString &key)
{
    auto it = m_memory.constFind(key);
    if (it == m_memory.constEnd())
        return std::nullopt;
    return *it;
}

void CredentialStore::write(const QString &key, const QString &value) { m_memory.insert(key, value); }

void CredentialStore::remove(const QString &key) { m_memory.remove(key); }

void CredentialStore::fallBackToMemory() { m_persistent = false; }

} // namespace Platform
