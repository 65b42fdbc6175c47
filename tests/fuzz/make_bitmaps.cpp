// The BMP fuzzer's seeds: small pictures of every depth the decoder reads, as a paint program
// writes them, into the folder named on the command line.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "bmp_files.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string dir = argv[1];
  const auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(dir + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  };
  const std::vector<render_test::Rgb> table = {{0, 0, 0}, {200, 10, 20}, {30, 180, 40}};
  const auto index = [](int x, int y) { return static_cast<std::uint32_t>((x + y) % 3); };
  write("palette1.bmp", render_test::bmp_file(9, 3, 1, {{0, 0, 0}, {255, 255, 255}},
                                              [](int x, int y) { return (x ^ y) & 1u; }));
  write("palette4.bmp", render_test::bmp_file(7, 3, 4, table, index));
  write("palette8.bmp", render_test::bmp_file(5, 4, 8, table, index));
  write("rgb24.bmp", render_test::bmp24(3, 2, [](int x, int y) {
          return render_test::Rgb{x * 100, y * 100, 50};
        }));
  write("rgb32.bmp", render_test::bmp_file(2, 2, 32, {}, [](int x, int y) {
          return static_cast<std::uint32_t>(x * 0x808080 + y * 0x40);
        }));
  return 0;
}
