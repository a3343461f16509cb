#pragma once

#include "Offline/OfflineTrack.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

// The download status of every item at once, for lists: read in one pass over the track records
// on first use, then kept current by the download-updated notification, which names the item whose
// status to compute again (like a tracker, a notification without an object changes nothing). The
// status rule is OfflineManager's, as for each ItemOfflineTracker. Track records that go without a
// notification (a file that could not be moved into place) are caught as well: any deletion of
// track records reads every status again. Main thread.
class DownloadStatusIndex : public QObject {
    Q_OBJECT
public:
    static DownloadStatusIndex &shared();

    explicit DownloadStatusIndex(QObject *parent = nullptr);

    // The status of the item (or episode) with that id; none for anything without track records.
    [[nodiscard]] OfflineStatus status(const QString &parentId);

Q_SIGNALS:
    // The status of the item with that id changed.
    void changed(const QString &parentId);

private:
    void ensureLoaded();
    void schedule();
    void recompute();

    bool m_loaded = false;
    bool m_readAll = false;
    bool m_scheduled = false;
    QHash<QString, OfflineStatus> m_statuses;
    // Ids named by notifications, computed again from the event loop (the poster finishes its own
    // store work first).
    QSet<QString> m_pending;
};
