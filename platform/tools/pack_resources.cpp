// gauge-pack-resources LISTING OUT: packs the resources a listing names ("BITMAP 1400 1400.bmp",
// "WAVE 10 10.wav", paths relative to the listing) into a module's resource section.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "platform/resources.h"

namespace {

// The BMP file header is 2 + 4 + 2 + 2 + 4 bytes: the letters BM, the file size, two reserved
// words and the pixel offset.
constexpr std::size_t BITMAP_FILE_HEADER = 14;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: gauge-pack-resources LISTING OUT\n";
    return 2;
  }
  const std::filesystem::path listing = argv[1];
  std::ifstream in(listing);
  if (!in) {
    std::cerr << listing.string() << ": cannot read\n";
    return 1;
  }
  std::vector<platform::Resource> resources;
  std::string line;
  // Counts blank and comment lines too, because the increment runs on continue as well, so
  // messages give the listing's real line number.
  for (int number = 1; std::getline(in, line); ++number) {
    std::istringstream words(line);
    std::string type, file;
    std::uint32_t id = 0;
    if (!(words >> type) || type[0] == '#') continue;
    // Words split at white space, so a file name cannot contain a space, and anything after it on
    // the line is ignored.
    if (!(words >> id >> file) || type.size() > 8) {
      std::cerr << listing.string() << ":" << number << ": expected TYPE ID FILE\n";
      return 1;
    }
    std::ifstream data(listing.parent_path() / file, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(data)),
                                     std::istreambuf_iterator<char>());
    // A failed open sets failbit without eofbit. The iterators work on the stream buffer, so
    // reaching the end of a file, even an empty one, does not land here.
    if (!data && !data.eof()) {
      std::cerr << listing.string() << ":" << number << ": cannot read " << file << "\n";
      return 1;
    }
    // A bitmap resource is the bitmap without its file header, as the system keeps it.
    if (type == "BITMAP") {
      // The size test comes first, which keeps both index reads and the erase below in range.
      if (bytes.size() < BITMAP_FILE_HEADER || bytes[0] != 'B' || bytes[1] != 'M') {
        std::cerr << listing.string() << ":" << number << ": " << file << " is not a bitmap\n";
        return 1;
      }
      bytes.erase(bytes.begin(), bytes.begin() + BITMAP_FILE_HEADER);
    }
    resources.push_back({type, id, std::move(bytes)});
  }
  // Packing waits until the whole listing has been accepted, so a bad line leaves an existing OUT
  // untouched.
  const std::vector<unsigned char> section = platform::pack_resources(resources);
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(section.data()),
            static_cast<std::streamsize>(section.size()));
  if (!out) {
    std::cerr << argv[2] << ": cannot write\n";
    return 1;
  }
  return 0;
}
