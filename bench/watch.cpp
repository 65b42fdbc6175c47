/*
 * Runs the bench once and prints its whole output, then runs it again whenever a file the scripts
 * depend on changes, printing only how the output differs from the run before. Every run is a
 * child process whose text comes back through a pipe, and the text of the last run is what the
 * next one is compared with. The set of files to wait on is worked out from the scripts before
 * each wait. On Linux the loop has no normal end: an exception ends it with 2, a signal ends the
 * process.
 */
#include "bench/watch.h"

#include <map>
#include <set>
#include <sstream>

#include "bench/scenario.h"

#if !defined(_WIN32)
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#endif

namespace bench {
namespace {

// A final newline adds no empty entry: "a\nb\n" gives two lines, so back() is the last printed
// line.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

}  // namespace

// Compares the texts as bags of lines, so a line that only moved is in neither list, while repeats
// are counted. With a, a, b before and a, b, b now, the second b exceeds its one earlier copy and
// is added, and the second a is gone.
Changes changed_lines(const std::string& before, const std::string& now) {
  Changes changes;
  std::map<std::string, int> left;
  for (const std::string& line : lines(before)) ++left[line];
  std::map<std::string, int> right;
  for (const std::string& line : lines(now)) ++right[line];
  std::map<std::string, int> seen;
  for (const std::string& line : lines(now)) {
    if (++seen[line] > left[line]) changes.added.push_back(line);
  }
  seen.clear();
  for (const std::string& line : lines(before)) {
    if (++seen[line] > right[line]) changes.gone.push_back(line);
  }
  return changes;
}

#if defined(_WIN32)

int watch(const std::vector<std::string>&, const std::vector<std::string>&, std::ostream&,
          std::ostream& err) {
  err << "--watch: the Linux bench watches files; this one does not\n";
  return 2;
}

#else

namespace {

namespace fs = std::filesystem;

// What the scripts load: their `module` lines and the Module!Gauge of their `place` lines, as
// the bench finds them now.
std::set<std::string> watched_files(const std::vector<std::string>& scripts) {
  std::set<std::string> files;
  for (const std::string& script : scripts) {
    std::error_code error;
    // Absolute and normalized, because wait_for_change compares these strings with the paths it
    // builds from directory and event name.
    files.insert(fs::absolute(script, error).lexically_normal().string());
    std::ifstream in(script);
    for (std::string line; std::getline(in, line);) {
      std::vector<Word> words;
      try {
        words = split_line(line);
      } catch (const std::invalid_argument&) {
        // A line that cannot be split, as in a half-edited script, names no module here and must
        // not end the watch.
        continue;
      }
      std::string name;
      if (words.size() >= 2 && words[0].text == "module") name = words[1].text;
      if (words.size() >= 3 && words[0].text == "place") {
        const std::size_t bang = words[2].text.find('!');
        if (bang != std::string::npos) name = words[2].text.substr(0, bang);
      }
      if (name.empty()) continue;
      const std::string path = find_module(name);
      if (!path.empty()) files.insert(fs::absolute(path, error).lexically_normal().string());
    }
  }
  return files;
}

// One run, in a process of its own: a module rebuilt since the last run is loaded afresh, and a
// gauge that crashes ends that run only. Its output and error output, interleaved.
std::string run_once(const std::vector<std::string>& run_args, int& status) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) throw std::runtime_error(std::strerror(errno));
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error(std::strerror(errno));
  if (child == 0) {
    dup2(pipe_ends[1], 1);
    dup2(pipe_ends[1], 2);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    std::vector<char*> argv;
    static char self[] = "gauge-bench";
    argv.push_back(self);
    for (const std::string& arg : run_args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // Starts the running executable itself, whatever path or name it was started by.
    execv("/proc/self/exe", argv.data());
    // Reached only when execv fails. _exit skips the flushing of stream buffers copied from the
    // parent, which would print their text twice.
    _exit(127);
  }
  // While the parent held this write end open, the read below would never see the end of the
  // output.
  close(pipe_ends[1]);
  std::string output;
  char buffer[4096];
  for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    output.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipe_ends[0]);
  int wait_status = 0;
  // Waited for only after the pipe is drained: a child blocked on a full pipe would never exit.
  while (waitpid(child, &wait_status, 0) < 0 && errno == EINTR) {
  }
  // A run ended by a signal gets 128 plus its number, so SIGSEGV (11) gives 139.
  status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  return output;
}

