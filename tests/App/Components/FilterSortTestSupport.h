#pragma once

// What the filter-and-sort tests share: ids of a result, the menu as lines, and user defaults of
// their own for each test.

#include "Platform/UserDefaults.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

namespace FilterSortTest {

template <typename Ptr>
QStringList ids(const QList<Ptr> &items)
{
    QStringList out;
    for (const auto &item : items)
        out.append(item->id());
    return out;
}

// The menu entries as "kind key symbol checked" lines.
inline QStringList describe(const QVariantList &entries)
{
    QStringList out;
    for (const QVariant &value : entries) {
        const QVariantMap entry = value.toMap();
        out.append(QStringLiteral("%1 %2 %3 %4")
                       .arg(entry.value(QStringLiteral("kind")).toString(), entry.value(QStringLiteral("key")).toString(),
                            entry.value(QStringLiteral("symbol")).toString(),
                            entry.value(QStringLiteral("checked")).toBool() ? QStringLiteral("on") : QStringLiteral("off"))
                       .simplified());
    }
    return out;
}

// Empty user defaults in a temporary folder; `reset()` starts them over.
class ScratchDefaults {
public:
    Platform::UserDefaults &reset()
    {
        const QString path = m_dir.filePath(QStringLiteral("defaults.ini"));
        m_defaults.reset();
        QFile::remove(path);
        m_defaults = std::make_unique<Platform::UserDefaults>(path);
        return *m_defaults;
    }
    Platform::UserDefaults &operator*() const { return *m_defaults; }
    Platform::UserDefaults *operator->() const { return m_defaults.get(); }
    Platform::UserDefaults *get() const { return m_defaults.get(); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Platform::UserDefaults> m_defaults;
};

} // namespace FilterSortTest
