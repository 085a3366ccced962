#include "stepper.h"

#include <math.h>
#include <string.h>

#include "fpu.h"
#include "pools.h"

namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;

struct Position {
    long double x, y, z;
};

// A new molecule enters through the surface: U1 picks the side wall or a
// cap by area, U2 the height or the radius, U3 the azimuth.
__attribute__((noinline)) Position reenter(long double radius, long double length,
                                           long double halfLength) {
    const long double u1 = nextUniform();
    const long double u2 = nextUniform();
    const long double u3 = nextUniform();
    const long double t = (length + radius) * u1;
    long double s, c;
    Position p;
    if (t > radius) {
        p.z = (u2 - 0.5L) * length;
        sinCosExtended((2 * u3) * kPi, &s, &c);
        p.x = radius * c;
        p.y = radius * s;
    } else {
        p.z = (2 * t > radius) ? halfLength : -halfLength;
        const long double rho = radius * sqrtExtended(u2);
        sinCosExtended((2 * u3) * kPi, &s, &c);
        p.x = rho * c;
        p.y = rho * s;
    }
    return p;
}

// Far from the surface the walk runs in free blocks: steps taken without
// the exit test, because the test cannot say "outside" on any of them.
//
// Within a chunk of increments whose largest magnitude is M, one step moves
// each coordinate by sigma*M at most (that product of two singles is exact
// in double), plus the rounding of the extended sum, below 2^-64 of the
// coordinate. With reach = sigma*M >= 2^-40 max(R, h), k steps from a
// point at distance rho from the axis therefore keep it within
// rho + sqrt(2) k reach (1 + 2^-24) of the axis and |z| + k reach (1 + 2^-24)
// of the middle. freeSteps takes k with sqrt(2) k reach <= 0.99 (R - rho)
// and k reach <= 0.99 (h - |z|): the 1% left over covers the double
// rounding of rho and |z| (relative 2^-50, while R - rho >= 2^-38 R) and the
// extended roundings of the test itself (relative 2^-62), so every exact
// test in the block would find the molecule inside. Anything non-finite
// (NaN or infinite increments, positions or bounds) gives no free steps.
constexpr double kSqrt2 = 1.4142135623730950488;
constexpr int64_t kChunkSteps = 1024;
constexpr int64_t kMinFreeSteps = 4;
// Tested steps before the next try at a free block: 8, doubling up to 256
// while the molecule stays near the surface.
constexpr int64_t kMinTestedSteps = 8;
constexpr int64_t kMaxTestedSteps = 256;
// Chunks left unscanned after one whose steps are too long for any free
// block in this cylinder.
constexpr int64_t kUnscannedChunks = 7;

struct Walk {
    long double s, r, len, r2, h;  // sigma, R, H, R*R, H/2
    double radius, halfLength;     // R and H/2 in double, for freeSteps
};

// The largest magnitude among count singles, as its bit pattern: the
// patterns of non-negative singles order as their values, and any pattern
// of 0x7F800000 or more is an infinity or a NaN. Sixteen running maxima, so
// that the compiler keeps them in several vector registers and no single
// chain of comparisons bounds the speed.
int32_t largestMagnitudeBits(const float *v, int64_t count) {
    int32_t m[16] = {};
    int64_t i = 0;
    for (; i + 16 <= count; i += 16) {
        for (int j = 0; j < 16; ++j) {
            int32_t b;
            memcpy(&b, v + i + j, sizeof b);
            b &= 0x7FFFFFFF;
            m[j] = b > m[j] ? b : m[j];
        }
    }
    for (; i < count; ++i) {
        int32_t b;
        memcpy(&b, v + i, sizeof b);
        b &= 0x7FFFFFFF;
        m[0] = b > m[0] ? b : m[0];
    }
    int32_t largest = 0;
    for (int32_t b : m) largest = b > largest ? b : largest;
    return largest;
}

// The increments come fresh from the host's randn, mostly from memory.
// Asked for four chunks (48 KB) ahead while the walk waits on its chains of
// additions, they are in cache when their chunk is scanned. The address is
// formed as an integer, as it may lie past the trajectory's end; a prefetch
// never faults.
constexpr uintptr_t kPrefetchDistance = 4 * 3 * kChunkSteps * sizeof(float);
inline void prefetchAhead(const float *col) {
    __builtin_prefetch(reinterpret_cast<const void *>(reinterpret_cast<uintptr_t>(col) +
                                                      kPrefetchDistance),
                       0, 2);
}

