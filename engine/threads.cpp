#include "threads.h"

#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#include "fpu.h"

namespace engine {

void runOnThreads(int threads, int64_t count, const std::function<void(int64_t, int)> &work) {
    std::atomic<int64_t> next{0};
    auto worker = [&](int id) {
        // A thread starts with the floating-point state the system gives;
        // the engine's arithmetic wants round to nearest.
        resetFpuState();
        for (int64_t t = next++; t < count; t = next++) work(t, id);
    };
    if (threads > count) threads = static_cast<int>(count > 0 ? count : 1);
    std::vector<std::thread> started;
    started.reserve(threads > 1 ? threads - 1 : 0);
    for (int id = 1; id < threads; ++id) {
        try {
            started.emplace_back(worker, id);
        } catch (const std::system_error &) {
            break;  // fewer workers: the same tasks, the same results
        }
    }
    worker(0);
    for (std::thread &t : started) t.join();
}

int availableCores() {
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
}

}  // namespace engine
