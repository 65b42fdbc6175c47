// picture-diff OLD_DIR NEW_DIR [THRESHOLD]: compares the PNGs of two folders of renders (the same
// relative names), and prints per picture and in total the mean difference per channel in
// levels, and every pixel where a channel differs by more than THRESHOLD (16 by default), in runs.
// Exit status 0 when every picture has a counterpart of the same size, 1 otherwise.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/picture.h"

namespace fs = std::filesystem;

namespace {

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
};

// Returns false on any read failure and drops the reason; the caller reports missing and
// unreadable pictures alike.
bool load(const fs::path& path, Picture& out) {
  host::render::Rgba picture;
  std::string error;
  if (!host::render::read_png_file(path.string(), picture, error)) return false;
  out.width = picture.width;
  out.height = picture.height;
  out.rgba = std::move(picture.bytes);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: picture-diff OLD_DIR NEW_DIR [THRESHOLD]\n");
    return 2;
  }
  const fs::path old_dir = argv[1];
  const fs::path new_dir = argv[2];
  // atoi gives 0 for text that is not a number, and then any difference at all counts as beyond
  // the threshold.
  const int threshold = argc > 3 ? std::atoi(argv[3]) : 16;
  std::vector<fs::path> names;
  for (const auto& entry : fs::recursive_directory_iterator(old_dir)) {
    if (entry.is_regular_file() && entry.path().extension() == ".png") {
      // Relative names let the same path be looked up under both folders.
      names.push_back(fs::relative(entry.path(), old_dir));
    }
  }
  // Directory iteration has no fixed order; sorting makes the reports of two runs comparable line
  // by line.
  std::sort(names.begin(), names.end());
  bool complete = true;
  double total_sum = 0;
  double total_samples = 0;
  int worst_total = 0;
  long long beyond_total = 0;
  for (const fs::path& name : names) {
    Picture a, b;
    if (!load(old_dir / name, a) || !load(new_dir / name, b)) {
      std::printf("%s: missing or unreadable\n", name.string().c_str());
      complete = false;
      continue;
    }
    if (a.width != b.width || a.height != b.height) {
      std::printf("%s: %dx%d against %dx%d\n", name.string().c_str(), a.width, a.height, b.width,
                  b.height);
      // A size mismatch fails the run but does not stop it, and the picture adds nothing to the
      // mean.
      complete = false;
      continue;
    }
    double sum = 0;
    int worst = 0;
    long long beyond = 0;
    std::string runs;
    int shown = 0;
    for (int y = 0; y < a.height; ++y) {
      int run_start = -1;
      int run_worst = 0;
      // Goes one column past the edge, where the difference is 0, to close a run that reaches the
      // border. In a picture 10 wide with columns 7 to 9 differing, the step at x = 10 writes
      // 7..9.
      for (int x = 0; x <= a.width; ++x) {
        int d = 0;
        if (x < a.width) {
          const std::size_t at = (static_cast<std::size_t>(y) * a.width + x) * 4;
          for (int c = 0; c < 4; ++c) {
            const int e = std::abs(a.rgba[at + c] - b.rgba[at + c]);
            // Alpha stays out of the mean, which divides by three channels, but still counts
            // towards the largest difference and the runs.
            if (c < 3) sum += e;
            d = std::max(d, e);
          }
          worst = std::max(worst, d);
        }
        if (d > threshold) {
          ++beyond;
          if (run_start < 0) run_start = x;
          run_worst = std::max(run_worst, d);
        } else if (run_start >= 0) {
          // Only the first twelve runs of a picture are listed; the pixel count and the largest
          // difference still cover them all.
          if (shown++ < 12) {
            runs += "  (" + std::to_string(run_start) + ".." + std::to_string(x - 1) + ", " +
                    std::to_string(y) + ") by " + std::to_string(run_worst) + "\n";
          }
          run_start = -1;
          run_worst = 0;
        }
      }
    }
    const double samples = 3.0 * a.width * a.height;
    // Sums are pooled, so large pictures weigh more: 300 levels over 300 samples and 0 over 900
    // give a mean of 0.25, not 0.5.
    total_sum += sum;
    total_samples += samples;
    worst_total = std::max(worst_total, worst);
    beyond_total += beyond;
    std::printf("%s: mean %.4f, largest %d, %lld pixels beyond %d\n%s", name.string().c_str(),
                sum / samples, worst, beyond, threshold, runs.c_str());
  }
  std::printf("all %zu pictures: mean %.4f levels per channel, largest %d, %lld pixels beyond %d\n",
              names.size(), total_samples > 0 ? total_sum / total_samples : 0.0, worst_total,
              beyond_total, threshold);
  return complete ? 0 : 1;
}
