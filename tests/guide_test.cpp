// The panel author's guide, held to what it shows: every panel example in it checks clean, and
// the example of a panel with mistakes gives exactly the messages the guide prints after it. An
// example that is only gauge lines is checked on a main panel, with a window for each ident its
// buttons name; a window's section shown alone, on a panel that titles it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "bench/check.h"

namespace {

struct Block {
  int line = 0;  // of its first line in the guide
  std::string text;
};

// The guide's indented blocks, their indent taken off; a blank line inside one is kept.
std::vector<Block> indented_blocks(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::vector<Block> blocks;
  bool open = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const bool indented = line.rfind("    ", 0) == 0;
    const bool blank_inside =
        line.empty() && open && i + 1 < lines.size() && lines[i + 1].rfind("    ", 0) == 0;
    if (indented || blank_inside) {
      if (!open) blocks.push_back({static_cast<int>(i + 1), ""});
      blocks.back().text += (indented ? line.substr(4) : "") + "\n";
      open = true;
    } else {
      open = false;
    }
  }
  return blocks;
}

bool is_panel(const Block& b) {
  return b.text.find("[Window") != std::string::npos ||
         std::regex_search(b.text, std::regex("(^|\n)gauge[0-9]+="));
}

// Gauge lines alone, on a main panel with the windows their buttons name.
std::string as_panel(const std::string& gauges) {
  std::string panel = "[Window00]\nsize_mm=1000,1000\nident=MAIN_PANEL\n" + gauges;
  std::string titles = "[Window Titles]\nWindow00=Main\n";
  std::vector<std::string> idents;
  std::istringstream lines(gauges);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("_Toggle") == std::string::npos) continue;
    std::string parameters;
    for (int comma = 0, at = 0; at < static_cast<int>(line.size()); ++at) {
      if (line[at] == ',' && ++comma == 4) parameters = line.substr(at + 1);
    }
    parameters = parameters.substr(0, parameters.find_first_of("/#'"));
    const std::regex key("[otca]([A-Z][A-Z0-9_]*|[0-9]+)");
    for (std::sregex_iterator m(parameters.begin(), parameters.end(), key), end; m != end; ++m) {
      const std::string ident = (*m)[1];
      if (ident != "MAIN_PANEL" && std::find(idents.begin(), idents.end(), ident) == idents.end()) {
        idents.push_back(ident);
      }
    }
  }
  for (std::size_t i = 0; i < idents.size(); ++i) {
    const std::string number = (i + 1 < 10 ? "0" : "") + std::to_string(i + 1);
    titles += "Window" + number + "=" + idents[i] + "\n";
    panel += "[Window" + number + "]\nsize_mm=100,100\nident=" + idents[i] + "\n";
  }
  return titles + panel;
}

// A window's section shown alone ("give it a window of its own"), on a panel that titles it,
// with empty windows of their own idents for the numbers before it.
std::string with_titles(const std::string& sections) {
  int last = -1;
  const std::regex section("\\[Window([0-9]+)\\]");
  for (std::sregex_iterator m(sections.begin(), sections.end(), section), end; m != end; ++m) {
    last = std::max(last, std::stoi((*m)[1]));
  }
  std::string titles = "[Window Titles]\n", empty;
  for (int n = 0; n <= last; ++n) {
    const std::string number = (n < 10 ? "0" : "") + std::to_string(n);
    titles += "Window" + number + "=Window " + number + "\n";
    if (sections.find("[Window" + number + "]") == std::string::npos) {
      empty += "[Window" + number + "]\nident=" + std::to_string(20000 + n) + "\n";
    }
  }
  return titles + empty + sections;
}

TEST(Guide, EveryPanelExampleChecksAsTheGuideSays) {
  const std::vector<Block> blocks = indented_blocks(GUIDE_FILE);
  int panels = 0;
  int with_mistakes = 0;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (!is_panel(blocks[i])) continue;
    ++panels;
    const std::string& text = blocks[i].text;
    const std::string panel = text.front() != '[' ? as_panel(text)
                              : text.find("[Window Titles]") == std::string::npos
                                  ? with_titles(text)
                                  : text;
    std::ostringstream out;
    const int status = bench::check_panel("panel.cfg", panel, out);
    // A block of check's own lines after an example is what it must print.
    const bool told = i + 1 < blocks.size() && blocks[i + 1].text.rfind("panel.cfg:", 0) == 0;
    SCOPED_TRACE("the example at line " + std::to_string(blocks[i].line) + " of the guide");
    if (told) {
      ++with_mistakes;
      EXPECT_EQ(out.str(), blocks[i + 1].text);
      EXPECT_NE(status, 0);
    } else {
      EXPECT_EQ(out.str(), "");
      EXPECT_EQ(status, 0);
    }
  }
  EXPECT_GE(panels, 7) << "the guide's examples were not found";
  EXPECT_EQ(with_mistakes, 1);
}

}  // namespace
