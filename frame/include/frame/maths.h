// The elementary functions the modules and the host compute with, in portable C++ on IEEE
// doubles: the same bits natively, in the 32-bit Windows build (SSE2 arithmetic, no FMA
// contraction) and on every machine that runs it, whatever its C library's own functions give.
//
// Each is within 1 ulp of glibc's over its whole domain (a million inputs each in the test).
// Argument reduction for the trigonometric functions carries far more bits than a double: a
// Cody-Waite split of pi/2 up to 2^20 * pi/2, 1,280 bits of 2/pi beyond. NaN in gives NaN out; the special values
// (infinities, signed zeros) are those of C's functions.
#pragma once

namespace gauge::maths {

double sin(double x);
double cos(double x);
double tan(double x);
double asin(double x);
double acos(double x);
double atan(double x);
double atan2(double y, double x);
double hypot(double x, double y);
double sqrt(double x);
// The exact remainder of x / y with the sign of x, as C's fmod.
double fmod(double x, double y);
// Exact, as C's: floor, ceil, toward zero, and to nearest with halves away from zero. Every
// correct implementation gives the same bits: the Windows build has its own, so that a module
// imports no maths from the C runtime; natively the C library's (the processor's rounding
// instruction) is faster.
#if defined(_WIN32)
double floor(double x);
double ceil(double x);
double trunc(double x);
double round(double x);
#else
inline double floor(double x) { return __builtin_floor(x); }
inline double ceil(double x) { return __builtin_ceil(x); }
inline double trunc(double x) { return __builtin_trunc(x); }
inline double round(double x) { return __builtin_round(x); }
#endif

// The Windows build's floor, ceil, trunc and round, in every build for their tests.
namespace portable {
double floor(double x);
double ceil(double x);
double trunc(double x);
double round(double x);
}  // namespace portable

}  // namespace gauge::maths
