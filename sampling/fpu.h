// Floating-point unit control on x86 and x86-64: the one place that touches
// the x87 control word and the SSE MXCSR, and the x87 instructions that the
// extended-precision code relies on.
//
// Extended precision is the x87 80-bit format. Float and double arithmetic
// runs on SSE (also on i686, built with SSE math), so the x87 unit governs
// exactly the extended-precision arithmetic and its roundings to single.
//
// Each helper loads the constants it needs inside its own asm (FLDLN2,
// FLDL2E, FLD1, FLDPI) and takes only the caller's values as operands, so
// the compiler has no constant to hoist out of a loop and keep on the x87
// register stack: a value held there across poisdraw's loop can make its
// normal approximation ten times slower, on some machines of a model and
// not on others. Nor may a loop's common path change the control word
// (FLDCW): with a memory word stored before the truncation's FLDCW pair
// and read back after it, the same loop ran eleven times slower;
// truncateByStore truncates without it. docs/performance.md lists these
// rules for hot loops.
#ifndef SAMPLING_FPU_H
#define SAMPLING_FPU_H

#include <float.h>
#include <stdint.h>

#if !defined(__i386__) && !defined(__x86_64__)
#error "extended precision here is the x87 unit: build for x86 or x86-64"
#endif

static_assert(LDBL_MANT_DIG == 64, "long double must be x87 extended precision");

// Default state: round to nearest, 64-bit significand, all exceptions masked,
// no flags raised, no values held (what FNINIT leaves), and MXCSR likewise.
constexpr uint16_t kX87DefaultControl = 0x037F;
// Round toward zero, 64-bit significand, all exceptions masked.
constexpr uint16_t kX87TruncatingControl = 0x0F7F;
constexpr uint32_t kMxcsrDefault = 0x1F80;

// Complete saved state: FNSAVE's 108-byte image (control, status, tags and
// all eight registers) and MXCSR.
// Clobbering the whole x87 stack keeps the compiler from holding values in
// it across the instructions that empty or reload it.
#define FPU_X87_STACK "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)"

struct FpuState {
    unsigned char x87[108];
    uint32_t mxcsr;
};

// Saves the whole state and leaves the unit in its default state.
inline void saveFpuStateAndReset(FpuState *s) {
    __asm__ __volatile__("fnsave %0" : "=m"(s->x87) : : "memory", FPU_X87_STACK);
    __asm__ __volatile__("stmxcsr %0" : "=m"(s->mxcsr));
    const uint32_t dflt = kMxcsrDefault;
    __asm__ __volatile__("ldmxcsr %0" : : "m"(dflt));
}

inline void restoreFpuState(const FpuState *s) {
    __asm__ __volatile__("ldmxcsr %0" : : "m"(s->mxcsr));
    __asm__ __volatile__("frstor %0" : : "m"(s->x87) : "memory", FPU_X87_STACK);
}

// The x87 environment (control, status and tag words) and the MXCSR, to be
// handed back exactly as found. FNSTENV masks every x87 exception once it
// has stored them: FLDENV puts the caller's masks straight back.
struct FpuEnvironment {
    unsigned char x87[28];
    uint32_t mxcsr;
};

inline void saveFpuEnvironment(FpuEnvironment *e) {
    __asm__ __volatile__("fnstenv %0\n\tfldenv %0" : "+m"(e->x87));
    __asm__ __volatile__("stmxcsr %0" : "=m"(e->mxcsr));
}

inline void restoreFpuEnvironment(const FpuEnvironment *e) {
    __asm__ __volatile__("ldmxcsr %0" : : "m"(e->mxcsr));
    __asm__ __volatile__("fldenv %0" : : "m"(e->x87) : "memory");
}

// Puts the unit into its default state, discarding any values held.
inline void resetFpuState() {
    __asm__ __volatile__("fninit" : : : "memory", FPU_X87_STACK);
    const uint32_t dflt = kMxcsrDefault;
    __asm__ __volatile__("ldmxcsr %0" : : "m"(dflt));
}

inline uint16_t x87ControlWord() {
    uint16_t cw;
    __asm__ __volatile__("fnstcw %0" : "=m"(cw));
    return cw;
}

inline uint16_t x87StatusWord() {
    uint16_t sw;
    __asm__ __volatile__("fnstsw %0" : "=m"(sw));
    return sw;
}

// The x87 tag word: 0xFFFF when no register holds a value.
inline uint16_t x87TagWord() {
    unsigned char env[28];
    __asm__ __volatile__("fnstenv %0\n\tfldenv %0" : "+m"(env));
    return static_cast<uint16_t>(env[8] | (env[9] << 8));
}

inline void setX87ControlWord(uint16_t cw) {
    __asm__ __volatile__("fldcw %0" : : "m"(cw) : "memory");
}

// Sets the 64-bit significand for the x87 arithmetic that follows, keeping
// the caller's rounding mode and exception masks, and returns the caller's
// control word. Hosts built with other compilers may run the x87 unit at a
// 53-bit significand.
inline uint16_t useExtendedPrecision() {
    const uint16_t caller = x87ControlWord();
    setX87ControlWord(caller | 0x0300);
    return caller;
}

inline void setMxcsr(uint32_t m) { __asm__ __volatile__("ldmxcsr %0" : : "m"(m)); }

inline uint32_t mxcsr() {
    uint32_t m;
    __asm__ __volatile__("stmxcsr %0" : "=m"(m));
    return m;
}

// x truncated to a whole number toward zero in the truncating setting, then
// the control word *control (the caller's, read once by the loop) back in
// force.
inline long double roundTowardZeroThen(long double x, const uint16_t *control) {
    static const uint16_t truncating = kX87TruncatingControl;
    long double r;
    __asm__ __volatile__("fldcw %1\n\t"
                         "frndint\n\t"
                         "fldcw %2"
                         : "=t"(r)
                         : "m"(truncating), "m"(*control), "0"(x));
    return r;
}

