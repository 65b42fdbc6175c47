/*
 * Applies edits to a panel file held as a list of rows, each with its text, its line end and the
 * line number it had at the start. An edit by line first turns that number into a current row
 * index with row_of(), since inserting and erasing shift the rows, and then rewrites part of the
 * row's text or inserts or erases whole rows. Offsets from split_gauge_line() hold only until the
 * text changes, so the code splits a line again after changing it. The sets filled by the
 * constructor decide which lines count as gauges or windows and are not changed afterwards. text()
 * joins the rows again.
 */
#include <algorithm>

#include "bench/panel/lines.h"
#include "bench/panel/text.h"
#include "bench/panel/writer.h"

namespace bench::panel {
namespace {

// A section's name, as the reader takes it: a line that opens a bracket and closes it.
bool is_section(const std::string& text) {
  const std::string_view t = trim(text);
  return !t.empty() && t.front() == '[' && t.find(']') != std::string_view::npos;
}

// The trimmed text is tested, so an indented comment counts too. Callers use this to place new
// lines after the last line with content, ahead of trailing blanks and comments.
bool is_comment_or_blank(const std::string& text) {
  const std::string_view t = trim(text);
  return t.empty() || t.front() == ';' || t.substr(0, 2) == "//";
}

// The key of a KEY=VALUE line in lower case; empty for other lines.
std::string key_of(const std::string& text) {
  if (is_section(text) || is_comment_or_blank(text)) return {};
  const std::size_t equals = text.find('=');
  return equals == std::string::npos ? std::string() : lower(trim(text.substr(0, equals)));
}

// NN of a "gaugeNN" key; -1 for other keys.
int gauge_number(const std::string& key) {
  // At least one digit and at most six, so the sum below cannot overflow an int: "gauge07" gives
  // 7, a bare "gauge" gives -1.
  if (key.rfind("gauge", 0) != 0 || key.size() == 5 || key.size() > 11) return -1;
  int n = 0;
  for (std::size_t i = 5; i < key.size(); ++i) {
    if (key[i] < '0' || key[i] > '9') return -1;
    n = n * 10 + (key[i] - '0');
  }
  return n;
}

// NN of a "windowNN" name (lower case, at most three digits); -1 for other names.
int window_number(std::string_view name) {
  // One to three digits after the six letters, all checked here, so std::stoi below can neither
  // throw nor overflow.
  if (name.size() <= 6 || name.size() > 9 || name.substr(0, 6) != "window" ||
      name.find_first_not_of("0123456789", 6) != std::string_view::npos) {
    return -1;
  }
  return std::stoi(std::string(name.substr(6)));
}

// The lower-case name of a section's line ("window03"); empty for other lines.
std::string section_name(const std::string& text) {
  if (!is_section(text)) return {};
  const std::string_view t = trim(text);
  // Takes what stands between the bracket and the first ']', so text after the bracket is left
  // out: "[Window03] // main" gives "window03".
  return lower(trim(t.substr(1, t.find(']') - 1)));
}

}  // namespace

Writer::Writer(const Panel& panel) : bom_(panel.source.bom) {
  for (std::size_t i = 0; i < panel.source.lines.size(); ++i) {
    // Original numbers count from 1, which leaves 0 to mark a row that an edit added.
    rows_.push_back({panel.source.lines[i], static_cast<int>(i) + 1});
  }
  for (const auto* list : {&panel.windows, &panel.vcockpits}) {
    for (const Window& w : *list) {
      window_lines_.push_back(w.line);
      // Indexing creates the entry even for a window without gauges; add() relies on that when it
      // calls at().
      auto& lines = window_gauges_[w.line];
      for (const Gauge& g : w.gauges) {
        gauge_lines_.insert(g.line);
        lines.push_back(g.line);
      }
    }
  }
}

void Writer::renumber(int row, int to) {
  std::string& text = rows_[static_cast<std::size_t>(row)].line.text;
  // The digits after the first "window" of the line, whatever its case.
  const std::string low = lower(text);
  const std::size_t at = low.find("window");
  if (at == std::string::npos) return;
  const std::size_t digits = at + 6;
  const std::size_t end = text.find_first_not_of("0123456789", digits);
  // Only the digits are replaced, so letter case and the rest of the line stay: "Window04=Main"
  // with 3 becomes "Window03=Main".
  text.replace(digits, (end == std::string::npos ? text.size() : end) - digits, two_digits(to));
}

bool Writer::remove_window(int window_line) {
  if (std::find(window_lines_.begin(), window_lines_.end(), window_line) == window_lines_.end()) {
    return false;
  }
  const int header = row_of(window_line);
  if (header < 0) return false;
  // The number has to be read before the rows go, as the header row is erased with its section.
  const int removed =
      window_number(section_name(rows_[static_cast<std::size_t>(header)].line.text));
  // Erases from the back, so the indices of the rows still to go stay valid.
  for (int r = section_end(header); r-- > header;) erase(r);
  if (removed < 0) return true;  // a virtual cockpit: its number stops nothing
  bool in_titles = false;
  for (int r = 0; r < static_cast<int>(rows_.size()); ++r) {
    const std::string& text = rows_[static_cast<std::size_t>(r)].line.text;
    if (is_section(text)) {
      const std::string name = section_name(text);
      in_titles = name == "window titles";
      const int n = window_number(name);
      // A section numbered above the removed one moves down one: with 3 removed, 4 becomes 3 and 5
      // becomes 4, while 2 stays.
      if (n > removed) renumber(r, n - 1);
      continue;
    }
    if (!in_titles) continue;
    // A line that is no window key gives -1, which is below any removed number here, so both
    // branches pass it by.
    const int n = window_number(key_of(text));
    if (n == removed) {
      // Stepping back lets the loop's increment land on the row that has just moved into this
      // place.
      erase(r--);
    } else if (n > removed) {
      renumber(r, n - 1);
    }
  }
  return true;
}

std::string Writer::text() const {
  // The byte order mark is kept apart from the rows, so a line inserted at row 0 still comes after
  // it.
  std::string out = bom_ ? "\xEF\xBB\xBF" : "";
  for (const Row& r : rows_) out += r.line.text + r.line.end;
  return out;
}

int Writer::row_of(int original) const {
  // Added rows all carry 0, so a lookup of 0 must fail rather than find the first of them.
  if (original <= 0) return -1;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].original == original) return static_cast<int>(i);
  }
  return -1;
}