// Waits until one of `files` is written, moved into place or touched, then until the writing
// stops (a linker writes a module in several goes): the names of the files that changed.
std::set<std::string> wait_for_change(const std::set<std::string>& files) {
  const int fd = inotify_init1(IN_CLOEXEC);
  if (fd < 0) throw std::runtime_error(std::string("inotify: ") + std::strerror(errno));
  std::map<int, fs::path> dirs;
  for (const std::string& file : files) {
    // The directory is watched, not the file, since a build that replaces the file by a rename
    // would leave a file's own watch on the old inode.
    const fs::path dir = fs::path(file).parent_path();
    const int wd =
        inotify_add_watch(fd, dir.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_ATTRIB);
    // Files in one directory share a watch descriptor, so the map holds one entry for them.
    if (wd >= 0) dirs[wd] = dir;
  }
  std::set<std::string> changed;
  // Room for one event with the longest name; read fails when the next event does not fit.
  alignas(inotify_event) char buffer[sizeof(inotify_event) + NAME_MAX + 1];
  // Blocks for the first change; then gathers until a quarter of a second passes without one.
  while (true) {
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, changed.empty() ? -1 : 250);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) continue;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      // Events about the directory itself carry no name, and neighbours that are not in the set
      // are dropped.
      if (event->len > 0 && dirs.count(event->wd) != 0) {
        const std::string path = (dirs[event->wd] / event->name).string();
        if (files.count(path) != 0) changed.insert(path);
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  close(fd);
  return changed;
}

}  // namespace

int watch(const std::vector<std::string>& scripts, const std::vector<std::string>& run_args,
          std::ostream& out, std::ostream& err) {
  try {
    int status = 0;
    std::string last = run_once(run_args, status);
    out << last << std::flush;
    while (true) {
      // Worked out anew each round, as an edited script may load other modules.
      const std::set<std::string> files = watched_files(scripts);
      out << "== watching " << files.size() << " files; Ctrl-C ends\n" << std::flush;
      const std::set<std::string> changed = wait_for_change(files);
      out << "== changed:";
      for (const std::string& file : changed) out << " " << file;
      out << "\n";
      const std::string now = run_once(run_args, status);
      const Changes changes = changed_lines(last, now);
      // The closing line, the last line of a run, is told whether or not it changed.
      const std::vector<std::string> now_lines = lines(now);
      const std::string closing = now_lines.empty() ? std::string() : now_lines.back();
      const std::vector<std::string> last_lines = lines(last);
      const std::string last_closing = last_lines.empty() ? std::string() : last_lines.back();
      for (const std::string& line : changes.gone) {
        if (line != last_closing) out << "no longer: " << line << "\n";
      }
      for (const std::string& line : changes.added) {
        if (line != closing) out << line << "\n";
      }
      // A changed closing line accounts for one line gone and one added, hence 2; an unchanged one
      // for none.
      if (changes.added.size() + changes.gone.size() == (closing == last_closing ? 0 : 2)) {
        out << "nothing else changed\n";
      }
      out << closing << (status > 1 ? " (exit status " + std::to_string(status) + ")" : "") << "\n"
          << std::flush;
      last = now;
    }
  } catch (const std::exception& e) {
    err << "--watch: " << e.what() << "\n";
    return 2;
  }
}

#endif

}  // namespace bench
