/*
 * Renders a window, or one gauge of it, and judges the result against a PNG on disk. check_picture
 * gets the image from render, then takes one of three ways: update the file, report that it cannot
 * be read, or compare within the request's tolerance and share. A mismatch is returned in the
 * outcome, while a failed write throws std::runtime_error.
 */
#include "bench/pictures.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "host/picture.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

// Cuts the last four characters, so the name has to end in an extension of that length: "gear.png"
// becomes "gear.actual.png".
std::string beside(const std::string& file, const char* what) {
  return file.substr(0, file.size() - 4) + "." + what + ".png";
}

void write(const host::render::Image& image, const std::string& file) {
  // A new picture may name a folder that is not there yet.
  std::error_code ignored;
  if (const fs::path dir = fs::path(file).parent_path(); !dir.empty()) {
    // An error is passed over here; if the file then cannot be written, write_png's own error is
    // the one thrown.
    fs::create_directories(dir, ignored);
  }
  std::string error;
  if (!host::render::write_png(image, file, error)) throw std::runtime_error(error);
}

std::string percent(double share) {
  char text[32];
  std::snprintf(text, sizeof text, "%g%%", share * 100);
  return text;
}

host::render::Image render(host::Host& host, const PictureRequest& request,
                           const host::render::Options& options) {
  host::render::ResourceBitmaps bitmaps;
  std::vector<std::string> warnings;
  host::render::Image window =
      host::render::render_window(host, request.window, bitmaps, options, warnings);
  bitmaps.take_warnings(warnings);
  for (const std::string& warning : warnings) std::cerr << "warning: " << warning << "\n";
  if (request.placement == nullptr) return window;
  // The gauge as it stands on its window, cut out of it.
  const host::Placement& placement = *request.placement;
  const host::render::GaugeLayout layout = host::render::gauge_layout(placement, bitmaps);
  // Clips the gauge to the window. In a window 200 wide, a gauge at -10 with width 50 gives x0 = 0
  // and x1 = 40. Using x0 as the lower bound for x1 keeps the width from going negative when the
  // gauge lies outside.
  const int x0 = std::clamp(placement.x, 0, window.width);
  const int y0 = std::clamp(placement.y, 0, window.height);
  const int x1 = std::clamp(placement.x + layout.width, x0, window.width);
  const int y1 = std::clamp(placement.y + layout.height, y0, window.height);
  // At least one pixel each way, so a gauge wholly off the window gives a 1x1 picture into which
  // nothing is copied.
  host::render::Image gauge(std::max(x1 - x0, 1), std::max(y1 - y0, 1));
  for (int y = y0; y < y1; ++y) {
    std::copy_n(&window.pixels[static_cast<std::size_t>(y) * window.width + x0], x1 - x0,
                &gauge.pixels[static_cast<std::size_t>(y - y0) * gauge.width]);
  }
  return gauge;
}

}  // namespace

PictureOutcome check_picture(host::Host& host, const PictureRequest& request,
                             const host::render::Options& options) {
  const host::render::Image image = render(host, request, options);
  const host::render::Rgba actual = host::render::to_rgba(image);
  const std::string& file = request.file;
  const std::string actual_file = beside(file, "actual");
  const std::string diff_file = beside(file, "diff");

  host::render::Rgba wanted;
  std::string error;
  const bool readable = host::render::read_png_file(file, wanted, error);
  PictureOutcome outcome;
  if (request.update) {
    // Tolerance 0, so an update rewrites the file even for differences that a test would let pass.
    // If the file was unreadable, this result is not looked at.
    const host::render::Difference d = host::render::compare(wanted, actual, 0);
    if (!readable || d.pixels > 0) {
      write(image, file);
      outcome.written = true;
    }
    std::error_code ignored;
    fs::remove(actual_file, ignored);
    fs::remove(diff_file, ignored);
    return outcome;
  }
  if (!readable) {
    write(image, actual_file);
    outcome.ok = false;
    outcome.message = "picture " + file + (fs::exists(file) ? ": " + error : " missing") +
                      "; wrote " + actual_file;
    return outcome;
  }
  const host::render::Difference d = host::render::compare(wanted, actual, request.tolerance);
  // share is a fraction of the pixels: 0.01 of 10000 allows 100, and 101 fail. With 0, a single
  // pixel beyond the tolerance fails.
  const double allowed = request.share * static_cast<double>(d.total);
  if (d.same_size && static_cast<double>(d.pixels) <= allowed) {
    std::error_code ignored;
    fs::remove(actual_file, ignored);
    fs::remove(diff_file, ignored);
    return outcome;
  }
  write(image, actual_file);
  write(host::render::difference_picture(wanted, actual, request.tolerance), diff_file);
  outcome.ok = false;
  outcome.message = "picture differs: " + std::to_string(d.pixels) + " pixels beyond " +
                    std::to_string(request.tolerance) + " in (" + std::to_string(d.x0) + "," +
                    std::to_string(d.y0) + ")-(" + std::to_string(d.x1) + "," +
                    std::to_string(d.y1) + ")";
  if (!d.same_size) {
    outcome.message += ", the picture " + std::to_string(actual.width) + "x" +
                       std::to_string(actual.height) + " and " + file + " " +
                       std::to_string(wanted.width) + "x" + std::to_string(wanted.height);
  } else if (request.share > 0) {
    outcome.message += ", more than " + percent(request.share);
  }
  return outcome;
}

}  // namespace bench