// The single at *p, loaded from memory onto the x87 stack (exact).
inline long double loadSingle(const float *p) {
    long double r;
    __asm__("flds %1" : "=t"(r) : "m"(*p));
    return r;
}

// x truncated toward zero without a change of control word, for |x| below
// 2^63: FISTTP (SSE3) stores it truncated as a 64-bit integer whatever the
// rounding in force, and FILD loads that back exactly; a zero comes back
// as +0. The 8 bytes at scratch are the caller's to overwrite: a loop
// passes memory that moves with its element, since a fixed place read and
// written by every element can lie on a physical page that stays slow for
// the life of the process. The loop's common path must not change the
// control word: with FLDCW in it, and a memory word stored before it and
// read back after it, a count at rate 36 took eleven times as long.
inline long double truncateByStore(long double x, void *scratch) {
    long double r;
    __asm__("fisttpll %1\n\t"
            "fildll %1"
            : "=t"(r), "=m"(*static_cast<char (*)[8]>(scratch))
            : "0"(x));
    return r;
}

// Whether this processor has FISTTP (SSE3; CPUID leaf 1, ECX bit 0), asked
// once per module (CPUID traps to the hypervisor in a virtual machine).
// Every x86-64 processor but the first Athlon 64 and Opteron steppings has
// it.
inline int8_t truncatingStoreKnown = -1;  // -1 until asked, then 0 or 1

inline bool hasTruncatingStore() {
    if (truncatingStoreKnown < 0) {
        uint32_t a = 1, b, c = 0, d;
        __asm__("cpuid" : "+a"(a), "=b"(b), "+c"(c), "=d"(d));
        truncatingStoreKnown = (c & 1u) != 0;
    }
    return truncatingStoreKnown != 0;
}

// Natural logarithm at extended precision: one FYL2X, ln 2 * log2(x).
// ln 2 is loaded inside the asm (FLDLN2, rounded by the caller's rounding
// mode, as the literal it replaces was) and consumed by FYL2X: taken as an
// operand, it was loaded once before the gateway's loop and held in a
// register across every element. The st(1) clobber reserves the slot it
// occupies.
inline long double logExtended(long double x) {
    long double r;
    __asm__("fldln2\n\t"
            "fxch %%st(1)\n\t"
            "fyl2x"
            : "=t"(r)
            : "0"(x)
            : "st(1)");
    return r;
}

// e^-x at extended precision for 0 <= x < 64, in round to nearest with a
// 64-bit significand: t = -x log2 e (FLDL2E, FMUL) split into its nearest
// whole number n and f = t - n (exact, |f| <= 1/2), then 2^f by F2XM1 and
// 2^n by FSCALE (exact). The error of t (log2 e and the product, each
// rounded: below 93 * 1.5 * 2^-64 absolute) becomes a relative 5.2e-18 in
// the result; F2XM1 (documented within one unit of the last place) and the
// addition of 1 add about 2^-64 each: below 2^-56 in all.
inline long double expNegExtended(long double x) {
    long double r;
    __asm__("fldl2e\n\t"
            "fmulp\n\t"
            "fchs\n\t"
            "fld %%st(0)\n\t"
            "frndint\n\t"
            "fxch %%st(1)\n\t"
            "fsub %%st(1), %%st\n\t"
            "f2xm1\n\t"
            "fld1\n\t"
            "faddp\n\t"
            "fscale\n\t"
            "fstp %%st(1)"
            : "=t"(r)
            : "0"(x)
            : "st(1)", "st(2)");
    return r;
}

// True when both units run in their default control setting: x87 round to
// nearest, 64-bit significand, exceptions masked; MXCSR round to nearest,
// exceptions masked, no flush to zero. Flags are not looked at.
inline bool defaultControlInForce() {
    return (x87ControlWord() & 0x0F3F) == (kX87DefaultControl & 0x0F3F) &&
           (mxcsr() & ~0x3Fu) == kMxcsrDefault;
}

// Cosine and sine of one angle together at extended precision with FSINCOS.
// An angle beyond its argument range (|phi| >= 2^63, only from a hostile
// generator) is first reduced modulo 2*pi, so the x87 stack stays balanced.
inline void sinCosExtended(long double phi, long double *s, long double *c) {
    long double cr, sr;
    __asm__("fsincos\n\t"
            "fnstsw %%ax\n\t"
            "testl $0x400, %%eax\n\t"
            "jz 1f\n\t"
            "fldpi\n\t"
            "fadd %%st(0)\n\t"
            "fxch %%st(1)\n"
            "2:\tfprem1\n\t"
            "fnstsw %%ax\n\t"
            "testl $0x400, %%eax\n\t"
            "jnz 2b\n\t"
            "fstp %%st(1)\n\t"
            "fsincos\n"
            "1:"
            : "=t"(cr), "=u"(sr)
            : "0"(phi)
            : "eax", "cc");
    *s = sr;
    *c = cr;
}

// x rounded to single by the x87 unit (its rounding mode) and stored: one
// FST, so that the compiler cannot route the value through SSE registers to
// merge neighbouring stores.
inline void storeSingle(float *p, long double &x) { __asm__("fsts %0" : "=m"(*p), "+t"(x)); }

// The same for a value that is not needed afterwards: FSTP pops it.
inline void storeSingleLast(float *p, long double x) { __asm__("fstps %0" : "=m"(*p) : "t"(x) : "st"); }

inline long double sqrtExtended(long double x) {
    long double r;
    __asm__("fsqrt" : "=t"(r) : "0"(x));
    return r;
}

#endif
