#pragma once

#include <QtGlobal>

#include <functional>

// Work split into runs of consecutive parts (the elements of a long list), done on several
// threads at once.
namespace Platform {

// How many runs `count` parts are done in, with at least `perRun` parts in each: from 1 up to the
// threads that do them.
[[nodiscard]] int parallelRuns(qsizetype count, qsizetype perRun);

// Calls run(0) .. run(runs - 1), run(0) on this thread and the others on threads of their own
// pool, and returns when all have returned. `run` throws nothing and never waits for other work
// (so a run never waits for one queued behind it). Idle threads of the pool end after its expiry.
void runInParallel(int runs, const std::function<void(int)> &run);

} // namespace Platform
