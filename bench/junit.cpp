/*
 * Writes script reports as JUnit XML in one pass over the finished results. Counts adds up the
 * same figures for the whole run and for each script, and every text taken from a script or gauge
 * goes through xml before it is written. A script that stopped on an error gets one test case more
 * than it has results, and the counts allow for it.
 */
#include "bench/junit.h"

#include <cstdio>

namespace bench {
namespace {

// Length of the well-formed UTF-8 sequence at text[i], 0 when there is none.
std::size_t utf8_length(const std::string& text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = byte(i);
  const std::size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
  // Checked before the loop reads on: a sequence cut off by the end of the text counts as none.
  if (n == 0 || i + n > text.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  return n;
}

// Text as an XML attribute or element holds it. Gauge texts may be Latin-1: a byte that starts
// no UTF-8 sequence is taken as its Latin-1 character; control characters XML cannot carry
// are written as U+FFFD.
std::string xml(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The continue statements go on with the next byte of the for loop. Both kinds of quote are
    // replaced, so the result fits in an attribute as well as in an element.
    switch (c) {
      case '&': out += "&amp;"; continue;
      case '<': out += "&lt;"; continue;
      case '>': out += "&gt;"; continue;
      case '"': out += "&quot;"; continue;
      case '\'': out += "&apos;"; continue;
      default: break;
    }
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
      out += "&#xFFFD;";
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (const std::size_t n = utf8_length(text, i); n > 0) {
      out.append(text, i, n);
      // The loop adds the last step itself: after a sequence of 3 bytes, i moves on by 2 here and
      // 1 there.
      i += n - 1;
    } else {
      char ref[16];
      // A Latin-1 0xE9 at the end of a text starts no whole sequence and becomes &#xE9;.
      std::snprintf(ref, sizeof ref, "&#x%X;", c);
      out += ref;
    }
  }
  return out;
}

std::string seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", s);
  return text;
}

struct Counts {
  std::size_t tests = 0, failures = 0, skipped = 0, errors = 0;

  void add(const ScriptReport& script) {
    for (const LineResult& r : script.results) {
      ++tests;
      if (r.outcome == LineResult::Outcome::failed) ++failures;
      if (r.outcome == LineResult::Outcome::skipped) ++skipped;
    }
    if (!script.error.empty()) ++errors;
  }
  std::string attributes() const {
    // The error's own test case is counted in: 3 results, one of them failed, and an error give
    // tests 4, failures 1, errors 1.
    return "tests=\"" + std::to_string(tests + errors) + "\" failures=\"" +
           std::to_string(failures) + "\" errors=\"" + std::to_string(errors) + "\" skipped=\"" +
           std::to_string(skipped) + "\"";
  }
};

}  // namespace

void write_junit(const std::vector<ScriptReport>& scripts, std::ostream& out) {
  // Added up before anything is written, because the root element carries the totals in its
  // opening tag.
  Counts all;
  double total = 0;
  for (const ScriptReport& script : scripts) {
    all.add(script);
    total += script.seconds;
  }
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out << "<testsuites name=\"gauge-bench run\" " << all.attributes() << " time=\"" << seconds(total)
      << "\">\n";
  for (const ScriptReport& script : scripts) {
    Counts counts;
    counts.add(script);
    out << "  <testsuite name=\"" << xml(script.file) << "\" " << counts.attributes() << " time=\""
        << seconds(script.seconds) << "\">\n";
    for (const LineResult& r : script.results) {
      // The class is the script that was run; the name carries the file and line recorded with the
      // result itself.
      out << "    <testcase classname=\"" << xml(script.file) << "\" name=\""
          << xml(r.file + ":" + std::to_string(r.line) + ": " + r.text) << "\"";
      switch (r.outcome) {
        case LineResult::Outcome::passed: out << "/>\n"; break;
        case LineResult::Outcome::skipped:
          out << ">\n      <skipped message=\"this bench has no renderer\"/>\n    </testcase>\n";
          break;
        case LineResult::Outcome::failed:
          out << ">\n      <failure message=\"" << xml(r.message) << "\">"
              << xml(r.file + ":" + std::to_string(r.line) + ": " + r.message)
              << "</failure>\n    </testcase>\n";
          break;
      }
    }
    if (!script.error.empty()) {
      // The script stopped at its own mistake: its remaining lines never ran.
      out << "    <testcase classname=\"" << xml(script.file) << "\" name=\"" << xml(script.file)
          << "\">\n      <error message=\"" << xml(script.error) << "\">" << xml(script.error)
          << "</error>\n    </testcase>\n";
    }
    out << "  </testsuite>\n";
  }
  out << "</testsuites>\n";
}

}  // namespace bench