// perStep = 0.99 / reach, perStepRadial = perStep / sqrt(2): both fixed for
// a chunk, so the division is not on the way to every free block.
int64_t freeSteps(const Walk &w, long double x, long double y, long double z, double perStep,
                  double perStepRadial, int64_t left) {
    const double xd = static_cast<double>(x), yd = static_cast<double>(y);
    const double zd = static_cast<double>(z);
    const double rho = sqrt(xd * xd + yd * yd);
    const double radial = (w.radius - rho) * perStepRadial - 1;
    const double axial = (w.halfLength - fabs(zd)) * perStep - 1;
    if (!(radial >= kMinFreeSteps && axial >= kMinFreeSteps)) return 0;  // also NaN
    const double k = radial < axial ? radial : axial;
    return k < static_cast<double>(left) ? static_cast<int64_t>(k) : left;
}

// Steps without the test.
inline void freeBlock(const Walk &w, float *col, float *end, long double &x, long double &y,
                      long double &z) {
    const long double s = w.s;
    for (; col != end; col += 3) {
        prefetchAhead(col);
        x += s * col[0];
        y += s * col[1];
        z += s * col[2];
        storeSingle(col + 0, x);
        storeSingle(col + 1, y);
        storeSingle(col + 2, z);
    }
}

// Steps with the test: three multiply-adds, two comparisons and three
// stores; comparisons with NaN are false, so NaN stays inside.
inline void testedBlock(const Walk &w, float *col, float *end, long double &x, long double &y,
                        long double &z) {
    const long double s = w.s, r2 = w.r2, h = w.h;
    for (; col != end; col += 3) {
        prefetchAhead(col);
        x += s * col[0];
        y += s * col[1];
        z += s * col[2];
        if (__builtin_expect(x * x + y * y > r2 || __builtin_fabsl(z) > h, 0)) {
            const Position p = reenter(w.r, w.len, h);
            x = p.x;
            y = p.y;
            z = p.z;
        }
        col[0] = static_cast<float>(x);
        col[1] = static_cast<float>(y);
        col[2] = static_cast<float>(z);
    }
}

}  // namespace

void simulateTrajectory(float *trajectory, float x0, float y0, float z0, float sigma,
                        float radius, float length, int32_t n) {
    // Extended precision, round to nearest, whatever the caller had.
    resetFpuState();
    if (n < 1) {
        resetFpuState();
        return;
    }
    Walk w;
    w.s = sigma;
    w.r = radius;
    w.len = length;
    w.r2 = w.r * w.r;
    w.h = w.len * 0.5L;
    w.radius = radius;
    w.halfLength = 0.5 * length;
    const double minReach = 0x1p-40 * (w.radius > w.halfLength ? w.radius : w.halfLength);
    long double x = x0, y = y0, z = z0;
    int64_t tested = kMinTestedSteps;
    int64_t unscanned = 0;

    float *col = trajectory;
    float *const end = trajectory + 3 * static_cast<int64_t>(n);
    while (col != end) {
        const int64_t chunk = end - col < 3 * kChunkSteps ? (end - col) / 3 : kChunkSteps;
        float *const chunkEnd = col + 3 * chunk;
        bool mayRunFree = false;
        double perStep = 0, perStepRadial = 0;
        if (unscanned > 0) {
            --unscanned;
        } else {
            float largest;
            const int32_t bits = largestMagnitudeBits(col, 3 * chunk);
            memcpy(&largest, &bits, sizeof largest);
            const double reach = static_cast<double>(sigma) * largest;
            perStep = 0.99 / reach;
            perStepRadial = perStep / kSqrt2;
            mayRunFree = bits < 0x7F800000 && reach > 0 && reach >= minReach;
            // Steps too long for a free block even from the centre: the
            // next chunks are likely alike, so they go unscanned.
            const double fromCentre = (w.radius < w.halfLength ? w.radius : w.halfLength) * perStep;
            if (!(fromCentre / kSqrt2 - 1 >= kMinFreeSteps)) {
                mayRunFree = false;
                unscanned = kUnscannedChunks;
            }
        }
        while (col != chunkEnd) {
            const int64_t left = (chunkEnd - col) / 3;
            const int64_t k = mayRunFree ? freeSteps(w, x, y, z, perStep, perStepRadial, left) : 0;
            if (k > 0) {
                freeBlock(w, col, col + 3 * k, x, y, z);
                col += 3 * k;
                tested = kMinTestedSteps;
            } else {
                float *const stop = col + 3 * (left < tested ? left : tested);
                testedBlock(w, col, stop, x, y, z);
                col = stop;
                tested = tested < kMaxTestedSteps ? 2 * tested : tested;
            }
        }
    }
    resetFpuState();
}
