// How a gauge line's fields stand on its line: shared by the reader, which reads them, and the
// writer, which changes them in place.
#pragma once

#include <string_view>
#include <vector>

#include "bench/panel/panel.h"

namespace bench::panel {

struct GaugeFields {
  Span key;                   // "gauge07"
  Span value;                 // after "=", trimmed, before a // comment
  Span name;                  // "Module!Gauge"
  std::vector<Span> numbers;  // x, y, width, height as far as the line has them; "" is empty
  Span parameters;            // the text after the numbers, trimmed; absent when none
};

// The fields of "gaugeNN=Module!Gauge, x, y[, w[, h]][, parameters] // comment": from the width
// on, a field that is no number starts the parameter string.
GaugeFields split_gauge_line(std::string_view line);

}  // namespace bench::panel
