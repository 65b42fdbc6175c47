/*
 * Finds a module's bitmap by number, decodes it once and keeps the result, null included, in a
 * cache keyed by the module's address and the number. A failed decode therefore warns once, and
 * the warnings wait until a caller drains them.
 */
#include "host/render.h"

namespace host::render {

const Image* ResourceBitmaps::bitmap(const host::Module& module, std::int32_t id) {
  const auto key = std::make_pair(&module, id);
  if (auto cached = cache_.find(key); cached != cache_.end()) return cached->second.get();
  std::unique_ptr<Image> image;
  const host::Module::Resource bytes =
      id < 0 ? host::Module::Resource{} : module.resource("BITMAP", static_cast<std::uint32_t>(id));
  if (bytes.data != nullptr) {
    image = std::make_unique<Image>();
    std::string error;
    if (!decode_dib({bytes.data, bytes.size}, *image, error)) {
      warnings_.push_back("module " + module.name() + ": bitmap " + std::to_string(id) + ": " +
                          error);
      image.reset();
    }
  }
  // The cache owns the image and hands out a plain pointer; a negative number, an absent resource
  // or a failed decode is stored as null.
  return cache_.emplace(key, std::move(image)).first->second.get();
}

void ResourceBitmaps::take_warnings(std::vector<std::string>& out) {
  out.insert(out.end(), warnings_.begin(), warnings_.end());
  warnings_.clear();
}

}  // namespace host::render
