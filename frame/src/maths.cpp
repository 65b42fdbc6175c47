// The elementary functions on IEEE doubles, after the classic fdlibm designs: argument
// reduction to a small interval, then a minimax polynomial (or rational function) there, with
// the reduction's rounding error carried as a second double. Only +, -, *, / and the
// correctly rounded square root are used, each rounded to double as it happens (SSE2, no
// contraction into FMA), so every build gives the same bits.
#include "frame/maths.h"

#include <bit>
#include <cstdint>

namespace gauge::maths {
namespace {

constexpr std::uint64_t SIGN = 0x8000000000000000ULL;
constexpr std::uint64_t FRACTION = 0x000FFFFFFFFFFFFFULL;
constexpr std::uint64_t HIDDEN = 0x0010000000000000ULL;
constexpr std::uint64_t INFINITE = 0x7FF0000000000000ULL;

std::uint64_t bits_of(double x) { return std::bit_cast<std::uint64_t>(x); }
constexpr double from_bits(std::uint64_t b) { return std::bit_cast<double>(b); }
// The high 32 bits, as fdlibm reads them: sign, exponent and the top of the fraction.
std::int32_t high_word(double x) { return static_cast<std::int32_t>(bits_of(x) >> 32); }
double low_word_cleared(double x) { return from_bits(bits_of(x) & 0xFFFFFFFF00000000ULL); }
double absolute(double x) { return from_bits(bits_of(x) & ~SIGN); }
// constexpr: the constants below are in the library as it is loaded, with no code run to make them.
constexpr double constant(std::uint32_t high, std::uint32_t low) {
  return from_bits(static_cast<std::uint64_t>(high) << 32 | low);
}

// Exact products without FMA: Dekker's split into 26-bit halves.
struct Split {
  double high, low;
};
Split split(double a) {
  const double c = 134217729.0 * a;  // 2^27 + 1
  const double high = c - (c - a);
  return {high, a - high};
}
// a * b = product + error exactly (no overflow assumed).
double product_error(double a, double b, double product) {
  const Split x = split(a);
  const Split y = split(b);
  return ((x.high * y.high - product) + x.high * y.low + x.low * y.high) + x.low * y.low;
}

// --- Argument reduction: x = n * pi/2 + (y0 + y1), |y0 + y1| <= pi/4 (about). ---

const double INV_PIO2 = constant(0x3FE45F30, 0x6DC9C883);  // 2/pi
// pi/2 as three 33-bit parts and their tails: n * part is exact for n < 2^20.
const double PIO2_1 = constant(0x3FF921FB, 0x54400000);
const double PIO2_1T = constant(0x3DD0B461, 0x1A626331);
const double PIO2_2 = constant(0x3DD0B461, 0x1A600000);
const double PIO2_2T = constant(0x3BA3198A, 0x2E037073);
const double PIO2_3 = constant(0x3BA3198A, 0x2E000000);
const double PIO2_3T = constant(0x397B839A, 0x252049C1);
// pi/2 as a double and the rest.
const double PIO2_HI = constant(0x3FF921FB, 0x54442D18);
const double PIO2_LO = constant(0x3C91A626, 0x33145C07);

// The first 1,280 bits of 2/pi after the binary point, 32 to a word.
constexpr std::uint32_t TWO_OVER_PI[40] = {
    0xA2F9836E, 0x4E441529, 0xFC2757D1, 0xF534DDC0, 0xDB629599, 0x3C439041, 0xFE5163AB, 0xDEBBC561,
    0xB7246E3A, 0x424DD2E0, 0x06492EEA, 0x09D1921C, 0xFE1DEB1C, 0xB129A73E, 0xE88235F5, 0x2EBB4484,
    0xE99C7026, 0xB45F7E41, 0x3991D639, 0x835339F4, 0x9C845F8B, 0xBDF9283B, 0x1FF897FF, 0xDE05980F,
    0xEF2F118B, 0x5A0A6D1F, 0x6D367ECF, 0x27CB09B7, 0x4F463F66, 0x9E5FEA2D, 0x7527BAC7, 0xEBE5F17B,
    0x3D0739F7, 0x8A5292EA, 0x6BFB5FB1, 0x1F8D5D08, 0x56033046, 0xFC7B6BAB, 0xF0CFBC20, 0x9AF4361D,
};

std::uint64_t two_over_pi_word(int k) { return k >= 0 && k < 40 ? TWO_OVER_PI[k] : 0; }

// Bits p .. p + 31 of 2/pi (bit 1 is the first after the binary point; none before it).
std::uint32_t two_over_pi_bits(int p) {
  const int index = p - 1;
  const int word = index >= 0 ? index / 32 : -((31 - index) / 32);
  const int offset = index - 32 * word;
  const std::uint64_t pair = two_over_pi_word(word) << 32 | two_over_pi_word(word + 1);
  return static_cast<std::uint32_t>((pair << offset) >> 32);
}

// Payne and Hanek's reduction for large finite |x|: x * 2/pi modulo 8 from a window of 192
// bits of 2/pi, the bits before it giving multiples of 8 and those after it too little to
// matter.
int reduce_large(double x, double* y) {
  const std::uint64_t u = bits_of(x);
  const std::uint64_t m = (u & FRACTION) | HIDDEN;
  const int e = static_cast<int>((u >> 52) & 0x7FF) - 1075;  // |x| = m * 2^e
  const int start = e - 2;
  // The window as six 32-bit limbs, least significant first, and m times it.
  std::uint32_t w[6];
  for (int i = 0; i < 6; ++i) w[i] = two_over_pi_bits(start + 32 * (5 - i));
  const std::uint64_t m_low = m & 0xFFFFFFFF;
  const std::uint64_t m_high = m >> 32;
  std::uint32_t p[8] = {};
  std::uint64_t carry = 0;
  for (int i = 0; i < 6; ++i) {
    const std::uint64_t t = m_low * w[i] + carry;
    p[i] = static_cast<std::uint32_t>(t);
    carry = t >> 32;
  }
  p[6] = static_cast<std::uint32_t>(carry);
  carry = 0;
  for (int i = 0; i < 6; ++i) {
    const std::uint64_t t = m_high * w[i] + p[i + 1] + carry;
    p[i + 1] = static_cast<std::uint32_t>(t);
    carry = t >> 32;
  }
  p[7] = static_cast<std::uint32_t>(carry);
  // |x| * 2/pi = p * 2^-189 (mod 8): bits 189 to 191 count quarter turns, those below are the
  // fraction, brought into [-1/2, 1/2).
  int n = static_cast<int>((p[5] >> 29) & 7);
  p[5] &= 0x1FFFFFFF;
  bool negative = false;
  if ((p[5] & 0x10000000) != 0) {
    ++n;
    negative = true;
    std::uint64_t borrow = 0;
    for (int i = 0; i < 6; ++i) {  // 2^189 - fraction
      const std::uint64_t t = (i == 5 ? 0x20000000ULL : 0ULL) - p[i] - borrow;
      p[i] = static_cast<std::uint32_t>(t);
      borrow = (t >> 32) != 0 ? 1 : 0;
    }
  }
  // The fraction as a double-double, limb by limb from the top.
  double high = 0;
  double low = 0;
  double scale = from_bits(static_cast<std::uint64_t>(1023 + 160 - 189) << 52);
  for (int i = 5; i >= 0; --i) {
    const double term = static_cast<double>(p[i]) * scale;
    const double sum = high + term;
    const double lost = (high - sum) + term;  // |high| >= |term| or high is 0
    high = sum;
    low += lost;
    scale *= 0x1p-32;
  }
  const double f = high + low;
  const double f_low = low - (f - high);
  // Times pi/2.
  const double r = f * PIO2_HI;
  const double r_error = product_error(f, PIO2_HI, r) + (f * PIO2_LO + f_low * PIO2_HI);
  double y0 = r + r_error;
  double y1 = r_error - (y0 - r);
  if (negative) {
    y0 = -y0;
    y1 = -y1;
  }
  if (x < 0) {
    y[0] = -y0;
    y[1] = -y1;
    return -n;
  }
  y[0] = y0;
  y[1] = y1;
  return n;
}

int reduce(double x, double* y) {
  const std::int32_t hx = high_word(x);
  const std::int32_t ix = hx & 0x7FFFFFFF;
  if (ix < 0x4002D97C) {  // |x| < 3pi/4: one quarter turn
    if (hx > 0) {
      double z = x - PIO2_1;
      if (ix != 0x3FF921FB) {
        y[0] = z - PIO2_1T;
        y[1] = (z - y[0]) - PIO2_1T;
      } else {  // near pi/2: 33 more bits of it
        z -= PIO2_2;
        y[0] = z - PIO2_2T;
        y[1] = (z - y[0]) - PIO2_2T;
      }
      return 1;
    }
    double z = x + PIO2_1;
    if (ix != 0x3FF921FB) {
      y[0] = z + PIO2_1T;
      y[1] = (z - y[0]) + PIO2_1T;
    } else {
      z += PIO2_2;
      y[0] = z + PIO2_2T;
      y[1] = (z - y[0]) + PIO2_2T;
    }
    return -1;
  }
  if (ix <= 0x413921FB) {  // |x| up to about 2^19 * pi/2
    const double t = absolute(x);
    const int n = static_cast<int>(t * INV_PIO2 + 0.5);
    const double fn = n;
    double r = t - fn * PIO2_1;
    double w = fn * PIO2_1T;  // the first part's tail
    const int j = ix >> 20;
    y[0] = r - w;
    int i = j - ((high_word(y[0]) >> 20) & 0x7FF);
    if (i > 16) {  // cancellation: the next 33 bits
      double u = r;
      w = fn * PIO2_2;
      r = u - w;
      w = fn * PIO2_2T - ((u - r) - w);
      y[0] = r - w;
      i = j - ((high_word(y[0]) >> 20) & 0x7FF);
      if (i > 49) {  // and the next
        u = r;
        w = fn * PIO2_3;
        r = u - w;
        w = fn * PIO2_3T - ((u - r) - w);
        y[0] = r - w;
      }
    }
    y[1] = (r - y[0]) - w;
    if (hx < 0) {
      y[0] = -y[0];
      y[1] = -y[1];
      return -n;
    }
    return n;
  }
  return reduce_large(x, y);
}

// --- Kernels on [-pi/4, pi/4]; y is the tail of x. ---

const double S1 = constant(0xBFC55555, 0x55555549);
const double S2 = constant(0x3F811111, 0x1110F8A6);
const double S3 = constant(0xBF2A01A0, 0x19C161D5);
const double S4 = constant(0x3EC71DE3, 0x57B1FE7D);
const double S5 = constant(0xBE5AE5E6, 0x8A2B9CEB);
const double S6 = constant(0x3DE5D93A, 0x5ACFD57C);

double kernel_sin(double x, double y, bool tail) {
  const double z = x * x;
  const double w = z * z;
  const double r = S2 + z * (S3 + z * S4) + z * w * (S5 + z * S6);
  const double v = z * x;
  if (!tail) return x + v * (S1 + z * r);
  return x - ((z * (0.5 * y - v * r) - y) - v * S1);
}

const double C1 = constant(0x3FA55555, 0x5555554C);
const double C2 = constant(0xBF56C16C, 0x16C15177);
const double C3 = constant(0x3EFA01A0, 0x19CB1590);
const double C4 = constant(0xBE927E4F, 0x809C52AD);
const double C5 = constant(0x3E21EE9E, 0xBDB4B1C4);
const double C6 = constant(0xBDA8FAE9, 0xBE8838D4);

double kernel_cos(double x, double y) {
  const double z = x * x;
  double w = z * z;
  const double r = z * (C1 + z * (C2 + z * C3)) + w * w * (C4 + z * (C5 + z * C6));
  const double hz = 0.5 * z;
  w = 1.0 - hz;
  return w + (((1.0 - w) - hz) + (z * r - x * y));
}

const double T[] = {
    constant(0x3FD55555, 0x55555563), constant(0x3FC11111, 0x1110FE7A),
    constant(0x3FABA1BA, 0x1BB341FE), constant(0x3F9664F4, 0x8406D637),
    constant(0x3F8226E3, 0xE96E8493), constant(0x3F6D6D22, 0xC9560328),
    constant(0x3F57DBC8, 0xFEE08315), constant(0x3F4344D8, 0xF2F26501),
    constant(0x3F3026F7, 0x1A8D1068), constant(0x3F147E88, 0xA03792A6),
    constant(0x3F12B80F, 0x32F0A7E9), constant(0xBEF375CB, 0xDB605373),
    constant(0x3EFB2A70, 0x74BF7AD4),
};
const double PIO4 = constant(0x3FE921FB, 0x54442D18);
const double PIO4_LO = constant(0x3C81A626, 0x33145C07);

// -1 / (x + r) to full precision, w being x + r rounded.
double minus_reciprocal(double x, double r, double w) {
  const double z = low_word_cleared(w);
  const double v = r - (z - x);
  const double a = -1.0 / w;
  const double t = low_word_cleared(a);
  const double s = 1.0 + t * z;
  return t + a * (s + t * v);
}

// tan(x + y) (odd: tangent) or -1 / tan(x + y) (cotangent).
double kernel_tan(double x, double y, bool tangent) {
  const std::int32_t hx = high_word(x);
  const std::int32_t ix = hx & 0x7FFFFFFF;
  if (ix < 0x3E300000) {  // |x| < 2^-28
    if (tangent) return x;
    if (x == 0) return 1.0 / absolute(x);
    return minus_reciprocal(x, y, x + y);
  }
  const bool large = ix >= 0x3FE59428;  // |x| >= 0.6744: tan(pi/4 - x) is better behaved
  if (large) {
    if (hx < 0) {
      x = -x;
      y = -y;
    }
    x = (PIO4 - x) + (PIO4_LO - y);
    y = 0.0;
  }
  double z = x * x;
  double w = z * z;
  // Odd and even coefficients apart, for a shorter chain.
  double r = T[1] + w * (T[3] + w * (T[5] + w * (T[7] + w * (T[9] + w * T[11]))));
  double v = z * (T[2] + w * (T[4] + w * (T[6] + w * (T[8] + w * (T[10] + w * T[12])))));
  const double s = z * x;
  r = y + z * (s * (r + v) + y);
  r += T[0] * s;
  w = x + r;
  if (large) {
    v = tangent ? 1.0 : -1.0;
    const double sign = hx < 0 ? -1.0 : 1.0;
    return sign * (v - 2.0 * (x - (w * w / (w + v) - r)));
  }
  if (tangent) return w;
  return minus_reciprocal(x, r, w);
}

// --- Inverse sine and cosine: a rational approximation of (asin(x) - x) / x^3 on [0, 1/2]. ---

const double PS0 = constant(0x3FC55555, 0x55555555);
const double PS1 = constant(0xBFD4D612, 0x03EB6F7D);
const double PS2 = constant(0x3FC9C155, 0x0E884455);
const double PS3 = constant(0xBFA48228, 0xB5688F3B);
const double PS4 = constant(0x3F49EFE0, 0x7501B288);
const double PS5 = constant(0x3F023DE1, 0x0DFDF709);
const double QS1 = constant(0xC0033A27, 0x1C8A2D4B);
const double QS2 = constant(0x40002AE5, 0x9C598AC8);
const double QS3 = constant(0xBFE6066C, 0x1B8D0159);
const double QS4 = constant(0x3FB3B8C5, 0xB12E9282);
const double PI = constant(0x400921FB, 0x54442D18);
const double PI_LO = constant(0x3CA1A626, 0x33145C07);

double asin_ratio(double t) {
  const double p = t * (PS0 + t * (PS1 + t * (PS2 + t * (PS3 + t * (PS4 + t * PS5)))));
  const double q = 1.0 + t * (QS1 + t * (QS2 + t * (QS3 + t * QS4)));
  return p / q;
}

double not_a_number(double x) { return (x - x) / (x - x); }

// --- Inverse tangent: atan(x) = atan(c) + atan((x - c) / (1 + x c)) for c in 0.5, 1, 1.5, inf.

const double ATAN_HI[] = {
    constant(0x3FDDAC67, 0x0561BB4F),
    constant(0x3FE921FB, 0x54442D18),
    constant(0x3FEF730B, 0xD281F69B),
    constant(0x3FF921FB, 0x54442D18),
};
const double ATAN_LO[] = {
    constant(0x3C7A2B7F, 0x222F65E2),
    constant(0x3C81A626, 0x33145C07),
    constant(0x3C700788, 0x7AF0CBBD),
    constant(0x3C91A626, 0x33145C07),
};
const double AT[] = {
    constant(0x3FD55555, 0x5555550D), constant(0xBFC99999, 0x9998EBC4),
    constant(0x3FC24924, 0x920083FF), constant(0xBFBC71C6, 0xFE231671),
    constant(0x3FB745CD, 0xC54C206E), constant(0xBFB3B0F2, 0xAF749A6D),
    constant(0x3FB10D66, 0xA0D03D51), constant(0xBFADDE2D, 0x52DEFD9A),
    constant(0x3FA97B4B, 0x24760DEB), constant(0xBFA2B444, 0x2C6A6C2F),
    constant(0x3F90AD3A, 0xE322DA11),
};

}  // namespace

double sin(double x) {
  const std::int32_t ix = high_word(x) & 0x7FFFFFFF;
  if (ix <= 0x3FE921FB) {
    if (ix < 0x3E500000) return x;  // |x| < 2^-26
    return kernel_sin(x, 0.0, false);
  }
  if (ix >= 0x7FF00000) return not_a_number(x);
  double y[2];
  const int n = reduce(x, y);
  switch (n & 3) {
    case 0: return kernel_sin(y[0], y[1], true);
    case 1: return kernel_cos(y[0], y[1]);
    case 2: return -kernel_sin(y[0], y[1], true);
    default: return -kernel_cos(y[0], y[1]);
  }
}

double cos(double x) {
  const std::int32_t ix = high_word(x) & 0x7FFFFFFF;
  if (ix <= 0x3FE921FB) {
    if (ix < 0x3E46A09E) return 1.0;  // |x| < 2^-27 * sqrt(2)
    return kernel_cos(x, 0.0);
  }
  if (ix >= 0x7FF00000) return not_a_number(x);
  double y[2];
  const int n = reduce(x, y);
  switch (n & 3) {
    case 0: return kernel_cos(y[0], y[1]);
    case 1: return -kernel_sin(y[0], y[1], true);
    case 2: return -kernel_cos(y[0], y[1]);
    default: return kernel_sin(y[0], y[1], true);
  }
}

double tan(double x) {
  const std::int32_t ix = high_word(x) & 0x7FFFFFFF;
  if (ix <= 0x3FE921FB) return kernel_tan(x, 0.0, true);
  if (ix >= 0x7FF00000) return not_a_number(x);
  double y[2];
  const int n = reduce(x, y);
  return kernel_tan(y[0], y[1], (n & 1) == 0);
}

double asin(double x) {
  const std::int32_t hx = high_word(x);
  const std::int32_t ix = hx & 0x7FFFFFFF;
  if (ix >= 0x3FF00000) {  // |x| >= 1
    if (absolute(x) == 1.0) return x * PIO2_HI + x * PIO2_LO;
    return not_a_number(x);
  }
  if (ix < 0x3FE00000) {            // |x| < 0.5
    if (ix < 0x3E500000) return x;  // |x| < 2^-26
    return x + x * asin_ratio(x * x);
  }
  // asin(x) = pi/2 - 2 asin(sqrt((1 - x) / 2))
  const double t = (1.0 - absolute(x)) * 0.5;
  const double s = sqrt(t);
  double result;
  if (ix >= 0x3FEF3333) {  // |x| > 0.975
    result = PIO2_HI - (2.0 * (s + s * asin_ratio(t)) - PIO2_LO);
  } else {
    const double w = low_word_cleared(s);
    const double c = (t - w * w) / (s + w);
    const double p = 2.0 * s * asin_ratio(t) - (PIO2_LO - 2.0 * c);
    const double q = PIO4 - 2.0 * w;
    result = PIO4 - (p - q);
  }
  return hx > 0 ? result : -result;
}

double acos(double x) {
  const std::int32_t hx = high_word(x);
  const std::int32_t ix = hx & 0x7FFFFFFF;
  if (ix >= 0x3FF00000) {  // |x| >= 1
    if (x == 1.0) return 0.0;
    if (x == -1.0) return PI + 2.0 * PIO2_LO;
    return not_a_number(x);
  }
  if (ix < 0x3FE00000) {                             // |x| < 0.5
    if (ix <= 0x3C600000) return PIO2_HI + PIO2_LO;  // |x| <= 2^-57
    return PIO2_HI - (x - (PIO2_LO - x * asin_ratio(x * x)));
  }
  if (hx < 0) {  // acos(x) = pi - 2 asin(sqrt((1 + x) / 2))
    const double z = (1.0 + x) * 0.5;
    const double s = sqrt(z);
    const double w = asin_ratio(z) * s - PIO2_LO;
    return PI - 2.0 * (s + w);
  }
  // acos(x) = 2 asin(sqrt((1 - x) / 2))
  const double z = (1.0 - x) * 0.5;
  const double s = sqrt(z);
  const double df = low_word_cleared(s);
  const double c = (z - df * df) / (s + df);
  const double w = asin_ratio(z) * s + c;
  return 2.0 * (df + w);
}

double atan(double x) {
  const std::int32_t hx = high_word(x);
  const std::int32_t ix = hx & 0x7FFFFFFF;
  if (ix >= 0x44100000) {  // |x| >= 2^66, infinities and NaN
    if ((bits_of(x) & ~SIGN) > INFINITE) return x + x;
    return hx > 0 ? ATAN_HI[3] + ATAN_LO[3] : -ATAN_HI[3] - ATAN_LO[3];
  }
  int id;
  if (ix < 0x3FDC0000) {            // |x| < 0.4375
    if (ix < 0x3E400000) return x;  // |x| < 2^-27
    id = -1;
  } else {
    x = absolute(x);
    if (ix < 0x3FF30000) {    // |x| < 1.1875
      if (ix < 0x3FE60000) {  // 7/16 <= |x| < 11/16
        id = 0;
        x = (2.0 * x - 1.0) / (2.0 + x);
      } else {  // 11/16 <= |x| < 19/16
        id = 1;
        x = (x - 1.0) / (x + 1.0);
      }
    } else if (ix < 0x40038000) {  // |x| < 2.4375
      id = 2;
      x = (x - 1.5) / (1.0 + 1.5 * x);
    } else {  // 2.4375 <= |x| < 2^66
      id = 3;
      x = -1.0 / x;
    }
  }
  const double z = x * x;
  const double w = z * z;
  const double s1 =
      z * (AT[0] + w * (AT[2] + w * (AT[4] + w * (AT[6] + w * (AT[8] + w * AT[10])))));
  const double s2 = w * (AT[1] + w * (AT[3] + w * (AT[5] + w * (AT[7] + w * AT[9]))));
  if (id < 0) return x - x * (s1 + s2);
  const double result = ATAN_HI[id] - ((x * (s1 + s2) - ATAN_LO[id]) - x);
  return hx < 0 ? -result : result;
}

double atan2(double y, double x) {
  const std::uint64_t ux = bits_of(x) & ~SIGN;
  const std::uint64_t uy = bits_of(y) & ~SIGN;
  if (ux > INFINITE || uy > INFINITE) return x + y;  // NaN
  if (x == 1.0) return atan(y);
  // Quadrant: bit 0 the sign of y, bit 1 the sign of x.
  const int m = static_cast<int>((bits_of(y) >> 63) | ((bits_of(x) >> 62) & 2));
  if (uy == 0) {
    switch (m) {
      case 0:
      case 1: return y;
      case 2: return PI;
      default: return -PI;
    }
  }
  if (ux == 0) return (m & 1) != 0 ? -PIO2_HI : PIO2_HI;
  if (ux == INFINITE) {
    if (uy == INFINITE) {
      switch (m) {
        case 0: return PIO4;
        case 1: return -PIO4;
        case 2: return 3.0 * PIO4;
        default: return -3.0 * PIO4;
      }
    }
    switch (m) {
      case 0: return 0.0;
      case 1: return -0.0;
      case 2: return PI;
      default: return -PI;
    }
  }
  if (uy == INFINITE) return (m & 1) != 0 ? -PIO2_HI : PIO2_HI;
  const int k = static_cast<int>(uy >> 52) - static_cast<int>(ux >> 52);
  double z;
  if (k > 60) {  // |y / x| > 2^60
    z = PIO2_HI + 0.5 * PI_LO;
  } else if ((m & 2) != 0 && k < -60) {  // |y| / |x| < 2^-60, x < 0
    z = 0.0;
  } else if (k < -60) {  // x > 0: the quotient is its own inverse tangent
    z = atan(from_bits(uy) / from_bits(ux));
  } else {
    // The quotient q and its rounding error e: atan(q + e) = atan(q) + e / (1 + q^2). Scaled
    // by a power of two (exactly) so that the error's product does not overflow or underflow.
    double ay = from_bits(uy);
    double ax = from_bits(ux);
    if (ax > 0x1p900 || ay > 0x1p900) {
      ax *= 0x1p-200;
      ay *= 0x1p-200;
    } else if (ax < 0x1p-900 || ay < 0x1p-900) {
      ax *= 0x1p200;
      ay *= 0x1p200;
    }
    const double q = ay / ax;
    const double qx = q * ax;
    const double rest = (ay - qx) - product_error(q, ax, qx);
    z = atan(q) + rest / ax / (1.0 + q * q);
  }
  switch (m) {
    case 0: return z;
    case 1: return -z;
    case 2: return PI - (z - PI_LO);
    default: return (z - PI_LO) - PI;
  }
}

double sqrt(double x) { return __builtin_sqrt(x); }

double hypot(double x, double y) {
  std::uint64_t ux = bits_of(x) & ~SIGN;
  std::uint64_t uy = bits_of(y) & ~SIGN;
  if (ux == INFINITE || uy == INFINITE) return from_bits(INFINITE);
  if (ux > INFINITE || uy > INFINITE) return x + y;
  if (ux < uy) {
    const std::uint64_t t = ux;
    ux = uy;
    uy = t;
  }
  double a = from_bits(ux);
  double b = from_bits(uy);
  if (uy == 0) return a;
  const int ea = static_cast<int>(ux >> 52);
  if (ea - static_cast<int>(uy >> 52) > 54) return a + b;  // b's square is far below a's ulp
  // Scaled by a power of two (exactly) so that the squares neither overflow nor underflow.
  double scale = 1.0;
  if (ea > 1023 + 500) {
    a *= 0x1p-600;
    b *= 0x1p-600;
    scale = 0x1p600;
  } else if (ea < 1023 - 500) {
    a *= 0x1p600;
    b *= 0x1p600;
    scale = 0x1p-600;
  }
  // The square root of the rounded sum, then one Newton step whose remainder a^2 + b^2 - r^2 is
  // worked out exactly enough from the small difference r - a (or r - b) instead of from exact
  // products: C. F. Borges, "An improved algorithm for hypot(a, b)" (2019), without FMA.
  double r = sqrt(a * a + b * b);
  double near, far;
  if (r <= 2.0 * b) {
    const double d = r - b;
    near = a * (2.0 * d - a);
    far = (d - 2.0 * (a - b)) * d;
  } else {
    const double d = r - a;
    near = 2.0 * d * (a - 2.0 * b);
    far = (4.0 * d - b) * b + d * d;
  }
  r -= (near + far) / (2.0 * r);
  return r * scale;
}

double fmod(double x, double y) {
  const std::uint64_t sx = bits_of(x) & SIGN;
  const std::uint64_t ux = bits_of(x) & ~SIGN;
  const std::uint64_t uy = bits_of(y) & ~SIGN;
  if (uy == 0 || ux >= INFINITE || uy > INFINITE) return (x * y) / (x * y);
  if (ux < uy) return x;
  int ex = static_cast<int>(ux >> 52);
  int ey = static_cast<int>(uy >> 52);
  std::uint64_t mx = ex == 0 ? ux : (ux & FRACTION) | HIDDEN;
  const std::uint64_t my = ey == 0 ? uy : (uy & FRACTION) | HIDDEN;
  if (ex == 0) ex = 1;
  if (ey == 0) ey = 1;
  // mx * 2^(ex - ey) modulo my, eleven bits at a time: the remainder stays below 2^53.
  mx %= my;
  for (int d = ex - ey; d > 0 && mx != 0;) {
    const int step = d < 11 ? d : 11;
    mx = (mx << step) % my;
    d -= step;
  }
  if (mx == 0) return from_bits(sx);
  // The remainder is exact in y's scale; normalised, or subnormal at the bottom.
  int shift = std::countl_zero(mx) - 11;
  if (shift > ey - 1) shift = ey - 1;
  mx <<= shift;
  ey -= shift;
  if ((mx & HIDDEN) != 0) {
    return from_bits(sx | static_cast<std::uint64_t>(ey) << 52 | (mx & FRACTION));
  }
  return from_bits(sx | mx);
}

// Below 2^52, adding and taking away 2^52 (with the value's sign) rounds a value to a whole
// number, to nearest as the processor rounds. Each result has x's sign, zeros included. The
// steps are chosen without a branch: which way a value rounds is a coin toss.
namespace {

double nearest_whole(double x) {
  const double big = __builtin_copysign(0x1p52, x);
  return (x + big) - big;
}

}  // namespace

namespace portable {

double trunc(double x) {
  if (!(absolute(x) < 0x1p52)) return x;  // whole already, infinite or NaN
  const double n = nearest_whole(x);
  const double step = static_cast<double>(absolute(n) > absolute(x));
  return __builtin_copysign(absolute(n) - step, x);
}

double floor(double x) {
  if (!(absolute(x) < 0x1p52)) return x;
  const double n = nearest_whole(x);
  return __builtin_copysign(n - static_cast<double>(n > x), x);
}

double ceil(double x) {
  if (!(absolute(x) < 0x1p52)) return x;
  const double n = nearest_whole(x);
  return __builtin_copysign(n + static_cast<double>(n < x), x);
}

double round(double x) {
  const double t = trunc(x);
  // x - t is exact: t is x with its fraction bits cleared.
  const double step = static_cast<double>(absolute(x - t) >= 0.5);
  return __builtin_copysign(absolute(t) + step, x);
}

}  // namespace portable

#if defined(_WIN32)
double trunc(double x) { return portable::trunc(x); }
double floor(double x) { return portable::floor(x); }
double ceil(double x) { return portable::ceil(x); }
double round(double x) { return portable::round(x); }
#endif

}  // namespace gauge::maths
