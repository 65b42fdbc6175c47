/*
 * Finds a module's pictures as numbered .bmp files and keeps what it decoded, so a second request
 * for the same module name and id is answered from memory. bitmap() looks in the cache, then for
 * the module's directory, then reads the file and hands its bytes to decode_bmp(). A miss is kept
 * as a null entry, so a file added later is not seen until set_directory() drops the module's
 * entries. Problems gather as warnings until take_warnings() moves them out.
 */
#include <fstream>
#include <iterator>

#include "host/render.h"

namespace host::render {
namespace {

// No panel picture comes near this; a larger file is not one.
constexpr std::streamoff MAX_FILE_SIZE = 64 << 20;

// `absent` stays silent in bitmap(), while `failed` leads to a warning.
enum class Read { ok, absent, failed };

Read read_file(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  // Whatever keeps the file from opening counts as absent.
  if (!in) return Read::absent;
  const std::streamoff size = in.tellg();
  if (size < 0 || size > MAX_FILE_SIZE) {
    error = "unreadable or too large";
    return Read::failed;
  }
  bytes.resize(static_cast<std::size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
    error = "read error";
    return Read::failed;
  }
  return Read::ok;
}

}  // namespace

DirectoryBitmaps::DirectoryBitmaps(std::map<std::string, std::string> directories)
    : directories_(std::move(directories)) {}

void DirectoryBitmaps::set_directory(const std::string& module_name, std::string directory) {
  directories_[module_name] = std::move(directory);
  undirected_.erase(module_name);
  // Drops remembered misses too, so they are looked up afresh in the new directory. The decoded
  // images are freed with them: pointers bitmap() gave out for this module must be asked for
  // again.
  std::erase_if(cache_, [&](const auto& entry) { return entry.first.first == module_name; });
}

const Image* DirectoryBitmaps::bitmap(const host::Module& module, std::int32_t id) {
  const auto key = std::make_pair(module.name(), id);
  if (auto cached = cache_.find(key); cached != cache_.end()) return cached->second.get();

  // Whatever happens below is remembered, so a broken file is reported once.
  std::unique_ptr<Image>& entry = cache_[key];
  auto directory = directories_.find(module.name());
  if (directory == directories_.end()) {
    // The set keeps this to one warning per module, however many ids are asked for.
    if (undirected_.insert(module.name()).second) {
      warnings_.push_back("module " + module.name() + ": no bitmap directory");
    }
    return nullptr;
  }
  if (id < 0) return nullptr;
  const std::string path = directory->second + "/" + std::to_string(id) + ".bmp";
  std::vector<std::uint8_t> bytes;
  std::string error;
  Read read = read_file(path, bytes, error);
  // The entry made above stays null, so the disk is not asked again for this id.
  if (read == Read::absent) return nullptr;
  auto image = std::make_unique<Image>();
  if (read == Read::ok && decode_bmp(bytes, *image, error)) {
    entry = std::move(image);
  } else {
    warnings_.push_back("module " + module.name() + ": bitmap " + std::to_string(id) + ": " + path +
                        ": " + error);
  }
  return entry.get();
}

void DirectoryBitmaps::take_warnings(std::vector<std::string>& out) {
  out.insert(out.end(), std::make_move_iterator(warnings_.begin()),
             std::make_move_iterator(warnings_.end()));
  warnings_.clear();
}

}  // namespace host::render
