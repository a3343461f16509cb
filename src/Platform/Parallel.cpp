#include "Platform/Parallel.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <latch>

namespace Platform {

namespace {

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
            run(i);
            done.count_down();
        });
    }
    run(0);
    done.wait();
}

} // namespace Platform
