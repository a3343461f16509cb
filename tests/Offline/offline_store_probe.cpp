// A process that uses the shared store and then ends abruptly, for the tests of what survives.
//   offline_store_probe <app name> <command>
// Commands:
//   open                  open the store, print "opened"
//   update-then-kill      write a playback position for "book1", print "written", SIGKILL itself
//   update-then-exit      the same, then leave with _exit(0) (as logout does)
//   batch-then-kill       change "book1" inside an uncommitted batch, print "changed", SIGKILL
#include "Offline/OfflineManager.h"
#include "Offline/PersistenceManager.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <unistd.h>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    QCoreApplication::setApplicationName(QString::fromLocal8Bit(argv[1]));
    const QByteArray command = argv[2];
    auto &manager = OfflineManager::shared();
    auto say = [](const char *text) {
        std::printf("%s\n", text);
        std::fflush(stdout);
    };

    if (command == "open") {
        (void)PersistenceManager::shared();
        say("opened");
        return 0;
    }
    if (command == "update-then-kill" || command == "update-then-exit") {
        manager.updateProgressEntity(QStringLiteral("book1"), std::nullopt, 42.5, 100, false);
        say("written");
        if (command == "update-then-kill")
            ::raise(SIGKILL);
        ::_exit(0);
    }
    if (command == "batch-then-kill") {
        auto record = manager.getOrCreateProgressEntity(QStringLiteral("book1"), std::nullopt);
        ModelContext::Batch batch(OfflineManager::context());
        record->setCurrentTime(99);
        record->setProgressType(OfflineProgress::ProgressType::localSynced);
        say("changed");
        ::raise(SIGKILL);
    }
    return 2;
}
