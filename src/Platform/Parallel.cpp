#include "Platform/Parallel.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <latch>

#if defined(Q_OS_LINUX)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace Platform {

namespace {

// A thread of the pool yields to the window's thread when both want a processor: a run is
// background work, the window's frames are not.
void yieldToTheWindow()
{
#if defined(Q_OS_LINUX)
    thread_local const bool done = [] {
        return ::setpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)), 5) == 0;
    }();
    (void)done;
#endif
}

QThreadPool &runPool()
{
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 7));
        return made;
    }();
    return *pool;
}

} // namespace

int parallelRuns(qsizetype count, qsizetype perRun)
{
    const qsizetype threads = qsizetype(runPool().maxThreadCount()) + 1;
    return int(std::clamp(count / std::max(perRun, qsizetype(1)), qsizetype(1), threads));
}

void runInParallel(int runs, const std::function<void(int)> &run)
{
    if (runs <= 1) {
        run(0);
        return;
    }
    std::latch done(runs - 1);
    for (int i = 1; i < runs; ++i) {
        runPool().start([&run, &done, i] {
            yieldToTheWindow();
            run(i);
            done.count_down();
        });
    }
    run(0);
    done.wait();
}

} // namespace Platform
