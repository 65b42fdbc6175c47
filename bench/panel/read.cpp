// The reader: lines, sections and keys as authors write them, then the windows the simulator
// creates from them.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <ostream>
#include <set>

#include "bench/panel/lines.h"
#include "bench/panel/modules.h"
#include "bench/panel/panel.h"
#include "bench/panel/text.h"
#include "frame/parameters.h"
#include "host/numbers.h"

namespace bench::panel {

std::string Message::str() const {
  // Indexed by the numeric value of Severity, so this order must follow the enum: note 0, warning
  // 1, error 2.
  static const char* const names[] = {"note", "warning", "error"};
  std::string out = file + ":";
  if (line > 0) out += std::to_string(line) + ":";
  return out + " " + names[static_cast<int>(severity)] + ": " + text;
}

// Undoes split_source(): byte order mark, line texts and each line's own ending join up to the
// same bytes that were read, mixed line endings included.
std::string Source::text() const {
  std::string out = bom ? "\xEF\xBB\xBF" : "";
  for (const SourceLine& line : lines) out += line.text + line.end;
  return out;
}

// Cuts the text at '\n' and keeps each line's ending beside its text. "a\r\nb" gives "a" with
// "\r\n" and "b" with an empty ending. A final line break does not add an empty line after it, and
// empty input gives no lines. A carriage return in the middle of a line stays in the text.
Source split_source(const std::string& file, std::string_view text) {
  Source source;
  source.file = file;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") {
    source.bom = true;
    text.remove_prefix(3);
  }
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    SourceLine line;
    if (end == std::string_view::npos) {
      // A file may end in a carriage return alone: the end of its last line.
      std::string_view last = text.substr(start);
      if (!last.empty() && last.back() == '\r') {
        last.remove_suffix(1);
        line.end = "\r";
      }
      line.text = std::string(last);
      start = text.size();
    } else {
      std::size_t stop = end;
      line.end = "\n";
      // The test stop > start keeps the look-back inside this line, so an empty line never
      // inspects a byte that belongs to the line before.
      if (stop > start && text[stop - 1] == '\r') {
        --stop;
        line.end = "\r\n";
      }
      line.text = std::string(text.substr(start, stop - start));
      start = end + 1;
    }
    source.lines.push_back(std::move(line));
  }
  return source;
}

bool Panel::has_errors() const {
  return std::any_of(messages.begin(), messages.end(),
                     [](const Message& m) { return m.severity == Severity::error; });
}

// Searches the windows before the virtual cockpits and returns a pointer into the panel's own
// vectors, which holds until those vectors change; null when no window has the ident.
const Window* Panel::find(std::uint32_t ident) const {
  for (const auto* list : {&windows, &vcockpits}) {
    for (const Window& w : *list) {
      if (w.ident == ident) return &w;
    }
  }
  return nullptr;
}

void sort_messages(std::vector<Message>& messages) {
  std::vector<std::string> files;
  for (const Message& m : messages) {
    if (std::find(files.begin(), files.end(), m.file) == files.end()) files.push_back(m.file);
  }
  auto key = [&](const Message& m) {
    const auto at = std::find(files.begin(), files.end(), m.file) - files.begin();
    return std::make_pair(at, m.line == 0 ? std::numeric_limits<int>::max() : m.line);
  };
  std::stable_sort(messages.begin(), messages.end(),
                   [&](const Message& a, const Message& b) { return key(a) < key(b); });
}

// Relies on Severity rising from note to error: lowest = warning prints warnings and errors and
// drops notes.
void print_messages(const Panel& panel, std::ostream& out, Severity lowest) {
  for (const Message& m : panel.messages) {
    if (m.severity >= lowest) out << m.str() << "\n";
  }
}

