#include "stepper.h"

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

}  // namespace

void simulateTrajectory(float *trajectory, float x0, float y0, float z0, float sigma,
                        float radius, float length, int32_t n) {
    // Extended precision, round to nearest, whatever the caller had.
    resetFpuState();
    if (n < 1) {
        resetFpuState();
        return;
    }
    const long double s = sigma;
    const long double r = radius;
    const long double len = length;
    const long double r2 = r * r;
    const long double h = len * 0.5L;
    long double x = x0, y = y0, z = z0;

    // The hot loop: an inside step is three multiply-adds, two comparisons
    // and three stores. Comparisons with NaN are false, so NaN stays inside.
    float *col = trajectory;
    float *const end = trajectory + 3 * static_cast<int64_t>(n);
    for (; col != end; col += 3) {
        x += s * col[0];
        y += s * col[1];
        z += s * col[2];
        if (__builtin_expect(x * x + y * y > r2 || __builtin_fabsl(z) > h, 0)) {
            const Position p = reenter(r, len, h);
            x = p.x;
            y = p.y;
            z = p.z;
        }
        col[0] = static_cast<float>(x);
        col[1] = static_cast<float>(y);
        col[2] = static_cast<float>(z);
    }
    resetFpuState();
}
