// Where the fuzzer's decisions come from: a seeded engine for the CI run and
// longer runs, or the bytes that libFuzzer hands over (zeros once they run
// out, and choice 0 is always the plain one). Every decision goes through
// pick(), so one argument generator serves both.
#ifndef TESTS_FUZZ_CHOICES_H
#define TESTS_FUZZ_CHOICES_H

#include <stddef.h>
#include <stdint.h>

#include <random>

struct Choices {
    std::mt19937_64 *engine = nullptr;
    const uint8_t *data = nullptr;
    size_t size = 0;
    size_t used = 0;
};

// A number in [0, n), n >= 1.
inline uint64_t pick(Choices &c, uint64_t n) {
    if (n <= 1) return 0;
    if (c.engine != nullptr) return std::uniform_int_distribution<uint64_t>(0, n - 1)(*c.engine);
    uint64_t v = 0;
    for (uint64_t range = n - 1; range != 0; range >>= 8) {
        v = (v << 8) | (c.used < c.size ? c.data[c.used] : 0);
        ++c.used;
    }
    return v % n;
}

// True with the given probability; false when the bytes have run out.
inline bool chance(Choices &c, unsigned percent) { return pick(c, 100) >= 100 - percent; }

template <typename T, size_t N>
const T &pickFrom(Choices &c, const T (&table)[N]) {
    return table[pick(c, N)];
}

#endif
