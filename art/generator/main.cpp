// gauge-art MANIFEST... OUTPUT_DIR: paints every picture and synthesises every click sound that
// a module's manifest (one file or several, read in order) names, into OUTPUT_DIR with its
// resource listing. Same manifest, same bytes. A mistake in the manifest is reported as FILE:LINE:
// message, with exit status 1.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "canvas.h"
#include "generate.h"
#include "manifest.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: gauge-art MANIFEST... OUTPUT_DIR\n";
    return 2;
  }
  int status = 0;
  try {
    art::generate(std::vector<std::string>(argv + 1, argv + argc - 1), argv[argc - 1]);
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    status = 1;
  }
  art::release_font_caches();
  return status;
}
