/*
 * Turns the module and gauge names of a panel into loaded modules, statuses and sizes.
 * resolve_gauges walks the gauges and asks one Finder for each module; the Finder searches the
 * folders, falls back on the bench's own modules, loads what it finds and remembers the answer,
 * failures included. The gauge is then looked up in the module's table: a hit becomes live and
 * takes its missing sizes from the table or picture, a miss becomes a placeholder with a message.
 * Suggestions for mistyped names come from an edit distance over the known names.
 */
#include "bench/panel/modules.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>

#include "bench/panel/text.h"
#include "bench/probe.h"
#include "host/host.h"

namespace bench::panel {
namespace {

namespace fs = std::filesystem;

#if defined(_WIN32)
// Must be lower case: it is appended to a lowered module name and looked up among lowered file
// names.
constexpr const char* NATIVE = ".gau";
#else
constexpr const char* NATIVE = ".so";
#endif

// Edit distance (insert, delete, replace, each costing 1) kept in a single row. For "ab" and "b"
// the row goes from 0 1 to 1 1 to 2 1, and the last cell, 1, is the answer. Letter case counts, so
// callers lower both sides.
std::size_t distance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // The cell's old value is needed as the diagonal of the next column, so it is saved before
      // being overwritten.
      const std::size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

// Once Finder::find has returned it, either `file` and `module` are both set, or `module` is null,
// `file` is empty and `why` says the reason.
struct ModuleInfo {
  std::string file;   // what the bench loads; empty: nothing to load
  bool ours = false;  // one of the bench's own modules: its gauge names are exact
  std::string why;    // why there is nothing to load
  const host::Module* module = nullptr;
};

// Lives for one resolve_gauges call. It keeps a reference to the options, which must outlive it,
// and when it owns the host the module pointers it gives out are good only as long as it is.
class Finder {
 public:
  Finder(const Panel& panel, const LoadOptions& options) : options_(options) {
    // The order of dirs_ is the order of search, the panel's folder first.
    dirs_.push_back(panel.folder);
    for (const std::string& d : options.gauge_dirs) dirs_.push_back(d);
    if (options.host == nullptr) {
      own_host_ = std::make_unique<host::Host>();
      host_ = own_host_.get();
    } else {
      host_ = options.host;
    }
    if (options.names) names_ = options.names();
  }

  // Cached by the lowered last component of the path, so two lines naming the same module under
  // different folders share one result, and the notes from locate appear once, at the first gauge
  // that names it. The returned reference stays valid, since a std::map does not move its entries.
  ModuleInfo& find(const Gauge& gauge, std::vector<Message>& notes, const std::string& file) {
    const std::string key = lower(gauge.module);
    auto found = cache_.find(key);
    if (found != cache_.end()) return found->second;
    ModuleInfo info = locate(gauge, notes, file);
    if (!info.file.empty()) {
      try {
        info.module = &host_->load_module(info.file);
      } catch (const std::exception& e) {
        info.why = "module " + quote(gauge.module) + " cannot be loaded (" + e.what() +
                   "); shown as a placeholder";
        // An entry without a file is what marks the module as unusable; it is cached too, so the
        // load is not tried again for the next gauge.
        info.file.clear();
      }
    }
    return cache_.emplace(key, std::move(info)).first->second;
  }

  const std::vector<std::string>& names() const { return names_; }

  // The bench's other modules that have a gauge of this very name: "Orvalen_Instr!Airspeed".
  std::vector<std::string> elsewhere(const std::string& module, const std::string& gauge) {
    // Loads the other modules onto the host to read their tables, so it is called only once a
    // gauge name has already failed. A module that does not load simply offers no idea.
    std::vector<std::string> out;
    for (const std::string& other : names_) {
      if (same_letters(other, module) || !options_.resolve) continue;
      const std::string file = options_.resolve(other);
      if (file.empty()) continue;
      try {
        if (host_->load_module(file).find(gauge) != nullptr) out.push_back(other + "!" + gauge);
      } catch (const std::exception&) {
      }
    }
    return out;
  }

 private:
  // A file of `dir` named name + suffix, in any case.
  std::string in_dir(const std::string& dir, const std::string& wanted) {
    // `wanted` must already be lower case. A folder is listed once; one that cannot be read gets
    // an empty listing and so holds nothing.
    auto listed = listings_.find(dir);
    if (listed == listings_.end()) {
      std::map<std::string, std::string> files;
      std::error_code error;
      for (fs::directory_iterator it(dir.empty() ? "." : dir, error), end; !error && it != end;
           it.increment(error)) {
        // Where two names differ only in case, emplace keeps the first one listed.
        files.emplace(lower(it->path().filename().string()), it->path().string());
      }
      listed = listings_.emplace(dir, std::move(files)).first;
    }
    const auto file = listed->second.find(wanted);
    return file == listed->second.end() ? std::string() : file->second;
  }

