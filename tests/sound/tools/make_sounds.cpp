// make-fixture-sounds DIR: writes the fixture module's sounds into DIR, the listing's names.
#include <fstream>
#include <iostream>

#include "wave_images.h"

namespace {

using namespace sound_test;

bool write(const std::string& dir, const std::string& name, const Bytes& bytes) {
  std::ofstream out(dir + "/" + name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) std::cerr << dir << "/" << name << ": cannot write\n";
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make-fixture-sounds DIR\n";
    return 2;
  }
  const std::string dir = argv[1];
  const Format mono8{1, 1, 22050, 8};
  const Format mono16{1, 1, 22050, 16};
  // Cut short, as a file whose copy stopped: the RIFF promises more than there is.
  Bytes truncated = click_wave(mono8, 1914);
  truncated.resize(1000);
  // Whole, but its "data" chunk claims more than its RIFF holds; the bytes after the RIFF must
  // not be taken for samples.
  Bytes overrun = riff("WAVE", {fmt(mono8), click_data(mono8, 1914)});
  overrun[40] = 0xFF;  // the data chunk's size, low byte: 1914 + 133
  overrun.resize(overrun.size() + 200, 0x80);
  const bool ok = write(dir, "click8.wav", click_wave(mono8, 1914)) &&
                  write(dir, "list_first.wav", click_wave(mono8, 10304, true)) &&
                  write(dir, "click16.wav", click_wave(mono16, 6014)) &&
                  write(dir, "truncated.wav", truncated) && write(dir, "overrun.wav", overrun) &&
                  write(dir, "long.wav", click_wave(mono16, 44100));
  return ok ? 0 : 1;
}
