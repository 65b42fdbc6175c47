#include "host/render.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include "platform/resources.h"
#endif

namespace host::render {
namespace {

struct Bytes {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
};

// The module's BITMAP resource by number: found through the system on Windows, in the module's
// resource section elsewhere.
Bytes find_bitmap(const host::Module& module, std::int32_t id) {
  if (id < 0) return {};
#if defined(_WIN32)
  HMODULE handle = reinterpret_cast<HMODULE>(module.resource_handle());
  HRSRC found = FindResourceA(handle, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(2));  // RT_BITMAP
  if (found == nullptr) return {};
  HGLOBAL loaded = LoadResource(handle, found);
  const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (data == nullptr) return {};
  return {static_cast<const std::uint8_t*>(data), SizeofResource(handle, found)};
#else
  const platform::ResourceBytes bytes =
      platform::find_resource(module.resource_handle(), "BITMAP", static_cast<std::uint32_t>(id));
  return {bytes.data, bytes.size};
#endif
}

}  // namespace

const Image* ResourceBitmaps::bitmap(const host::Module& module, std::int32_t id) {
  const auto key = std::make_pair(&module, id);
  if (auto cached = cache_.find(key); cached != cache_.end()) return cached->second.get();
  std::unique_ptr<Image> image;
  const Bytes bytes = find_bitmap(module, id);
  if (bytes.data != nullptr) {
    image = std::make_unique<Image>();
    std::string error;
    if (!decode_dib({bytes.data, bytes.size}, *image, error)) {
      warnings_.push_back("module " + module.name() + ": bitmap " + std::to_string(id) + ": " +
                          error);
      image.reset();
    }
  }
  return cache_.emplace(key, std::move(image)).first->second.get();
}

void ResourceBitmaps::take_warnings(std::vector<std::string>& out) {
  out.insert(out.end(), warnings_.begin(), warnings_.end());
  warnings_.clear();
}

}  // namespace host::render