  // The bench's own module of this name, in any case.
  std::string own(const std::string& name, bool& ours) {
    // The name as written is tried first, then the known names without regard to case.
    std::string file = options_.resolve ? options_.resolve(name) : std::string();
    if (file.empty()) {
      for (const std::string& n : names_) {
        if (same_letters(n, name) && options_.resolve) file = options_.resolve(n);
      }
    }
    ours = !file.empty();
    return file;
  }

  // The first folder that holds the module in any accepted form decides. Outside Windows, a .gau
  // or .dll there ends the search even if a later folder has a native build: the bench's own
  // module runs in its place, or the gauge becomes a placeholder.
  ModuleInfo locate(const Gauge& gauge, std::vector<Message>& notes, const std::string& file) {
    ModuleInfo info;
#if defined(_WIN32)
    // The Windows bench loads a .gau itself: nothing stands in for another module.
    (void)notes;
    (void)file;
#endif
    const std::string name = lower(gauge.module);
    for (const std::string& dir : dirs_) {
      if (std::string found = in_dir(dir, name + NATIVE); !found.empty()) {
        bool ours = false;
        // Only the flag matters here: the file found in the folder is the one loaded, while `ours`
        // later decides whether an unknown gauge name is an error or a warning.
        own(gauge.module, ours);
        info.file = found;
        info.ours = ours;
        return info;
      }
#if !defined(_WIN32)
      for (const char* windows : {".gau", ".dll"}) {
        const std::string found = in_dir(dir, name + windows);
        if (found.empty()) continue;
        bool ours = false;
        info.file = own(gauge.module, ours);
        info.ours = ours;
        const std::string shown = fs::path(found).filename().string();
        if (!info.file.empty()) {
          notes.push_back({Severity::note, file, gauge.line,
                           quote(shown) +
                               " is a Windows module: the Linux bench runs its own native build "
                               "of " +
                               gauge.module});
        } else {
          info.why = quote(shown) +
                     " is a Windows module, which the Linux bench cannot load; shown as a "
                     "placeholder";
        }
        return info;
      }
#endif
    }
    bool ours = false;
    info.file = own(gauge.module, ours);
    info.ours = ours;
    if (info.file.empty()) {
      // did_you_mean brings its own leading space, or nothing.
      info.why = "no module " + quote(gauge.module) + " here; shown as a placeholder" +
                 did_you_mean(gauge.module, names_);
    }
    return info;
  }

