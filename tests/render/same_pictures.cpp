// same_pictures WANT_DIR GOT_DIR HINT: every PNG under WANT_DIR has its twin under GOT_DIR with
// the same pixels (tolerance 0: the renderer is deterministic), and GOT_DIR has no other. Each
// picture that differs is named, with HINT, the way to make the two agree again.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>

#include "host/picture.h"

namespace fs = std::filesystem;

namespace {

std::set<std::string> pictures(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file() && entry.path().extension() == ".png") {
      names.insert(fs::relative(entry.path(), dir).generic_string());
    }
  }
  return names;
}

}  // namespace

// Exits with 0 when all agree, 1 when any picture differs, is unreadable or lacks its twin, and 2
// on wrong usage.
int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: same_pictures WANT_DIR GOT_DIR HINT\n";
    return 2;
  }
  const fs::path want_dir = argv[1], got_dir = argv[2];
  const std::string hint = argv[3];
  const std::set<std::string> want = pictures(want_dir), got = pictures(got_dir);
  int differing = 0;
  for (const std::string& name : want) {
    const std::string want_file = (want_dir / name).string();
    if (got.count(name) == 0) {
      std::cout << want_file << ": no gauge renders it any more\n";
      ++differing;
      continue;
    }
    host::render::Rgba a, b;
    std::string error;
    // A file that cannot be read counts as a difference and the loop goes on, so one run reports
    // every picture.
    if (!host::render::read_png_file(want_file, a, error)) {
      std::cout << want_file << ": " << error << "\n";
      ++differing;
      continue;
    }
    if (!host::render::read_png_file((got_dir / name).string(), b, error)) {
      std::cout << (got_dir / name).string() << ": " << error << "\n";
      ++differing;
      continue;
    }
    const host::render::Difference d = host::render::compare(a, b, 0);
    if (d.pixels == 0) continue;
    ++differing;
    std::cout << want_file << " differs from a fresh render: " << d.pixels << " pixels in (" << d.x0
              << "," << d.y0 << ")-(" << d.x1 << "," << d.y1 << ")";
    if (!d.same_size) {
      std::cout << ", " << a.width << "x" << a.height << " against " << b.width << "x" << b.height;
    }
    std::cout << "\n";
  }
  // Names in both sets were compared above, so this pass looks only for extras in GOT_DIR.
  for (const std::string& name : got) {
    if (want.count(name) == 0) {
      std::cout << (want_dir / name).string() << ": missing (a gauge renders it)\n";
      ++differing;
    }
  }
  if (differing > 0) {
    std::cout << differing << " of " << std::max(want.size(), got.size())
              << " pictures differ: " << hint << "\n";
    return 1;
  }
  // Reached only when both sets hold the same names, so want.size() counts either side; two empty
  // directories give 0 and succeed.
  std::cout << want.size() << " pictures alike\n";
  return 0;
}
