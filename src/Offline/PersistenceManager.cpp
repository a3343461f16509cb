#include "Offline/PersistenceManager.h"

#include "Offline/OfflineItems.h"
#include "Offline/OfflineProgress.h"
#include "Offline/OfflineTrack.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>

// The six record types of the store, in schema order.
const QList<const RecordSchema *> &ModelContainer::schemas()
{
    static const QList<const RecordSchema *> list{
        &OfflineTrack::schema(),     &OfflineChapter::schema(), &OfflineProgress::schema(),
        &OfflineAudiobook::schema(), &OfflinePodcast::schema(), &OfflineEpisode::schema(),
    };
    return list;
}

PersistenceManager &PersistenceManager::shared()
{
    static PersistenceManager instance;
    return instance;
}

QString PersistenceManager::defaultStorePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("Brindlewick.sqlite"));
}

PersistenceManager::PersistenceManager()
{
    // A Qt SQL connection belongs to the thread that opens it: the store's is the main thread's.
    if (QCoreApplication::instance() && QThread::currentThread() != QCoreApplication::instance()->thread())
        qFatal("The offline store must be opened on the main thread");
    try {
        m_container = std::make_unique<ModelContainer>(defaultStorePath());
    } catch (const StoreError &error) {
        // Nothing of the store may be used afterwards: stop here, in order, with the reason.
        std::fprintf(stderr, "Could not create ModelContainer: %s\n", error.what());
        std::fflush(stdout);
        std::fflush(stderr);
        // No destructors: the half-made shared instance must not be reached from one.
        std::_Exit(EXIT_FAILURE);
    }
}
