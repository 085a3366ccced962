// The engine's threads, behind one function: tasks 0..count-1 shared out
// to up to `threads` workers, each of which runs work(task, worker) with
// worker in 0..threads-1 (worker 0 is the calling thread). Which worker
// runs which task varies from run to run; callers make results that do
// not depend on it. When the system gives fewer threads than asked for,
// the workers it gave run every task.
//
// With after > 0, task t starts only once task t - after is done (tasks
// in rounds of `after`, each needing its predecessor in the round before:
// a worker that would wait sleeps).
//
// The workers are started once and wait between calls (starting 14
// threads took a millisecond, a seventh of a call's work); stopThreads
// ends them, before the module that holds their code is unloaded.
#ifndef ENGINE_THREADS_H
#define ENGINE_THREADS_H

#include <stdint.h>

#include <functional>

namespace engine {

void runOnThreads(int threads, int64_t count, const std::function<void(int64_t, int)> &work,
                  int64_t after = 0);

// Ends the waiting workers (the next runOnThreads starts them again).
void stopThreads();

// The processor's cores as the system counts them (at least 1).
int availableCores();

}  // namespace engine

#endif
