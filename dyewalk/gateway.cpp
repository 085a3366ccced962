// dyewalk: the Brownian trajectory of one molecule in a cylinder.
//   dyewalk                          prints the banner
//   P = dyewalk(D, R, H, T, dt)      random start point in the cylinder
//   P = dyewalk(D, R, H, T, dt, p0)  start point p0, single([x y z])
// P is 3-by-round(T/dt) single, the position after each step.
#include <math.h>
#include <stdint.h>

#include "fpu.h"
#include "mexentry.h"
#include "mexhost.h"
#include "pools.h"
#include "stepper.h"

namespace {

const char kBanner[] =
    "\nSingle molecule trajectory (free Brownian motion).\n\n"
    "\tdyewalk 1.0.0.36, part of the Velquor simulator.\n\n";

// The caller's floating-point state, saved before the arguments are read
// and given back before the call returns or raises its own error: x86-64
// callers keep their x87 and MXCSR control settings across a call.
FpuState callerFpu;

[[noreturn]] void fail(const char *message) {
    restoreFpuState(&callerFpu);
    mexErrMsgTxt(message);
    __builtin_unreachable();
}

// pi rounded to double precision, as the random start point uses it.
constexpr double kPiDouble = 3.141592653589793;

// One plus eight units in the last place of 1: admits a wall point whose
// coordinates were rounded to single precision.
constexpr float kWallMargin = 1.00000095367431640625f;
static_assert(kWallMargin == 1.0f + 0x1p-20f, "margin is 1 + 2^-20");

double getPositiveScalar(const mxArray *arg) {
    const double value = mxGetScalar(arg);
    if (!(mxIsDouble(arg) || mxIsSingle(arg)) || mxGetNumberOfElements(arg) != 1 ||
        mxIsComplex(arg) || !(value > 0.0)) {
        fail("Positive real scalar expected.");
    }
    return value;
}

// round(T/dt) with halves away from zero; anything outside the 32-bit range
// (infinite or undefined quotients included) becomes INT32_MIN.
int32_t stepCount(double duration, double timeStep) {
    const double q = static_cast<double>(static_cast<long double>(duration) / timeStep);
    if (!(q < 2147483647.5)) return INT32_MIN;
    return static_cast<int32_t>(round(q));
}

// A shadowing randn.m must not make the stepper write outside its result:
// for n >= 1 the result must be exactly a real single 3-by-n matrix. The
// dimensions are compared one by one, as 3*n does not fit a 32-bit size_t
// for n above 1431655765.
bool isTrajectoryMatrix(const mxArray *p, int32_t n) {
    if (!mxIsSingle(p) || mxIsComplex(p) || mxGetNumberOfDimensions_730(p) != 2) return false;
    const mwSize *dims = mxGetDimensions_730(p);
    return dims[0] == 3 && dims[1] == static_cast<mwSize>(n);
}

// The host's randn creates the trajectory matrix in the first output slot,
// already filled with the 3*n normal increments.
void createTrajectoryMatrix(mxArray *plhs[], int32_t n) {
    mxArray *size = mxCreateDoubleMatrix_730(1, 2, mxREAL);
    mxArray *cls = mxCreateString("single");
    double *dims = static_cast<double *>(mxGetData(size));
    dims[0] = 3.0;
    dims[1] = n;
    mxArray *args[2] = {size, cls};
    mexCallMATLAB(1, plhs, 2, args, "randn");
    mxDestroyArray(size);
    mxDestroyArray(cls);
    // Whatever randn returns for n < 1 is the result, but there must be one:
    // the gateway takes its data for the stepper.
    const mxArray *p = plhs[0];
    if (p == nullptr || (n >= 1 && !isTrajectoryMatrix(p, n))) {
        fail("The host's randn did not return a real single 3-by-N matrix.");
    }
}

struct Point {
    float x, y, z;
};

Point checkedStartPoint(const mxArray *arg, float radius, float length) {
    if (!mxIsSingle(arg) || mxGetNumberOfElements(arg) != 3 || mxIsComplex(arg)) {
        fail("Invalid start point.");
    }
    const float *v = static_cast<const float *>(mxGetData(arg));
    const Point p{v[0], v[1], v[2]};
    const long double x = p.x, y = p.y, z = p.z;
    const long double r = radius;
    const bool inCaps = __builtin_fabsl(z) <= 0.5L * length;
    const bool inWall = x * x + y * y <= kWallMargin * (r * r);
    if (!(inCaps && inWall)) fail("Invalid start point.");
    return p;
}

// Uniform over the volume: r from the square root of u1, phi over a turn,
// z along the length; every marked rounding is one rounding to single.
Point randomStartPoint(float radius, float length) {
    const float u1 = nextUniform();
    const float root = static_cast<float>(sqrtExtended(u1));
    const float r = static_cast<float>(static_cast<long double>(root) * radius);
    const float u2 = nextUniform();
    const float phi = static_cast<float>((2.0L * kPiDouble) * u2);
    long double s, c;
    sinCosExtended(phi, &s, &c);
    Point p;
    p.x = static_cast<float>(static_cast<long double>(static_cast<float>(c)) * r);
    p.y = static_cast<float>(static_cast<long double>(static_cast<float>(s)) * r);
    const float u3 = nextUniform();
    p.z = static_cast<float>((static_cast<long double>(u3) - 0.5L) * length);
    return p;
}

}  // namespace

MEX_ENTRY_POINT void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
    if (nrhs == 0) {
        mexPrintf(kBanner);
        return;
    }
    if (nrhs != 5 && nrhs != 6) mexErrMsgTxt("Invalid number of inputs.");
    if (nlhs > 1) mexErrMsgTxt("Invalid number of outputs.");

    // Every input is tested and rounded in the default state (round to
    // nearest, extended precision, no denormals taken as zero), whatever
    // the caller had: R and H become single to nearest.
    saveFpuStateAndReset(&callerFpu);
    const double diffusion = getPositiveScalar(prhs[0]);
    const float radius = static_cast<float>(getPositiveScalar(prhs[1]));
    const float length = static_cast<float>(getPositiveScalar(prhs[2]));
    const double duration = getPositiveScalar(prhs[3]);
    const double timeStep = getPositiveScalar(prhs[4]);

    const float sigma = static_cast<float>(
        sqrtExtended((2.0L * static_cast<long double>(diffusion)) * timeStep));
    const int32_t n = stepCount(duration, timeStep);

    createTrajectoryMatrix(plhs, n);
    initRandomPools();
    const Point start =
        nrhs == 6 ? checkedStartPoint(prhs[5], radius, length) : randomStartPoint(radius, length);
    simulateTrajectory(static_cast<float *>(mxGetData(plhs[0])), start.x, start.y, start.z, sigma,
                       radius, length, n);
    restoreFpuState(&callerFpu);
}
