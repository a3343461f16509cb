#pragma once

#include "Offline/ModelStore.h"

#include <QString>

#include <memory>

// Holds the one opened store of the process. The store is opened on first use of `shared()`, from
// the file "Brindlewick.sqlite" in the app's XDG data folder, and lives until the process ends.
// A store that cannot be opened stops the app with "Could not create ModelContainer: " and the
// reason, and exit status 1.
class PersistenceManager {
public:
    static PersistenceManager &shared();

    [[nodiscard]] ModelContainer &modelContainer() { return *m_container; }

    // Where the shared store lives: the app's data folder (QStandardPaths::AppDataLocation).
    [[nodiscard]] static QString defaultStorePath();

private:
    PersistenceManager();

    std::unique_ptr<ModelContainer> m_container;
};
