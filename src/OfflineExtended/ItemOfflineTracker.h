#pragma once

#include "Offline/OfflineTrack.h"

// The download status of one item as screens observe it. The status values are the store's
// (`OfflineManager::offlineStatus`); the per-item tracking comes with the downloads.
class ItemOfflineTracker {
public:
    using OfflineStatus = ::OfflineStatus;
};