// Returns positions in the line, not text, so that a caller can find each field again in the
// source. "gauge00=M!G, 10, 20, , 30, abc,def" gives the name M!G, the numbers 10, 20, empty and
// 30, and the parameters "abc,def" with their comma. Without an equals sign the result stays as
// default-constructed.
GaugeFields split_gauge_line(std::string_view line) {
  GaugeFields f;
  // Works by pointer difference, so the part must be a view into the same line; a copy of the text
  // would give meaningless offsets.
  auto span = [&](std::string_view part) {
    const std::size_t begin = static_cast<std::size_t>(part.data() - line.data());
    return Span{begin, begin + part.size()};
  };
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return f;
  f.key = span(trim(line.substr(0, equals)));
  std::string_view value = line.substr(equals + 1);
  if (const std::size_t comment = value.find("//"); comment != std::string_view::npos) {
    value = value.substr(0, comment);
  }
  value = trim(value);
  // Pins an empty value to the place just after the equals sign, so that the span taken from it
  // lies at a known point of the line.
  if (value.empty()) value = line.substr(equals + 1, 0);
  f.value = span(value);
  const std::size_t first_comma = value.find(',');
  f.name = span(trim(value.substr(0, first_comma)));
  if (first_comma == std::string_view::npos) return f;
  std::size_t at = first_comma + 1;
  while (true) {
    const std::size_t comma = value.find(',', at);
    const std::string_view raw =
        value.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
    const std::string_view field = trim(raw);
    // The first two fields count as numbers whatever they hold, so a mistyped x is reported by
    // gauge_line() instead of becoming a parameter. From the third on, a field that is not empty
    // and not a number starts the parameters: "M!G,10,20,abc" has two numbers and "abc". After
    // four numbers the rest is parameters even when it looks numeric.
    if (f.numbers.size() == 4 ||
        (f.numbers.size() >= 2 && !field.empty() && !host::parse_number(field))) {
      // Taken from the start of this field to the end of the value, not from the field alone,
      // because a parameter string may hold commas itself.
      const std::string_view rest = trim(value.substr(at));
      if (!rest.empty()) f.parameters = span(rest);
      break;
    }
    // An empty field stands where its text would go: after the blanks that follow the comma.
    f.numbers.push_back(field.empty() ? span(raw.substr(raw.size())) : span(field));
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  return f;
}

namespace {

namespace fs = std::filesystem;

// Idents the bench gives windows that have none of their own: above every ident a parameter
// string can name, so that no toggle reaches them.
constexpr std::uint32_t PRIVATE_IDENT = 0x80000000u;
// Section numbers have at most three digits, so virtual cockpits use 0x80010000 to 0x800103E7 and
// stay clear of the private window idents, which end at 0x8000003F.
constexpr std::uint32_t VCOCKPIT_IDENT = 0x80010000u;

// The highest window number that can be created; read() reports a title above it as not created.
constexpr int LAST_WINDOW = 63;

// The background bitmap keys of a window and where the model keeps each.
struct BitmapKey {
  const char* key;
  std::string Bitmaps::*file;
  int Bitmaps::*line;
};
// window_key() looks a lower-case key up here and stores both the file name and its line through
// the member pointers, so another bitmap key needs one row and its two fields in Bitmaps.
const BitmapKey BITMAP_KEYS[] = {
    {"file", &Bitmaps::file, &Bitmaps::file_line},
    {"file_1024", &Bitmaps::file_1024, &Bitmaps::file_1024_line},
    {"file_night", &Bitmaps::file_night, &Bitmaps::file_night_line},
    {"file_1024_night", &Bitmaps::file_1024_night, &Bitmaps::file_1024_night_line},
};

// One key=value line. Its line number counts from 1 and leads back to the raw text in the panel's
// source, which gauge_line() reads again to get spans.
struct Entry {
  int line = 0;
  std::string key;           // as written, trimmed
  std::string lower;         // the key in lower case
  std::string value;         // trimmed, its trailing // comment cut, [Strings] applied
  bool substituted = false;  // [Strings] changed it: its spans are not the line's
};

// Entries stay in file order, and a repeated key is kept as a further entry: what a repeat means
// is left to the code that reads the section.
struct Section {
  int line = 0;
  std::string name;   // as written between the brackets, trimmed
  std::string lower;  // lower case
  std::vector<Entry> entries;
};

// Turns the panel's source lines into sections, then the sections into windows, in the order
// sections(), read(), sizes(), finish(). It holds no results of its own: messages, colours and
// windows go straight into the panel it refers to, so several readers can work on one panel in
// turn. The panel and the options must outlive it.
class Reader {
 public:
  Reader(Panel& panel, const LoadOptions& options) : panel_(panel), options_(options) {}

  void note(int line, std::string text) { add(Severity::note, line, std::move(text)); }
  void warning(int line, std::string text) { add(Severity::warning, line, std::move(text)); }
  void error(int line, std::string text) { add(Severity::error, line, std::move(text)); }
  // Files the message under the panel's current file name. follow_alias() changes that name, so a
  // message about the first file has to be added before the switch.
  void add(Severity severity, int line, std::string text) {
    panel_.messages.push_back({severity, panel_.file, line, std::move(text)});
  }

  // Keeps each key once, in order of first use. The keys are gathered here and told by finish() in
  // a single note, not at each place where they occur.
  void unhonoured(const std::string& key) {
    if (std::find(panel_.unhonoured.begin(), panel_.unhonoured.end(), key) ==
        panel_.unhonoured.end()) {
      panel_.unhonoured.push_back(key);
    }
  }

  // Lines into sections and keys.
  std::vector<Section> sections() {
    std::vector<Section> out;
    // Points into the vector being filled. A new section may move the older ones, but the pointer
    // is set again to the newest section straight afterwards, so it never refers to a moved one.
    Section* current = nullptr;
    for (std::size_t i = 0; i < panel_.source.lines.size(); ++i) {
      const int number = static_cast<int>(i) + 1;
      const std::string& text = panel_.source.lines[i].text;
      const std::string_view line = trim(text);
      if (line.empty() || line[0] == ';' || line.substr(0, 2) == "//") continue;
      if (line[0] == '[') {
        const std::size_t close = line.find(']');
        // An unterminated name opens no section, so the keys that follow still go to the section
        // before it.
        if (close == std::string_view::npos) {
          warning(number, "unterminated section name " + quote(line) + ": the line is skipped");
          continue;
        }
        if (!trim(line.substr(close + 1)).empty() &&
            trim(line.substr(close + 1)).substr(0, 2) != "//") {
          note(number, "text after the section's name is skipped");
        }
        Section& section = out.emplace_back();
        section.line = number;
        section.name = std::string(trim(line.substr(1, close - 1)));
        section.lower = lower(section.name);
        current = &section;
        continue;
      }
      // Searches the untrimmed line for the first equals sign; later ones belong to the value, so
      // "title=a=b" has the value "a=b".
      const std::size_t equals = text.find('=');
      if (equals == std::string::npos) {
        note(number, "a line without \"=\" is skipped");
        continue;
      }
      if (current == nullptr) {
        warning(number, "a key before the first section is skipped");
        continue;
      }
      Entry entry;
      entry.line = number;
      entry.key = std::string(trim(std::string_view(text).substr(0, equals)));
      entry.lower = lower(entry.key);
      std::string_view value = std::string_view(text).substr(equals + 1);
      // The same cut as in split_gauge_line(): the first "//" ends the value wherever it stands,
      // so the entry's value and the fields taken from the raw line agree.
      if (const std::size_t comment = value.find("//"); comment != std::string_view::npos) {
        value = value.substr(0, comment);
      }
      entry.value = std::string(trim(value));
      current->entries.push_back(std::move(entry));
    }
    return out;
  }

  // [Strings]: "name"=value (quotes optional); %name% elsewhere is replaced by the value.
  void strings(std::vector<Section>& sections) {
    std::map<std::string, std::string> names;
    for (const Section& s : sections) {
      if (s.lower != "strings") continue;
      for (const Entry& e : s.entries) {
        std::string name = e.lower;
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
          name = name.substr(1, name.size() - 2);
        }
        std::string value = e.value;
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
          value = value.substr(1, value.size() - 2);
        }
        // emplace() leaves an existing name alone, so the first definition wins.
        names.emplace(name, value);
      }
    }
    if (names.empty()) return;
    for (Section& s : sections) {
      if (s.lower == "strings") continue;
      for (Entry& e : s.entries) {
        if (e.value.find('%') == std::string::npos) continue;
        std::string out;
        std::size_t at = 0;
        bool changed = false;
        // Copies text up to each known %name%, then its value, and goes on behind it; inserted
        // text is not scanned again, so a value that contains a percent sign cannot cause a loop.
        while (at < e.value.size()) {
          const std::size_t open = e.value.find('%', at);
          const std::size_t close =
              open == std::string::npos ? std::string::npos : e.value.find('%', open + 1);
          if (close == std::string::npos) break;
          const auto found = names.find(lower(e.value.substr(open + 1, close - open - 1)));
          // An unknown name is copied without its closing percent sign, which may open the next
          // name. In "%a%b%" with just b defined, "%a" is copied, the scan resumes at the second
          // sign, and %b% is replaced.
          if (found == names.end()) {
            out += e.value.substr(at, close - at);
            at = close;
            continue;
          }
          out += e.value.substr(at, open - at) + found->second;
          at = close + 1;
          changed = true;
        }
        if (!changed) continue;
        out += e.value.substr(std::min(at, e.value.size()));
        e.value = std::string(trim(out));
        e.substituted = true;
      }
    }
  }

  // Expects a key already in lower case and asks for at least one digit, so "gauge" alone is not a
  // gauge key.
  static bool is_gauge_key(const std::string& key) {
    return key.size() > 5 && key.rfind("gauge", 0) == 0 &&
           std::all_of(key.begin() + 5, key.end(), [](char c) { return c >= '0' && c <= '9'; });
  }

  // The limit on length comes before the conversion, so std::stoi cannot overflow: three digits
  // reach 999, six reach 999999. Leading zeros do not matter, so "0" and "00" are the same number
  // and [Window0] and [Window00] count as duplicates.
  static std::optional<int> number_of(std::string_view digits, std::size_t longest = 3) {
    if (digits.empty() || digits.size() > longest ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return std::nullopt;
    }
    return std::stoi(std::string(digits));
  }

  // A decimal integer within what a window can hold; empty for anything else.
  static std::optional<int> integer(std::string_view text) {
    const auto value = host::parse_number(trim(text));
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    // The range is checked before the cast to int, which would be undefined for a value that does
    // not fit. 12.5 is refused, not rounded.
    if (!value || !(*value >= -100000 && *value <= 100000) || *value != std::trunc(*value)) {
      return std::nullopt;
    }
    return static_cast<int>(*value);
  }

  static std::optional<double> fraction(std::string_view text) {
    const auto value = host::parse_number(trim(text));
    if (!value || !std::isfinite(*value) || std::fabs(*value) > 1e6) return std::nullopt;
    return *value;
  }

  // Returns at least one field, even for empty text, which is why callers may read parts[0]
  // without a check. "1,,2" gives "1", an empty field and "2". The views point into the text
  // passed in, so that text has to outlive them.
  static std::vector<std::string_view> fields(std::string_view text) {
    std::vector<std::string_view> out;
    while (true) {
      const std::size_t comma = text.find(',');
      out.push_back(trim(text.substr(0, comma)));
      if (comma == std::string_view::npos) break;
      text.remove_prefix(comma + 1);
    }
    return out;
  }

  // All or nothing: one bad component, or a count other than three, gives a warning and no colour,
  // never a half-filled one.
  std::optional<Colour> colour(const Entry& e) {
    const auto parts = fields(e.value);
    Colour c;
    std::uint8_t* into[] = {&c.r, &c.g, &c.b};
    if (parts.size() == 3) {
      bool good = true;
      for (int i = 0; i < 3; ++i) {
        const auto v = integer(parts[static_cast<std::size_t>(i)]);
        if (!v || *v < 0 || *v > 255)
          good = false;
        else
          *into[i] = static_cast<std::uint8_t>(*v);
      }
      if (good) return c;
    }
    warning(e.line, e.key + " " + quote(e.value) + " is no colour R,G,B (0 to 255): it is skipped");
    return std::nullopt;
  }

  // Leaves both outputs untouched on bad input. A single number sets the first and clears the
  // second, so a value left by an earlier line with the same key does not survive next to the new
  // one.
  void pair(const Entry& e, std::optional<double>& first, std::optional<double>& second) {
    const auto parts = fields(e.value);
    const auto a = fraction(parts[0]);
    const auto b = parts.size() > 1 ? fraction(parts[1]) : std::optional<double>();
    if (!a || parts.size() > 2 || (parts.size() == 2 && !b)) {
      warning(e.line, e.key + " " + quote(e.value) + " is not one or two numbers: it is skipped");
      return;
    }
    first = a;
    second = b;
  }

  void ident(Window& w, const Entry& e) {
    // Set before the value is checked, so read() can tell a window without an ident line from one
    // whose ident was refused, and does not warn about the refused one a second time.
    w.ident_line = e.line;
    for (const auto& named : gauge::parameters::WINDOW_NAMES) {
      if (same_letters(e.value, named.name)) {
        w.ident = static_cast<std::uint32_t>(named.ident);
        return;
      }
    }
    // Names are tried before numbers, and a number has to lie below PRIVATE_IDENT, so a panel
    // cannot claim by number an ident from the range the bench hands out itself.
    if (const auto n = host::parse_unsigned(e.value); n && *n < PRIVATE_IDENT) {
      w.ident = *n;
      return;
    }
    w.ident_private = true;
    warning(e.line, "ident " + quote(e.value) +
                        " is no window number or name the bench knows: the window gets an ident "
                        "of its own, which no toggle reaches");
  }

  void size_mm(Window& w, const Entry& e) {
    const auto parts = fields(e.value);
    const auto width = integer(parts[0]);
    // A height left out becomes 0, which tells sizes() to work it out: "640" gives 640 and 0. A
    // written 0, as in "640,0", is refused so that it is not mistaken for a height left out.
    const auto height = parts.size() > 1 ? integer(parts[1]) : std::optional<int>(0);
    if (!width || !height || *width <= 0 || *height < 0 || parts.size() > 2 ||
        (parts.size() == 2 && *height == 0)) {
      warning(e.line,
              "size_mm " + quote(e.value) + " is not one or two positive numbers: it is skipped");
      return;
    }
    w.size_mm_width = *width;
    w.size_mm_height = *height;
    w.size_line = e.line;
  }

  void pixel_size(Window& w, const Entry& e) {
    const auto parts = fields(e.value);
    const auto width = integer(parts[0]);
    // One number means a square: "256" gives 256 x 256. With three or more fields the height is
    // also taken from the width, but the count is refused just below.
    const auto height = parts.size() == 2 ? integer(parts[1]) : width;
    if (!width || !height || *width <= 0 || *height <= 0 || parts.size() > 2) {
      warning(e.line, "pixel_size " + quote(e.value) + " is not a positive size: it is skipped");
      return;
    }
    w.pixel_width = *width;
    w.pixel_height = *height;
  }

  // "Module!Gauge, x, y[, w[, h]][, parameters]", fields empty or left out as authors do.
  void gauge_line(Window& w, const Entry& e, int number) {
    Gauge g;
    g.line = e.line;
    g.key = e.key;
    g.number = number;
    // The line as written, or as [Strings] made it (whose fields stand on no line).
    const std::string substituted = e.key + "=" + e.value;
    const std::string_view line =
        e.substituted
            ? std::string_view(substituted)
            : std::string_view(panel_.source.lines[static_cast<std::size_t>(e.line - 1)].text);
    const GaugeFields fields = split_gauge_line(line);
    auto text = [&](const Span& s) { return line.substr(s.begin, s.end - s.begin); };
    const std::string_view name = text(fields.name);
    const std::size_t bang = name.find('!');
    // Both sides of the exclamation mark must hold something: "!Alt" and "Mod!" are refused.
    if (bang == std::string_view::npos || bang == 0 || bang + 1 == name.size()) {
      warning(e.line, "expected Module!Gauge, got " + quote(name) + ": the line is skipped");
      return;
    }
    g.module_path = std::string(trim(name.substr(0, bang)));
    g.name = std::string(trim(name.substr(bang + 1)));
    // The path as written stays in module_path; this copy loses its folders and known suffix, with
    // either kind of slash: "dir\My.gau" becomes "My".
    std::string module = g.module_path;
    if (const std::size_t slash = module.find_last_of("/\\"); slash != std::string::npos) {
      module = module.substr(slash + 1);
    }
    for (const char* suffix : {".gau", ".dll", ".so"}) {
      const std::size_t n = std::char_traits<char>::length(suffix);
      // A name that is nothing but a suffix is kept, because the length must exceed the suffix's.
      // The suffixes are tried once each in this order, so "X.dll.gau" ends as "X" but "X.gau.dll"
      // as "X.gau".
      if (module.size() > n &&
          same_letters(std::string_view(module).substr(module.size() - n), suffix)) {
        module.resize(module.size() - n);
      }
    }
    g.module = std::string(trim(module));
    // Happens when the path ends in a slash, as in "dir/!Alt": the name before the mark is not
    // empty, but no module is left.
    if (g.module.empty()) {
      warning(e.line, "expected Module!Gauge, got " + quote(name) + ": the line is skipped");
      return;
    }
    if (fields.parameters.present()) g.parameters = std::string(text(fields.parameters));
    // Three parallel arrays in the order of the fields on the line. split_gauge_line() gives at
    // most four numbers, so the index stays within them.
    const char* names[] = {"x", "y", "width", "height"};
    std::optional<int>* given[] = {&g.x_given, &g.y_given, &g.width_given, &g.height_given};
    Span* spans[] = {&g.x_span, &g.y_span, &g.width_span, &g.height_span};
    for (std::size_t i = 0; i < fields.numbers.size(); ++i) {
      // Recorded before the field is judged, so an empty or bad field still has its place on the
      // line. A substituted entry gets no spans, since its offsets count in the expanded text.
      if (!e.substituted) *spans[i] = fields.numbers[i];
      const std::string_view field = text(fields.numbers[i]);
      if (field.empty()) continue;
      const auto n = integer(field);
      if (!n) {
        warning(e.line, std::string("bad ") + names[i] + " " + quote(field) + " of " + g.label() +
                            ": taken as " + (i < 2 ? "0" : "not given"));
        continue;
      }
      // Negative x and y are kept, so a gauge may start left of or above its window; a negative
      // width or height counts as not given.
      if (i >= 2 && *n < 0) {
        warning(e.line, std::string("a negative ") + names[i] + " (" + std::to_string(*n) +
                            ") of " + g.label() + ": taken as not given");
        continue;
      }
      if (i >= 2 && *n == 0) continue;  // 0: the gauge's own size
      *given[i] = *n;
    }
    if (!g.x_given || !g.y_given) {
      std::string which = !g.x_given && !g.y_given ? "x and y" : !g.x_given ? "x" : "y";
      warning(e.line, g.label() + " has no " + which + ": placed at " +
                          (!g.x_given && !g.y_given ? "0,0" : which + " 0"));
    }
    // x_given and y_given stay empty when the line named no usable number, while x and y hold the
    // position in use, so a default 0 can be told from a written one.
    g.x = g.x_given.value_or(0);
    g.y = g.y_given.value_or(0);
    w.gauges.push_back(std::move(g));
  }

  // Sends one entry to the code for its key. A repeated plain key replaces the earlier value,
  // while gauge lines add up in file order.
  void window_key(Window& w, const Entry& e) {
    const std::string& k = e.lower;
    // Gauge numbers run as high as a panel needs (a generated one may hold thousands).
    if (k.rfind("gauge", 0) == 0 && number_of(k.substr(5), 6)) {
      gauge_line(w, e, *number_of(k.substr(5), 6));
    } else if (k.rfind("gauge", 0) == 0 && k.size() > 5 &&
               std::all_of(k.begin() + 5, k.end(), ::isdigit)) {
      warning(e.line, "gauge number " + quote(e.key) + " is too large: the line is skipped");
    } else if (k == "size_mm") {
      size_mm(w, e);
    } else if (k == "ident") {
      ident(w, e);
    } else if (k == "visible") {
      // Hidden by exactly "0"; other values, an empty one included, make the window visible.
      w.visible = e.value != "0";
    } else if (const auto* bitmap = std::find_if(std::begin(BITMAP_KEYS), std::end(BITMAP_KEYS),
                                                 [&](const BitmapKey& b) { return k == b.key; });
               bitmap != std::end(BITMAP_KEYS)) {
      w.bitmaps.*bitmap->file = e.value;
      w.bitmaps.*bitmap->line = e.line;
    } else if (k == "background_color") {
      w.background_color = colour(e);
    } else if (k == "window_pos") {
      pair(e, w.pos_x, w.pos_y);
    } else if (k == "window_size") {
      pair(e, w.size_x, w.size_y);
    } else if (k == "window_size_ratio" || k == "windowsize_ratio") {
      w.size_ratio = fraction(e.value);
      if (!w.size_ratio || *w.size_ratio <= 0) {
        w.size_ratio.reset();
        warning(e.line, e.key + " " + quote(e.value) + " is no positive number: it is skipped");
      }
    } else if (k == "position") {
      const auto n = integer(e.value);
      if (n && *n >= 0 && *n <= 8)
        w.position = *n;
      else
        warning(e.line, "position " + quote(e.value) + " is not 0 to 8: it is skipped");
    } else if (k == "zorder") {
      const auto n = integer(e.value);
      if (n)
        w.zorder = *n;
      else
        warning(e.line, "zorder " + quote(e.value) + " is no number: it is skipped");
    } else if (k == "pixel_size" && w.kind == Window::Kind::vcockpit) {
      pixel_size(w, e);
    } else if (k == "texture" && w.kind == Window::Kind::vcockpit) {
      w.texture = e.value;
    } else {
      unhonoured(k);
    }
  }

  Window window(const Section& s, Window::Kind kind, int number) {
    Window w;
    w.kind = kind;
    w.number = number;
    w.line = s.line;
    for (const Entry& e : s.entries) window_key(w, e);
    return w;
  }

  // Collects titles and sections first, because they may come in any order, and creates windows
  // afterwards from both. Strings are replaced before anything else, as all later steps read the
  // values.
  void read(std::vector<Section>& sections) {
    strings(sections);
    // [Window Titles]: WindowNN=title, any order.
    std::map<int, std::pair<int, std::string>> titles;  // number: line, title
    // These maps point into the sections vector, which must not grow or shrink until the windows
    // are built.
    std::map<int, const Section*> window_sections;
    std::map<int, const Section*> vcockpit_sections;
    for (const Section& s : sections) {
      if (s.lower == "window titles") {
        for (const Entry& e : s.entries) {
          const auto n =
              e.lower.rfind("window", 0) == 0 ? number_of(e.lower.substr(6)) : std::optional<int>();
          if (!n && is_gauge_key(e.lower)) {
            warning(e.line, "a gauge line in [" + s.name + "], which is no window: it is skipped");
            continue;
          }
          if (!n) {
            note(e.line, quote(e.key) + " is no WindowNN title: it is skipped");
            continue;
          }
          // The first title for a number stays and later ones are reported; the two section maps
          // below follow the same rule.
          const auto [first, added] = titles.emplace(*n, std::make_pair(e.line, e.value));
          if (!added) {
            warning(e.line, "Window" + two_digits(*n) + " has a title already (line " +
                                std::to_string(first->second.first) + "): this one is skipped");
          }
        }
      } else if (s.lower.rfind("window", 0) == 0 && number_of(s.lower.substr(6))) {
        const int n = *number_of(s.lower.substr(6));
        const auto [first, added] = window_sections.emplace(n, &s);
        if (!added) {
          warning(s.line, "[Window" + two_digits(n) + "] comes again (first at line " +
                              std::to_string(first->second->line) + "): this one is not read");
        }
      } else if (s.lower.rfind("vcockpit", 0) == 0 && number_of(s.lower.substr(8))) {
        const int n = *number_of(s.lower.substr(8));
        const auto [first, added] = vcockpit_sections.emplace(n, &s);
        if (!added) {
          warning(s.line, "[Vcockpit" + two_digits(n) + "] comes again (first at line " +
                              std::to_string(first->second->line) + "): this one is not read");
        }
      } else if (s.lower == "color") {
        for (const Entry& e : s.entries) {
          if (e.lower == "day")
            panel_.colours.day = colour(e);
          else if (e.lower == "night")
            panel_.colours.night = colour(e);
          else if (e.lower == "luminous")
            panel_.colours.luminous = colour(e);
          else
            unhonoured(e.lower);
        }
      } else if (s.lower == "strings" || s.lower == "fltsim") {
      } else {
        unhonoured("[" + s.lower + "]");
        // Gauge lines outside a window (a section name mistyped) are told, not passed over.
        for (const Entry& e : s.entries) {
          if (is_gauge_key(e.lower)) {
            warning(e.line, "a gauge line in [" + s.name + "], which is no window: it is skipped");
          }
        }
      }
    }

    // Windows from Window00 up to the first break in the numbers, or Window63.
    int created = 0;
    while (created <= LAST_WINDOW && titles.count(created) != 0) ++created;
    for (const auto& [n, title] : titles) {
      if (n >= created) {
        warning(title.first,
                "Window" + two_digits(n) + " is not created: " +
                    (n > LAST_WINDOW ? std::string("the simulator creates Window00 to Window63")
                                     : "the titles break after " +
                                           (created == 0 ? std::string("nothing (no Window00)")
                                                         : "Window" + two_digits(created - 1))));
      } else if (window_sections.count(n) == 0) {
        warning(title.first, "Window" + two_digits(n) + " has no [Window" + two_digits(n) +
                                 "] section: it is not created");
      }
    }
    for (const auto& [n, section] : window_sections) {
      if (titles.count(n) == 0) {
        warning(section->line,
                "[Window" + two_digits(n) + "] has no title in [Window Titles]: it is not created");
      }
    }
    std::map<std::uint32_t, const Window*> idents;
    // Sections are parsed here and not earlier, so a window that is not created gives no messages
    // about its keys or gauges.
    for (int n = 0; n < created; ++n) {
      const auto found = window_sections.find(n);
      if (found == window_sections.end()) continue;
      Window w = window(*found->second, Window::Kind::window, n);
      // The loop runs below the count, so this title exists and the lookup with [] adds no empty
      // one.
      w.title_line = titles[n].first;
      w.title = titles[n].second;
      if (w.ident_line == 0) {
        w.ident_private = true;
        warning(w.line, "[Window" + two_digits(n) +
                            "] has no ident: it gets one of its own, which no toggle reaches");
      }
      if (w.ident_private) w.ident = PRIVATE_IDENT + static_cast<std::uint32_t>(n);
      panel_.windows.push_back(std::move(w));
    }
    // A pass of its own because the map keeps pointers into the vector, which would not survive
    // its growth. Windows stand in rising number, so of two with the same ident the lower number
    // keeps it.
    for (Window& w : panel_.windows) {
      const auto [first, added] = idents.emplace(w.ident, &w);
      if (!added) {
        warning(w.ident_line, "[Window" + two_digits(w.number) + "] has the ident " +
                                  std::to_string(w.ident) + " of [Window" +
                                  two_digits(first->second->number) + "] (line " +
                                  std::to_string(first->second->line) +
                                  "): it gets one of its own, which no toggle reaches");
        // Built from the window number, which is unique, so the replacement cannot meet the
        // private ident of another window.
        w.ident = PRIVATE_IDENT + static_cast<std::uint32_t>(w.number);
        w.ident_private = true;
      }
    }
    for (const auto& [n, section] : vcockpit_sections) {
      Window w = window(*section, Window::Kind::vcockpit, n);
      // Replaces whatever an ident key in the section set. Virtual cockpits need no title and no
      // unbroken numbering, so each section read gives one.
      w.ident = VCOCKPIT_IDENT + static_cast<std::uint32_t>(n);
      w.title = w.texture;
      panel_.vcockpits.push_back(std::move(w));
    }
  }

  // Sizes: a one-number size_mm takes its height from the background bitmap's proportions,
  // without one from the lowest edge of its gauges; a virtual cockpit is drawn at pixel_size.
  void sizes(Window& w) {
    std::optional<PixelSize> bitmap;
    if (options_.background_size) bitmap = options_.background_size(panel_, w);
    // A bitmap without a positive size counts as none, which also keeps the division by its width
    // below from dividing by zero.
    if (bitmap && (bitmap->width <= 0 || bitmap->height <= 0)) bitmap.reset();
    w.width = w.size_mm_width;
    w.height = w.size_mm_height;
    // Width 0 means that no valid size_mm was read, and the bitmap's own size is used as it is.
    if (w.width == 0 && bitmap) {
      w.width = bitmap->width;
      w.height = bitmap->height;
    } else if (w.width == 0) {
      // No size and no bitmap: the window reaches to the far edges of its gauges.
      for (const Gauge& g : w.gauges) {
        // Starts from 0, so gauges wholly left of or above the origin add nothing, and a window
        // without gauges stays 0 x 0. A gauge at x 100 that is 50 wide gives at least 150.
        w.width = std::max(w.width, g.x + g.width);
        w.height = std::max(w.height, g.y + g.height);
      }
    } else if (w.width > 0 && w.height == 0) {
      if (bitmap) {
        // Keeps the bitmap's proportions: width 500 with a 1024 x 768 bitmap gives 500 * 768 /
        // 1024 = 375. The product is formed in double, so it cannot overflow an int.
        w.height = static_cast<int>(
            std::lround(static_cast<double>(w.width) * bitmap->height / bitmap->width));
      } else {
        int lowest = 0;
        for (const Gauge& g : w.gauges) lowest = std::max(lowest, g.y + g.height);
        w.height = lowest;
        warning(w.size_line,
                "size_mm gives only the width and there is no background bitmap to "
                "take the height from: the window ends at its lowest gauge (" +
                    std::to_string(lowest) + ")");
      }
    }
    // Each side is cut by itself, so the proportions may change. The message is made before the
    // cut because it names both sizes.
    if (w.width > MAX_WINDOW_SIZE || w.height > MAX_WINDOW_SIZE) {
      warning(w.size_line != 0 ? w.size_line : w.line,
              "the window is " + std::to_string(w.width) + " x " + std::to_string(w.height) +
                  ", larger than the bench draws: cut to " +
                  std::to_string(std::min(w.width, MAX_WINDOW_SIZE)) + " x " +
                  std::to_string(std::min(w.height, MAX_WINDOW_SIZE)));
      w.width = std::min(w.width, MAX_WINDOW_SIZE);
      w.height = std::min(w.height, MAX_WINDOW_SIZE);
    }
    // The drawing size has the same limit, but is cut without a message.
    if (w.kind == Window::Kind::vcockpit && w.pixel_width > 0) {
      w.pixel_width = std::min(w.pixel_width, MAX_WINDOW_SIZE);
      w.pixel_height = std::min(w.pixel_height, MAX_WINDOW_SIZE);
    }
  }

  void finish() {
    if (!panel_.unhonoured.empty()) {
      std::string list;
      for (const std::string& k : panel_.unhonoured) list += (list.empty() ? "" : ", ") + k;
      note(0, "keys the bench does not honour: " + list);
    }
    if (panel_.nothing_to_show()) warning(0, "no window to show");
    sort_messages(panel_.messages);
  }

  Panel& panel_;
  const LoadOptions& options_;
};

