#include "threads.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "fpu.h"

namespace engine {

namespace {

// The waiting workers, numbered 1, 2, ...; a call wakes workers 1 ..
// wanted. Made on the heap and ended by stopThreads alone: a static
// destructor at exit must not wait for threads.
struct Pool {
    std::mutex lock;
    std::condition_variable wake, idle;
    std::vector<std::thread> workers;
    uint64_t call = 0;  // calls posted
    int wanted = 0;     // workers that take part in the current call
    int busy = 0;       // of them, not yet done with it
    bool stopping = false;
    const std::function<void(int64_t, int)> *work = nullptr;
    int64_t count = 0, after = 0;
    std::atomic<int64_t> next{0};
    std::vector<std::atomic<char>> done;  // per task of the call, when after > 0
    std::condition_variable taskDone;
    std::atomic<int> waiting{0};
    long owner = 0;  // the process that started the workers
};

Pool *pool = nullptr;

long thisProcess() {
#ifdef _WIN32
    return 0;
#else
    return static_cast<long>(getpid());
#endif
}

void runTasks(Pool &p, int id) {
    // A thread starts with the floating-point state the system gives; the
    // engine's arithmetic wants round to nearest.
    resetFpuState();
    for (int64_t t = p.next++; t < p.count; t = p.next++) {
        if (p.after > 0 && t >= p.after && !p.done[t - p.after]) {
            std::unique_lock<std::mutex> hold(p.lock);
            ++p.waiting;
            p.taskDone.wait(hold, [&] { return p.done[t - p.after] != 0; });
            --p.waiting;
        }
        (*p.work)(t, id);
        if (p.after > 0) {
            p.done[t] = 1;
            if (p.waiting > 0) {
                std::lock_guard<std::mutex> hold(p.lock);
                p.taskDone.notify_all();
            }
        }
    }
}

void waitForCalls(Pool *p, int id) {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> hold(p->lock);
    for (;;) {
        p->wake.wait(hold, [&] { return p->stopping || (p->call != seen && id <= p->wanted); });
        if (p->stopping) return;
        seen = p->call;
        hold.unlock();
        runTasks(*p, id);
        hold.lock();
        if (--p->busy == 0) p->idle.notify_one();
    }
}

}  // namespace

void runOnThreads(int threads, int64_t count, const std::function<void(int64_t, int)> &work,
                  int64_t after) {
    if (threads > count) threads = static_cast<int>(count > 0 ? count : 1);
    // A forked child has the pool's memory but not its threads: it starts
    // its own (the parent's is left as it is).
    if (pool != nullptr && pool->owner != thisProcess()) pool = nullptr;
    if (threads > 1 && pool == nullptr) {
        pool = new Pool;
        pool->owner = thisProcess();
    }
    int helpers = 0;
    if (threads > 1) {
        Pool &p = *pool;
        while (static_cast<int>(p.workers.size()) < threads - 1) {
            try {
                p.workers.emplace_back(waitForCalls, pool, static_cast<int>(p.workers.size()) + 1);
            } catch (const std::system_error &) {
                break;  // fewer workers: the same tasks, the same results
            }
        }
        helpers = static_cast<int>(p.workers.size()) < threads - 1 ? static_cast<int>(p.workers.size())
                                                                    : threads - 1;
    }
    if (helpers == 0) {
        resetFpuState();
        for (int64_t t = 0; t < count; ++t) work(t, 0);  // in order: no task waits
        return;
    }
    Pool &p = *pool;
    if (after > 0) {
        std::vector<std::atomic<char>>(static_cast<size_t>(count)).swap(p.done);
        for (std::atomic<char> &d : p.done) d = 0;
    }
    {
        std::lock_guard<std::mutex> hold(p.lock);
        p.work = &work;
        p.count = count;
        p.after = after;
        p.next = 0;
        p.wanted = helpers;
        p.busy = helpers;
        ++p.call;
    }
    p.wake.notify_all();
    runTasks(p, 0);
    std::unique_lock<std::mutex> hold(p.lock);
    p.idle.wait(hold, [&] { return p.busy == 0; });
}

void stopThreads() {
    if (pool == nullptr) return;
    if (pool->owner == thisProcess()) {
        {
            std::lock_guard<std::mutex> hold(pool->lock);
            pool->stopping = true;
        }
        pool->wake.notify_all();
        for (std::thread &t : pool->workers) t.join();
        delete pool;
    }
    pool = nullptr;
}

int availableCores() {
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
}

}  // namespace engine