// The search starts below the header; a section with no later header ends at the row count, one
// past its last row.
int Writer::section_end(int header) const {
  int end = header + 1;
  while (end < static_cast<int>(rows_.size()) && !is_section(rows_[end].line.text)) ++end;
  return end;
}

// A line that holds one of the panel's gauges, or one add() wrote.
bool Writer::is_gauge_row(int row) const {
  const Row& r = rows_[static_cast<std::size_t>(row)];
  return r.added_to != 0 || gauge_lines_.count(r.original) != 0;
}

std::string Writer::separator(int row) const {
  const std::string& text = rows_[static_cast<std::size_t>(row)].line.text;
  // One comma followed by a space or tab anywhere in the line is enough for the spaced form; a
  // line without commas gets the bare one.
  return text.find(", ") != std::string::npos || text.find(",\t") != std::string::npos ? ", " : ",";
}

// A new line at row `at`, with the file's line end; a line added after the last line takes
// over how the file ends (a newline, none, or a carriage return alone), and the line before it
// gets the file's line end where it had none.
void Writer::insert(int at, std::string text) {
  // The first line end in the file that is a full newline decides; "\n" serves when there is none.
  std::string dominant = "\n";
  for (const Row& r : rows_) {
    if (r.line.end == "\n" || r.line.end == "\r\n") {
      dominant = r.line.end;
      break;
    }
  }
  Row row{{std::move(text), dominant}, 0, 0};
  if (at > 0 && at == static_cast<int>(rows_.size())) {
    Row& last = rows_.back();
    // For a file "a\r\nb" with "c" added at the end, "b" gets "\r\n" and "c" ends without a
    // newline, as "b" did.
    row.line.end = last.line.end;
    if (last.line.end != "\n" && last.line.end != "\r\n") last.line.end = dominant;
  }
  rows_.insert(rows_.begin() + at, std::move(row));
}

// The last line removed: the one before it ends as the file ended.
void Writer::erase(int at) {
  const bool last = at + 1 == static_cast<int>(rows_.size());
  // Copied before the erase, which destroys the row it comes from.
  const std::string end = rows_[static_cast<std::size_t>(at)].line.end;
  rows_.erase(rows_.begin() + at);
  if (last && !rows_.empty()) rows_.back().line.end = end;
}