// The folder that holds all aircraft: --aircraft, else two above the panel's folder.
std::string aircraft_folder(const Panel& panel, const LoadOptions& options) {
  if (!options.aircraft_dir.empty()) return options.aircraft_dir;
  return (fs::path(panel.folder) / ".." / "..").lexically_normal().string();
}

// True when the file does nothing but name another panel: an alias in [fltsim], no keys in other
// sections and no section whose name starts with "window", even an empty one. Of several aliases
// the last counts. The pointer refers into the sections and may be set even when the result is
// false, so the result must be tested first.
bool only_fltsim(const std::vector<Section>& sections, const Entry*& alias) {
  alias = nullptr;
  for (const Section& s : sections) {
    if (s.lower != "fltsim") {
      if (!s.entries.empty() || s.lower.rfind("window", 0) == 0) return false;
      continue;
    }
    for (const Entry& e : s.entries) {
      if (e.lower == "alias") alias = &e;
    }
  }
  return alias != nullptr;
}

// Declared ahead because follow_alias() and read_into() call each other.
void read_into(Panel& panel, std::string_view text, const LoadOptions& options, int depth);

void follow_alias(Panel& panel, const Entry& alias, const LoadOptions& options, int depth) {
  Reader reader(panel, options);
  // Just one step is followed. This also ends the recursion for a panel whose alias leads back to
  // itself.
  if (depth > 0) {
    reader.warning(alias.line, "an alias to a panel that is an alias again: nothing is created");
    return;
  }
  const std::string root = aircraft_folder(panel, options);
  std::string target = find_file(root, alias.value);
  // The alias may name the file itself or a folder, in which panel.cfg is then looked for; an
  // empty target means that nothing was found.
  if (!target.empty() && fs::is_directory(target)) target = find_file(target, "panel.cfg");
  if (target.empty()) {
    reader.warning(alias.line, "alias " + quote(alias.value) + ": no " +
                                   (fs::path(root) / alias.value).generic_string() +
                                   " (panel.cfg), found case-insensitively: nothing is created");
    return;
  }
  std::string bytes, why;
  if (!read_input(target, bytes, why)) {
    // Pushed directly and not through the reader, which would file the error under the aliasing
    // panel instead of the file that could not be read.
    panel.messages.push_back({Severity::error, target, 0, why});
    panel.unreadable = true;
    return;
  }
  reader.note(alias.line, "alias " + quote(alias.value) + ": the panel is " + target);
  // Messages and the alias chain are taken out because the reset below empties the panel, so that
  // nothing else of the first file mixes with the target. The alias entry stays valid: it belongs
  // to the caller's sections, not to the panel.
  std::vector<Message> before = std::move(panel.messages);
  std::vector<std::string> aliases = std::move(panel.aliases);
  aliases.push_back(panel.file);
  panel = Panel{};
  panel.file = target;
  panel.aliases = std::move(aliases);
  read_into(panel, bytes, options, depth + 1);
  // The aliasing file's messages go first, and sort_messages() ranks files by first appearance, so
  // they also come first in the final order.
  before.insert(before.end(), panel.messages.begin(), panel.messages.end());
  panel.messages = std::move(before);
}

