/*
 * Turns a list of manifest files into numbered BMP and WAV files plus a listing of them. The
 * manifest is read whole, each entry is rendered to bytes in memory, then the bytes are written,
 * the listing follows, and the deletions come last. A parse or paint error therefore throws before
 * the disk is touched.
 */
#include "generate.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "bmp.h"
#include "canvas.h"
#include "manifest.h"
#include "painters.h"
#include "sound.h"

namespace art {
namespace {

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error(path.string() + ": cannot write");
}

}  // namespace

void generate(const std::string& manifest_path, const std::string& output_dir) {
  generate(std::vector<std::string>{manifest_path}, output_dir);
}

void generate(const std::vector<std::string>& manifest_paths, const std::string& output_dir) {
  const Manifest manifest = read_manifests(manifest_paths, replaces_key);
  // Every picture is painted before anything is written, so a bad manifest leaves the
  // directory as it was.
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
  std::ostringstream listing;
  for (const Entry& entry : manifest.entries) {
    const std::string id = std::to_string(entry.id);
    if (entry.type == EntryType::picture) {
      Canvas canvas(entry.width, entry.height);
      paint(entry, manifest, canvas);
      const Pixels pixels = canvas.flatten();
      // The parser lets through just 8 and 24 for bits, so the other branch means 24.
      files.emplace_back(id + ".bmp", entry.bits == 8 ? bmp_8(pixels) : bmp_24(pixels));
      listing << "BITMAP " << id << " " << id << ".bmp\n";
    } else {
      files.emplace_back(id + ".wav", make_sound(entry, manifest));
      listing << "WAVE " << id << " " << id << ".wav\n";
    }
  }

  const std::filesystem::path dir(output_dir);
  std::filesystem::create_directories(dir);
  // Names from this run, kept for the clean-up below; picture 5 and sound 5 do not clash, as they
  // become 5.bmp and 5.wav.
  std::set<std::string> written;
  for (const auto& [name, bytes] : files) {
    write_file(dir / name, bytes);
    written.insert(name);
  }
  const std::string text = listing.str();
  write_file(dir / LISTING, std::vector<std::uint8_t>(text.begin(), text.end()));
  // Pictures and sounds a manifest no longer names must not linger where the bench looks.
  const std::regex ours(R"([0-9]+\.(bmp|wav))");
  for (const auto& file : std::filesystem::directory_iterator(dir)) {
    const std::string name = file.path().filename().string();
    // The whole name has to match: a stale 12.bmp goes, while logo.bmp and the listing stay. When
    // a write throws above, this loop is not reached and nothing is deleted.
    if (std::regex_match(name, ours) && !written.count(name)) std::filesystem::remove(file.path());
  }
}

}  // namespace art