// Sets field `index` of a gauge line (0 x, 1 y, 2 width, 3 height) to `value`, or empties it
// (none), writing only inside the field's place; a field the line does not reach is added
// after the last it has, with empty fields between.
bool Writer::set_field(int row, int index, const std::optional<std::string>& value) {
  std::string& text = rows_[static_cast<std::size_t>(row)].line.text;
  const GaugeFields f = split_gauge_line(text);
  const int have = static_cast<int>(f.numbers.size());
  if (index < have) {
    const Span s = f.numbers[static_cast<std::size_t>(index)];
    const bool trailing = index == have - 1 && !f.parameters.present();
    // Only width and height can be dropped. An x or y without a value is emptied in place, and so
    // is a size that something follows, since dropping it would shift the later fields.
    if (!value && trailing && index >= 2) {
      // Nothing follows: drop the field with its comma.
      const std::size_t comma = text.rfind(',', s.begin == 0 ? 0 : s.begin - 1);
      text.erase(comma, s.end - comma);
    } else {
      text.replace(s.begin, s.end - s.begin, value.value_or(""));
    }
    return true;
  }
  // The line does not reach this field, so there is nothing to empty.
  if (!value) return true;
  const std::string sep = separator(row);
  std::string added;
  // With one number present and index 3 set to 50, this builds ", , , 50": empty y and width, then
  // the height.
  for (int i = have; i <= index; ++i) added += sep + (i == index ? *value : "");
  const std::size_t at = have > 0 ? f.numbers.back().end : f.name.end;
  text.insert(at, added);
  return true;
}

bool Writer::move(int gauge_line, int x, int y) {
  const int row = row_of(gauge_line);
  if (row < 0 || !is_gauge_row(row)) return false;
  // Each call splits the line afresh, so a change in the length of x cannot spoil the place of y.
  // Setting x first also means a line without numbers gains them in order.
  set_field(row, 0, std::to_string(x));
  set_field(row, 1, std::to_string(y));
  return true;
}

bool Writer::resize(int gauge_line, std::optional<int> width, std::optional<int> height) {
  const int row = row_of(gauge_line);
  if (row < 0 || !is_gauge_row(row)) return false;
  const GaugeFields f = split_gauge_line(rows_[static_cast<std::size_t>(row)].line.text);
  // The height first: dropping it may leave the width last.
  if (height) {
    // Fills a missing y with 0; otherwise set_field() would leave it empty while padding up to the
    // height.
    if (f.numbers.size() < 2) set_field(row, 1, "0");
    set_field(row, 3, std::to_string(*height));
  } else if (f.numbers.size() > 3) {
    set_field(row, 3, std::nullopt);
  }
  if (width) {
    // Split again, because the height step may already have added or dropped fields.
    if (split_gauge_line(rows_[static_cast<std::size_t>(row)].line.text).numbers.size() < 2) {
      set_field(row, 1, "0");
    }
    set_field(row, 2, std::to_string(*width));
  } else if (split_gauge_line(rows_[static_cast<std::size_t>(row)].line.text).numbers.size() > 2) {
    set_field(row, 2, std::nullopt);
  }
  return true;
}

bool Writer::set_parameters(int gauge_line, const std::optional<std::string>& parameters) {
  const int row = row_of(gauge_line);
  if (row < 0 || !is_gauge_row(row)) return false;
  std::string& text = rows_[static_cast<std::size_t>(row)].line.text;
  GaugeFields f = split_gauge_line(text);
  if (f.parameters.present()) {
    if (parameters) {
      // Only the parameter text changes; the comma and spacing before it stay.
      text.replace(f.parameters.begin, f.parameters.end - f.parameters.begin, *parameters);
    } else {
      // The comma before the parameters goes with them, so no empty field is left at the end.
      const std::size_t comma = text.rfind(',', f.parameters.begin - 1);
      text.erase(comma, f.parameters.end - comma);
    }
    return true;
  }
  if (!parameters) return true;
  // After all four numbers, empty where the line has none, so that no parameter string is
  // taken for a size.
  for (int i = static_cast<int>(f.numbers.size()); i < 4; ++i) {
    // Missing x and y become 0, missing sizes stay empty. The name's end is used only for the
    // first number, before any insertion has moved the text.
    const std::string sep = separator(row);
    text.insert(i > 0 ? split_gauge_line(text).numbers.back().end : f.name.end,
                sep + (i < 2 ? "0" : ""));
  }
  f = split_gauge_line(text);
  text.insert(f.numbers.back().end, separator(row) + *parameters);
  return true;
}

