// Fixed-point text of a double, as printf's "%W.Df" and "%0W.Df" write it, worked out exactly in
// integers: the same characters in every build, and no floating-point unit involved (the 32-bit
// C runtime's printf converts in x87 extended precision).
#pragma once

#include <cstddef>

namespace gauge {

// Writes `value` with `decimals` digits after the point (0 to 3), right-aligned in at least
// `width` characters, padded with spaces or, with `zeros`, with zeros after the sign. Rounds
// the exact value to nearest, ties to even; NaN is "nan" or "-nan" and infinities "inf" and
// "-inf", space-padded. Like snprintf: writes at most capacity - 1 characters and a NUL, and
// returns the length of the whole text.
int format_fixed(char* out, std::size_t capacity, double value, int width, int decimals,
                 bool zeros = false);

}  // namespace gauge