// Expects panel.file to be set. The order matters: the source must be in place before sections()
// reads it, and gauges are resolved before sizes() measures them. A depth of 0 is the file asked
// for, 1 the target of its alias.
void read_into(Panel& panel, std::string_view text, const LoadOptions& options, int depth) {
  panel.folder = fs::path(panel.file).parent_path().string();
  if (panel.folder.empty()) panel.folder = ".";
  panel.source = split_source(panel.file, text);
  Reader reader(panel, options);
  std::vector<Section> sections = reader.sections();
  const Entry* alias = nullptr;
  if (only_fltsim(sections, alias)) {
    follow_alias(panel, *alias, options, depth);
    return;
  }
  reader.read(sections);
  resolve_gauges(panel, options);
  for (auto* list : {&panel.windows, &panel.vcockpits}) {
    for (Window& w : *list) reader.sizes(w);
  }
}

}  // namespace

// Reads text already in memory; the name serves for messages and for finding the panel's folder.
// If an alias is followed, the panel returned carries the target's file name, with the first file
// listed in its aliases.
Panel read_panel(const std::string& file, std::string_view text, const LoadOptions& options) {
  Panel panel;
  panel.file = file;
  read_into(panel, text, options, 0);
  // An unreadable alias target skips the closing notes, so its error is not followed by a remark
  // that there is no window to show.
  if (!panel.unreadable) Reader(panel, options).finish();
  return panel;
}

// Returns a panel in every case: when the file cannot be used, it holds the file name, the
// unreadable flag and one error, and no parsing takes place.
Panel load_panel(const std::string& file, const LoadOptions& options) {
  std::string text, why;
  if (!read_input(file, text, why)) {
    Panel panel;
    panel.file = file;
    panel.unreadable = true;
    panel.messages.push_back({Severity::error, file, 0, why});
    return panel;
  }
  // Latin-1 and UTF-8 are text; a NUL byte is not, and UTF-16 (which some editors save) holds
  // them everywhere.
  if (const std::size_t nul = text.find('\0'); nul != std::string::npos) {
    Panel panel;
    panel.file = file;
    panel.unreadable = true;
    // Recognises UTF-16 by its byte order mark in either byte order; without the mark the message
    // gives the position of the first NUL byte, counted from 0.
    const bool utf16 = text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF";
    panel.messages.push_back(
        {Severity::error, file, 0,
         utf16 ? std::string("not text the bench reads: UTF-16 (save it as ANSI or UTF-8)")
               : "not text: a NUL byte at byte " + std::to_string(nul)});
    return panel;
  }
  return read_panel(file, text, options);
}

}  // namespace bench::panel