bool Writer::remove(int gauge_line) {
  const int row = row_of(gauge_line);
  if (row < 0 || !is_gauge_row(row)) return false;
  erase(row);
  return true;
}

std::string Writer::add(int window_line, const std::string& module_gauge, int x, int y,
                        std::optional<int> width, std::optional<int> height,
                        const std::optional<std::string>& parameters) {
  // Passing this check also means the window has an entry in window_gauges_, so at() below does
  // not throw.
  if (std::find(window_lines_.begin(), window_lines_.end(), window_line) == window_lines_.end()) {
    return {};
  }
  const int header = row_of(window_line);
  if (header < 0) return {};
  const int end = section_end(header);
  // Starting from -1 makes the first gauge of a window without gauge keys number 0, written
  // "gauge00".
  int last_gauge = -1, last_line = header, highest = -1;
  std::string prefix = "gauge";
  std::string sep = ", ";
  const auto& gauges = window_gauges_.at(window_line);
  for (int r = header + 1; r < end; ++r) {
    const Row& row = rows_[static_cast<std::size_t>(r)];
    const std::string& text = row.line.text;
    if (!is_comment_or_blank(text)) last_line = r;
    const int n = gauge_number(key_of(text));
    if (n < 0) continue;
    // Numbered after every gauge key of the section, placed after the window's last gauge
    // (a line the reader skipped, such as one without Module!Gauge, is no gauge of it).
    highest = std::max(highest, n);
    // Rows from earlier add() calls count as the window's gauges, so repeated calls append in call
    // order.
    if (row.added_to != window_line &&
        std::find(gauges.begin(), gauges.end(), row.original) == gauges.end()) {
      continue;
    }
    if (last_gauge < 0) {
      // The first gauge of the window sets the style: "Gauge03=A!B,1,2" leads to a new key
      // starting with "Gauge" and fields joined by bare commas.
      prefix = std::string(trim(text.substr(0, text.find('=')))).substr(0, 5);
      sep = separator(r);
    }
    last_gauge = r;
  }
  const std::string key = prefix + two_digits(highest + 1);
  std::string line = key + "=" + module_gauge + sep + std::to_string(x) + sep + std::to_string(y);
  // A field left out is still written empty when a later one is given, to keep positions: a height
  // of 50 alone gives "x, y, , 50".
  if (width || height || parameters) line += sep + (width ? std::to_string(*width) : "");
  if (height || parameters) line += sep + (height ? std::to_string(*height) : "");
  if (parameters) line += sep + *parameters;
  const int at = (last_gauge >= 0 ? last_gauge : last_line) + 1;
  insert(at, line);
  // insert() leaves the mark at 0; setting it lets is_gauge_row() and the next add() recognise
  // this line.
  rows_[static_cast<std::size_t>(at)].added_to = window_line;
  return key;
}

bool Writer::order(int gauge_line, int before_gauge_line) {
  const int row = row_of(gauge_line);
  if (row < 0 || !is_gauge_row(row)) return false;
  // Walks up to the header of the section the gauge stands in; the target must lie in that same
  // section.
  int header = row;
  while (header > 0 && !is_section(rows_[static_cast<std::size_t>(header)].line.text)) --header;
  int target;
  if (before_gauge_line == 0) {
    const int end = section_end(header);
    // Ends up one past the last gauge row, lines written by add() included.
    target = row;
    for (int r = header + 1; r < end; ++r) {
      if (is_gauge_row(r)) target = r + 1;
    }
  } else {
    target = row_of(before_gauge_line);
    if (target < 0 || !is_gauge_row(target) || target <= header || target >= section_end(header)) {
      return false;
    }
  }
  // Both targets leave the line where it is: before itself, or before the row that already follows
  // it.
  if (target == row || target == row + 1) return true;
  // The line keeps its text and what it is; its line end is the file's at its new place.
  const Row moved = rows_[static_cast<std::size_t>(row)];
  erase(row);
  // Erasing shifted the rows below up by one: moving row 5 before row 9 inserts at 8.
  if (target > row) --target;
  insert(target, moved.line.text);
  // insert() makes a row with number 0; without its old number back, later edits could not find
  // this gauge.
  rows_[static_cast<std::size_t>(target)].original = moved.original;
  rows_[static_cast<std::size_t>(target)].added_to = moved.added_to;
  return true;
}

