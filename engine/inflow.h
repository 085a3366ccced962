// The open volume's inflow: where and how often molecules enter the
// cylinder (axis z, centre at the origin, radius R, length H) of a system at
// density c whose molecules take independent Gaussian steps of sigma per
// axis and are seen only at the end of each step. The entering molecules of
// one step are a Poisson process inside the cylinder with intensity
// c P(x + sigma Z outside); this file gives its mean and draws its points
// exactly, by rejection (docs/open-volume.md derives both).
//
// Header-only. Setup (planInflow) calls erf/erfc/exp; drawing a point calls
// only sqrt and a logarithm, which the caller may supply (entryPoint's last
// argument) for results that do not depend on the platform's libm.
#ifndef ENGINE_INFLOW_H
#define ENGINE_INFLOW_H

#include <math.h>

// What setup computes. The shares and methods depend on the geometry and
// sigma only; perStep scales with the density.
struct InflowPlan {
    double radius, length, sigma, density;
    double diskExitArea;   // integral over the disk of P(x + sigma Z2 outside it), um^2
    double lineExitLength; // integral over (-H/2, H/2) of P(z + sigma Z1 outside it), um
    double perStep;        // expected entries per step
    double sideShare;      // probability that an entry is of the side kind
    bool thinUniform;      // draw uniform points and keep those whose step back leaves
};

namespace inflow_detail {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSqrt2Pi = 2.50662827463100050242;  // sqrt(2 pi)

// Gauss-Legendre rule of 20 points on [-1, 1], nodes by Newton's method.
struct Rule {
    double x[20], w[20];
};

inline Rule legendreRule() {
    Rule r;
    const int n = 20;
    for (int i = 0; i < n; ++i) {
        double x = cos(kPi * (i + 0.75) / (n + 0.5)), dp = 1;
        for (int it = 0; it < 100; ++it) {
            double p0 = 1, p1 = x;
            for (int k = 2; k <= n; ++k) {
                const double p2 = ((2 * k - 1) * x * p1 - (k - 1) * p0) / k;
                p0 = p1;
                p1 = p2;
            }
            dp = n * (x * p1 - p0) / (x * x - 1);
            const double dx = p1 / dp;
            x -= dx;
            if (fabs(dx) < 1e-16) break;
        }
        r.x[i] = x;
        r.w[i] = 2 / ((1 - x * x) * dp * dp);
    }
    return r;
}

// Integral of erf(k sin phi) sin phi over (0, pi/2), by the rule on panels:
// fine ones where erf rises (k sin phi < 9), coarse ones beyond, where
// erf(k sin phi) = 1 to 1e-36.
inline double erfSinPanels(const Rule &r, double k, double from, double to, int panels) {
    const double h = (to - from) / panels;
    double sum = 0;
    for (int p = 0; p < panels; ++p) {
        const double mid = from + (p + 0.5) * h;
        for (int i = 0; i < 20; ++i) {
            const double phi = mid + 0.5 * h * r.x[i];
            sum += 0.5 * h * r.w[i] * erf(k * sin(phi)) * sin(phi);
        }
    }
    return sum;
}

inline double erfSinIntegral(double k) {
    const Rule r = legendreRule();
    const double split = 9 / k < 1 ? asin(9 / k) : kPi / 2;
    return erfSinPanels(r, k, 0, split, 24) + erfSinPanels(r, k, split, kPi / 2, 8);
}

// Integral over the disk of radius R of P(x + sigma Z2 outside): the step
// split along its own direction (docs/open-volume.md), one dimension left.
inline double diskExitArea(double R, double sigma) {
    if (sigma <= 0) return 0;
    return sigma * kSqrt2Pi * R * erfSinIntegral(sqrt(2.0) * R / sigma);
}

// Integral over (-H/2, H/2) of P(z + sigma Z1 outside): twice the integral
// of the Gaussian tail over (0, H), 2 sigma (h Q(h) + phi(0) - phi(h)).
inline double lineExitLength(double H, double sigma) {
    if (sigma <= 0) return 0;
    const double h = H / sigma;
    return 2 * sigma * (h * 0.5 * erfc(h / sqrt(2.0)) - expm1(-0.5 * h * h) / kSqrt2Pi);
}

struct Libm {
    double operator()(double x) const { return log(x); }
};

// Two independent standard normals (Marsaglia's polar method).
template <class Uniform, class Log>
void normalPair(Uniform &next, const Log &ln, double *z1, double *z2) {
    for (;;) {
        const double u = 2 * next() - 1, v = 2 * next() - 1, s = u * u + v * v;
        if (s < 1 && s > 0) {
            const double f = sqrt(-2 * ln(s) / s);
            *z1 = u * f;
            *z2 = v * f;
            return;
        }
    }
}

// A point uniform in the unit disk, and its squared radius.
template <class Uniform>
double unitDiskPoint(Uniform &next, double *a, double *b) {
    for (;;) {
        *a = 2 * next() - 1;
        *b = 2 * next() - 1;
        const double s = *a * *a + *b * *b;
        if (s < 1 && s > 0) return s;
    }
}

}  // namespace inflow_detail

