/*
 * Turns a double into fixed-point text with up to three decimals, working on its bits in integer
 * arithmetic alone, so no floating-point step adds error. format_fixed splits the value into sign,
 * exponent and fraction, rounds once to a scaled integer and has whole_digits spell that out. The
 * unpadded text is built first, because its length decides the padding, and is then copied out
 * within the capacity.
 */
#include "frame/fixed_text.h"

#include <bit>
#include <cstdint>

namespace gauge {
namespace {

// The decimal digits of m * 2^shift (shift >= 0), most significant first, into `digits`
// (room for 330); returns their count. Limbs of nine decimal digits, least significant first.
int whole_digits(std::uint64_t m, int shift, char* digits) {
  constexpr std::uint32_t BASE = 1000000000;
  std::uint32_t limbs[40] = {static_cast<std::uint32_t>(m % BASE),
                             static_cast<std::uint32_t>(m / BASE % BASE),
                             static_cast<std::uint32_t>(m / BASE / BASE)};
  int count = 3;
  while (shift > 0) {
    const int step = shift < 28 ? shift : 28;
    std::uint64_t carry = 0;
    for (int i = 0; i < count; ++i) {
      // A limb is below 10^9 < 2^30, so after a shift of at most 28 it stays under 2^58 and adding
      // the carry cannot overflow 64 bits.
      const std::uint64_t t = (static_cast<std::uint64_t>(limbs[i]) << step) + carry;
      limbs[i] = static_cast<std::uint32_t>(t % BASE);
      carry = t / BASE;
    }
    while (carry != 0) {
      limbs[count++] = static_cast<std::uint32_t>(carry % BASE);
      carry /= BASE;
    }
    shift -= step;
  }
  while (count > 1 && limbs[count - 1] == 0) --count;
  int n = 0;
  char group[10];
  for (int i = count - 1; i >= 0; --i) {
    std::uint32_t limb = limbs[i];
    for (int k = 8; k >= 0; --k) {
      group[k] = static_cast<char>('0' + limb % 10);
      limb /= 10;
    }
    int k = 0;
    // Stops at the last digit of the group, so a value of 0 still yields "0".
    if (i == count - 1) {  // no leading zeros
      while (k < 8 && group[k] == '0') ++k;
    }
    for (; k < 9; ++k) digits[n++] = group[k];
  }
  return n;
}

}  // namespace

int format_fixed(char* out, std::size_t capacity, double value, int width, int decimals,
                 bool zeros) {
  if (decimals < 0) decimals = 0;
  if (decimals > 3) decimals = 3;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  const bool negative = (bits >> 63) != 0;
  const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & 0x000FFFFFFFFFFFFFULL;

  // The text without padding: sign, digits, point.
  char body[340];
  int length = 0;
  bool number = true;
  if (negative) body[length++] = '-';
  if (exponent == 0x7FF) {
    number = false;
    for (const char* word = fraction != 0 ? "nan" : "inf"; *word != 0; ++word) {
      body[length++] = *word;
    }
  } else {
    // |value| = m * 2^e exactly.
    const std::uint64_t m = exponent == 0 ? fraction : fraction | (1ULL << 52);
    // 1075 is the exponent bias 1023 plus the 52 fraction bits. Subnormals have no implicit
    // leading bit and share the scale of exponent 1.
    const int e = (exponent == 0 ? 1 : exponent) - 1075;
    static constexpr std::uint64_t POWERS[] = {1, 10, 100, 1000};
    char digits[340];
    int count = 0;
    if (e >= 0) {
      count = whole_digits(m, e, digits);
      for (int i = 0; i < decimals; ++i) digits[count++] = '0';
    } else {
      // round(m * 10^decimals / 2^-e), ties to even; m * 1000 < 2^63.
      const std::uint64_t x = m * POWERS[decimals];
      const int s = -e;
      std::uint64_t q = 0;
      if (s < 64) {
        q = x >> s;
        const std::uint64_t rest = x & ((1ULL << s) - 1);
        const std::uint64_t half = 1ULL << (s - 1);
        // 0.125 to two decimals is 12.5 hundredths: q is 12, even, and stays; 0.375 gives 37.5 and
        // goes up to 38.
        if (rest > half || (rest == half && (q & 1) != 0)) ++q;
      }
      // (s >= 64: x < 2^63 < half, the value rounds to 0.)
      count = whole_digits(q, 0, digits);
    }
    // At least one digit before the point, which stands before the last `decimals` digits.
    char all[340];
    int n = 0;
    // With two decimals, q = 5 becomes "005" and prints as 0.05.
    for (int i = count; i < decimals + 1; ++i) all[n++] = '0';
    for (int i = 0; i < count; ++i) all[n++] = digits[i];
    for (int i = 0; i < n; ++i) {
      if (decimals > 0 && n - i == decimals) body[length++] = '.';
      body[length++] = all[i];
    }
  }

  const int pad = width > length ? width - length : 0;
  const int total = length + pad;
  int written = 0;
  // Counts characters that don't fit too, and keeps the last byte for the terminator.
  auto put = [&](char c) {
    if (capacity > 0 && static_cast<std::size_t>(written) < capacity - 1) out[written] = c;
    ++written;
  };
  int start = 0;
  // Zeros go between sign and digits: -1.5 at width 6 with one decimal gives "-001.5". Infinities
  // and NaNs get spaces instead.
  if (zeros && number) {
    if (negative) put(body[start++]);
    for (int i = 0; i < pad; ++i) put('0');
  } else {
    for (int i = 0; i < pad; ++i) put(' ');
  }
  for (int i = start; i < length; ++i) put(body[i]);
  if (capacity > 0) {
    out[static_cast<std::size_t>(written) < capacity ? written : capacity - 1] = '\0';
  }
  // The full length even when the text was cut, so a result of capacity or more signals
  // truncation.
  return total;
}

}  // namespace gauge