bool Writer::set_window_key(int window_line, const std::string& key,
                            const std::optional<std::string>& value) {
  if (std::find(window_lines_.begin(), window_lines_.end(), window_line) == window_lines_.end()) {
    return false;
  }
  const int header = row_of(window_line);
  if (header < 0) return false;
  const int end = section_end(header);
  // key_of() gives lower case, so the key matches whatever its case in the file.
  const std::string wanted = lower(key);
  int last_line = header;
  for (int r = header + 1; r < end; ++r) {
    std::string& text = rows_[static_cast<std::size_t>(r)].line.text;
    if (!is_comment_or_blank(text)) last_line = r;
    // The first matching line is the one changed or removed; a later duplicate stays.
    if (key_of(text) != wanted) continue;
    if (!value) {
      erase(r);
      return true;
    }
    const GaugeFields f = split_gauge_line(text);
    // Replaces just the value's span, leaving the key and the text around it as written.
    text.replace(f.value.begin, f.value.end - f.value.begin, *value);
    return true;
  }
  if (value) insert(last_line + 1, key + "=" + *value);
  return true;
}

void Writer::set_title(int window_number, const std::string& title) {
  const std::string wanted = "window" + two_digits(window_number);
  int header = -1;
  for (int r = 0; r < static_cast<int>(rows_.size()); ++r) {
    const std::string_view t = trim(rows_[static_cast<std::size_t>(r)].line.text);
    if (is_section(rows_[static_cast<std::size_t>(r)].line.text) &&
        lower(trim(t.substr(1, t.find(']') - 1))) == "window titles") {
      header = r;
      break;
    }
  }
  if (header < 0) {
    // This shifts the rows below, but edits by line still work, since row_of() searches by
    // original number.
    insert(0, "[Window Titles]");
    header = 0;
  }
  const int end = section_end(header);
  int last_line = header;
  for (int r = header + 1; r < end; ++r) {
    std::string& text = rows_[static_cast<std::size_t>(r)].line.text;
    if (!is_comment_or_blank(text)) last_line = r;
    const std::string k = key_of(text);
    // Compares numbers rather than text, so "window3" and "Window03" both match 3. The length and
    // digit checks come first to keep std::stoi from throwing.
    if (k.rfind("window", 0) != 0 || k.size() < 7 || k.size() > 9 ||
        k.substr(6).find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(k.substr(6)) != window_number) {
      continue;
    }
    const GaugeFields f = split_gauge_line(text);
    text.replace(f.value.begin, f.value.end - f.value.begin, title);
    return;
  }
  insert(last_line + 1, "Window" + two_digits(window_number) + "=" + title);
}

int Writer::add_window(const std::string& title, int width, int height, const std::string& ident) {
  // Numbers with a title and numbers with a section are gathered apart, since either can exist
  // without the other.
  std::set<int> titled, sections;
  bool in_titles = false;
  for (const Row& r : rows_) {
    const std::string_view t = trim(r.line.text);
    if (is_section(r.line.text)) {
      const std::string name = lower(trim(t.substr(1, t.find(']') - 1)));
      in_titles = name == "window titles";
      if (name.size() > 6 && name.size() <= 9 && name.rfind("window", 0) == 0 &&
          name.find_first_not_of("0123456789", 6) == std::string::npos) {
        sections.insert(std::stoi(name.substr(6)));
      }
      continue;
    }
    const std::string k = key_of(r.line.text);
    if (in_titles && k.size() > 6 && k.size() <= 9 && k.rfind("window", 0) == 0 &&
        k.find_first_not_of("0123456789", 6) == std::string::npos) {
      titled.insert(std::stoi(k.substr(6)));
    }
  }
  // Takes the lowest free number: titles 0, 1 and 3 give 2.
  int number = 0;
  while (titled.count(number) != 0) ++number;
  // Tested before the first edit, so a full list leaves the rows unchanged.
  if (number > 63) return -1;
  set_title(number, title);
  // The section already there keeps its own size and ident; the ones passed in are not written.
  if (sections.count(number) != 0) return number;
  // Counted after set_title(), which may have added rows.
  const int end = static_cast<int>(rows_.size());
  if (end > 0 && !trim(rows_.back().line.text).empty()) insert(end, "");
  for (const std::string& line :
       {"[Window" + two_digits(number) + "]",
        "size_mm=" + std::to_string(width) + "," + std::to_string(height), "ident=" + ident}) {
    // The row count is read anew for each line, so the three follow one another and the last takes
    // over how the file ended. These rows have no original number, so edits by window line cannot
    // reach them.
    insert(static_cast<int>(rows_.size()), line);
  }
  return number;
}

}  // namespace bench::panel