  const LoadOptions& options_;
  std::vector<std::string> dirs_;
  std::vector<std::string> names_;
  std::unique_ptr<host::Host> own_host_;
  host::Host* host_ = nullptr;
  std::map<std::string, ModuleInfo> cache_;
  std::map<std::string, std::map<std::string, std::string>> listings_;
};

// " (did you mean NAME?)" for a gauge our module lacks: the closest of its own gauges, or one
// whose name begins with what was written; and where another of our modules has a gauge of
// that very name, that module's.
std::string suggestion(const Gauge& g, const std::vector<std::string>& names, Finder& finder) {
  std::vector<std::string> ideas;
  const std::string own = did_you_mean(g.name, names);
  const std::string opening = " (did you mean ";
  if (!own.empty()) {
    // Cuts the bare name out of the finished phrase so it can be joined with others: for " (did
    // you mean Airspeed?)", 25 characters less the 15 of the opening and the 2 of "?)" leaves 8.
    // `opening` must therefore match the wording in did_you_mean.
    ideas.push_back(own.substr(opening.size(), own.size() - opening.size() - 2));
  } else if (g.name.size() >= 4) {
    // Catches a shortened name, too far off for the edit distance: "Throt" is 12 letters short of
    // "Throttle Quadrant", where 3 are allowed.
    const std::string wanted = lower(g.name);
    for (const std::string& name : names) {
      if (lower(name).rfind(wanted, 0) == 0) {
        ideas.push_back(name);
        break;
      }
    }
  }
  for (std::string& other : finder.elsewhere(g.module, g.name)) ideas.push_back(std::move(other));
  if (ideas.empty()) return "";
  std::string text = opening;
  for (std::size_t i = 0; i < ideas.size(); ++i) text += (i == 0 ? "" : " or ") + ideas[i];
  return text + "?)";
}

// The height falls back on the width just set, so a line giving only a width of 50 gets a 50 by 50
// square.
void placeholder(Gauge& g) {
  g.width = g.width_given.value_or(PLACEHOLDER_SIZE);
  g.height = g.height_given.value_or(g.width);
}

}  // namespace

std::string did_you_mean(const std::string& name, const std::vector<std::string>& names) {
  // A slip is a few letters of a name of ordinary length: longer text is no name mistyped, and
  // comparing it would cost its length times every name.
  constexpr std::size_t LONGEST = 64;
  if (name.size() > LONGEST) return "";
  const std::string wanted = lower(name);
  // A third of the length, but at least 3: a name of 5 letters may differ by 3, one of 12 by 4.
  const std::size_t allowed = std::max<std::size_t>(3, wanted.size() / 3);
  const std::string* best = nullptr;
  std::size_t best_distance = 0;
  for (const std::string& candidate : names) {
    // The distance is never less than the difference in length, so skipping on that loses no match
    // and saves the full comparison.
    const std::size_t gap = candidate.size() > wanted.size() ? candidate.size() - wanted.size()
                                                             : wanted.size() - candidate.size();
    if (gap > allowed || candidate.size() > LONGEST) continue;
    const std::size_t d = distance(wanted, lower(candidate));
    // On a tie the earlier name in the list stays.
    if (best == nullptr || d < best_distance) {
      best = &candidate;
      best_distance = d;
    }
  }
  if (best == nullptr || best_distance > allowed) return "";
  return " (did you mean " + *best + "?)";
}

// Expects the gauges already read, with their given sizes set. Returns early for a panel without
// gauges, so no host is made and no module names are asked for.
void resolve_gauges(Panel& panel, const LoadOptions& options) {
  bool any = false;
  for (const auto* list : {&panel.windows, &panel.vcockpits}) {
    for (const Window& w : *list) any = any || !w.gauges.empty();
  }
  if (!any) return;
  Finder finder(panel, options);
  for (auto* list : {&panel.windows, &panel.vcockpits}) {
    for (Window& w : *list) {
      for (Gauge& g : w.gauges) {
        ModuleInfo& info = finder.find(g, panel.messages, panel.file);
        if (info.module == nullptr) {
          g.status = GaugeStatus::missing;
          g.why = info.why;
          placeholder(g);
          // g.why keeps the bare reason; only the message adds the remark about the size.
          std::string text = info.why;
          if (!g.width_given)
            text +=
                " (" + std::to_string(PLACEHOLDER_SIZE) + " units square: the line gives no width)";
          panel.messages.push_back({Severity::warning, panel.file, g.line, text});
          continue;
        }
        // This lookup goes by the exact name; the loop further down ignores case only to tell the
        // author the right spelling.
        const gauge::GAUGEHDR* header = info.module->find(g.name);
        if (header == nullptr) {
          std::vector<std::string> names;
          for (const gauge::GAUGEHDR* h : info.module->gauges()) names.emplace_back(h->name);
          std::string right;
          for (const std::string& n : names) {
            if (same_letters(n, g.name)) right = n;
          }
          const std::string module = info.module->name();
          if (info.ours) {
            g.status = GaugeStatus::error;
            g.why = "module " + module + " has no gauge " + quote(g.name) +
                    (right.empty() ? suggestion(g, names, finder)
                                   : ": its name is " + right + " (gauge names match exactly)");
            placeholder(g);
            panel.messages.push_back({Severity::error, panel.file, g.line, g.why});
          } else {
            g.status = GaugeStatus::missing;
            g.why = "module " + module + " has no gauge " + quote(g.name) +
                    " here; shown as a placeholder";
            placeholder(g);
            panel.messages.push_back({Severity::warning, panel.file, g.line, g.why});
          }
          continue;
        }
        g.status = GaugeStatus::live;
        // install_panel loads the module again by this path, so it is set for live gauges only.
        g.module_file = info.file;
        g.width = g.width_given.value_or(static_cast<int>(header->width_mm));
        if (g.height_given) {
          g.height = *g.height_given;
        } else if (const auto picture = picture_size(*info.module, *header);
                   picture && picture->width > 0) {
          // Keeps the picture's proportions at the width in use: a 300 by 200 picture at width 100
          // gives 66.67, rounded to 67. The check on the picture's width keeps the division from
          // meeting zero.
          g.height = static_cast<int>(
              std::lround(static_cast<double>(picture->height) * g.width / picture->width));
        } else {
          // Without a usable picture the table's height is taken as it is, not scaled to a width
          // given on the line.
          g.height = static_cast<int>(header->height_mm);
        }
      }
    }
  }
}

}  // namespace bench::panel