// R > 0, H > 0 (um), sigma >= 0 (um), density >= 0 (per um^3), all finite.
inline InflowPlan planInflow(double R, double H, double sigma, double density) {
    using namespace inflow_detail;
    InflowPlan p;
    p.radius = R;
    p.length = H;
    p.sigma = sigma;
    p.density = density;
    p.diskExitArea = diskExitArea(R, sigma);
    p.lineExitLength = lineExitLength(H, sigma);
    const double disk = kPi * R * R;
    // P(out) = q_disk + q_line (1 - q_disk): the side kind, then the caps'.
    const double side = H * p.diskExitArea;
    const double caps = p.lineExitLength * (disk - p.diskExitArea);
    p.perStep = density * (side + caps);
    p.sideShare = side + caps > 0 ? side / (side + caps) : 1;
    // Expected work per entry, in uniforms (a logarithm counted as four):
    // near the surface, each kind's tries over its acceptance, against
    // uniform points over the fraction of them that enter.
    const double flat = sigma / kSqrt2Pi;
    const double sideAccept = sigma > 0 ? p.diskExitArea / (2 * kPi * R * flat) : 1;
    const double depthAccept = sigma > 0 ? p.lineExitLength / (2 * flat) : 1;
    const double diskAccept = 1 - p.diskExitArea / disk;
    const double nearSurface = p.sideShare * 7 / sideAccept +
                               (1 - p.sideShare) * (6 / depthAccept + 11 / diskAccept);
    const double uniform = side + caps > 0 ? 15 * disk * H / (side + caps) : nearSurface;
    p.thinUniform = uniform < nearSurface;
    return p;
}

inline double inflowPerStep(const InflowPlan &p) { return p.perStep; }

// Expected molecules in the cylinder, the Poisson mean of the start.
inline double startMean(const InflowPlan &p) {
    return p.density * inflow_detail::kPi * p.radius * p.radius * p.length;
}

// A point uniform in the cylinder (the start's molecules).
template <class Uniform>
void uniformPoint(const InflowPlan &p, Uniform &next, double xyz[3]) {
    double a, b;
    inflow_detail::unitDiskPoint(next, &a, &b);
    xyz[0] = p.radius * a;
    xyz[1] = p.radius * b;
    xyz[2] = (next() - 0.5) * p.length;
}

// One entering molecule's position. next() returns doubles uniform in
// (0, 1); ln(x) is the natural logarithm for 0 < x <= 1.
template <class Uniform, class Log>
void entryPoint(const InflowPlan &p, Uniform &next, double xyz[3], const Log &ln) {
    using namespace inflow_detail;
    const double R = p.radius, H = p.length, sigma = p.sigma;
    if (p.thinUniform) {
        // Uniform points, kept when the step back from them leaves.
        for (;;) {
            uniformPoint(p, next, xyz);
            double z1, z2, z3, z4;
            normalPair(next, ln, &z1, &z2);
            normalPair(next, ln, &z3, &z4);
            const double x = xyz[0] + sigma * z1, y = xyz[1] + sigma * z2, z = xyz[2] + sigma * z3;
            if (x * x + y * y >= R * R || fabs(z) >= 0.5 * H) return;
        }
    }
    if (next() < p.sideShare) {
        // Across the side: along a uniform direction e, a chord at offset w
        // (uniform in (-R, R)) of half-length c, entered a half-normal
        // distance t from its rear end, kept when t < 2c.
        double t, w, c2, zs = 0, spare = 0;
        bool haveSpare = false;
        for (;;) {
            w = R * (2 * next() - 1);
            if (haveSpare) {
                t = sigma * fabs(spare);
            } else {
                normalPair(next, ln, &zs, &spare);
                t = sigma * fabs(zs);
            }
            haveSpare = !haveSpare;
            c2 = R * R - w * w;
            if (t * t < 4 * c2) break;
        }
        const double c = sqrt(c2);
        double a, b;
        const double s = unitDiskPoint(next, &a, &b), n = sqrt(s);
        a /= n;
        b /= n;
        xyz[0] = (t - c) * a - w * b;
        xyz[1] = (t - c) * b + w * a;
        xyz[2] = (next() - 0.5) * H;
        return;
    }
    // Across a cap: the depth from the Gaussian tail, within the length; the
    // disk position uniform plus a step, kept when the step stays in.
    double d;
    do {
        d = sigma * next() * sqrt(-2 * ln(next()));
    } while (d >= H);
    xyz[2] = next() < 0.5 ? 0.5 * H - d : d - 0.5 * H;
    for (;;) {
        double a, b, z1, z2;
        unitDiskPoint(next, &a, &b);
        normalPair(next, ln, &z1, &z2);
        const double x = R * a + sigma * z1, y = R * b + sigma * z2;
        if (x * x + y * y < R * R) {
            xyz[0] = x;
            xyz[1] = y;
            return;
        }
    }
}

template <class Uniform>
void entryPoint(const InflowPlan &p, Uniform &next, double xyz[3]) {
    entryPoint(p, next, xyz, inflow_detail::Libm());
}

#endif
