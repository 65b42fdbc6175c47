#include "host/module.h"

#include <cstring>
#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>

#include "platform/resources.h"
#endif

namespace host {
namespace {

// A table longer than this is not a gauge table but a missing terminator.
constexpr std::size_t MAX_GAUGES = 1024;

#if defined(_WIN32)
void* open_library(const std::string& path, std::string& error) {
  HMODULE handle = LoadLibraryA(path.c_str());
  if (handle == nullptr) error = "cannot load (error " + std::to_string(GetLastError()) + ")";
  return reinterpret_cast<void*>(handle);
}
void* library_symbol(void* handle, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
void close_library(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }
#else
void* open_library(const std::string& path, std::string& error) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // dlerror names the file itself ("PATH: invalid ELF header"); the caller names it once.
    error = dlerror();
    if (error.compare(0, path.size() + 2, path + ": ") == 0) error.erase(0, path.size() + 2);
  }
  return handle;
}
void* library_symbol(void* handle, const char* name) { return dlsym(handle, name); }
void close_library(void* handle) { dlclose(handle); }
#endif

std::string file_stem(const std::string& path) {
  auto slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  auto dot = name.find('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

Module::Module(const std::string& path, void* const* host_table)
    : path_(path), name_(file_stem(path)) {
  std::string error;
  handle_ = open_library(path, error);
  if (handle_ == nullptr) throw std::runtime_error(path + ": " + error);
  auto* imports = static_cast<gauge::ImportTable*>(library_symbol(handle_, "ImportTable"));
  linkage_ = static_cast<const gauge::GAUGESLINKAGE*>(library_symbol(handle_, "Linkage"));
  if (imports == nullptr || linkage_ == nullptr) {
    close_library(handle_);
    throw std::runtime_error(path + ": not a gauge module (no Linkage or ImportTable)");
  }
  if (linkage_->module_id != gauge::MODULE_ID) {
    close_library(handle_);
    throw std::runtime_error(path + ": Linkage has module id " +
                             std::to_string(linkage_->module_id) + ", not 0x13");
  }
  if (imports->host.id == gauge::IMPORT_TABLE_HOST) {
    imports->host.pointer = const_cast<void**>(host_table);
  }
#if defined(_WIN32)
  resource_handle_ = reinterpret_cast<std::uintptr_t>(handle_);
#else
  resource_handle_ = platform::module_resource_handle(linkage_);
#endif
  const gauge::GAUGEHDR* const* list = gauge::linkage_gauges(linkage_);
  for (std::size_t i = 0; list[i] != nullptr && i < MAX_GAUGES; ++i) gauges_.push_back(list[i]);
}

Module::~Module() {
  if (handle_ != nullptr) close_library(handle_);
}

namespace {

void collect_pictures(const gauge::ELEMENT_HEADER* element, std::vector<std::int32_t>& ids,
                      int depth) {
  if (element == nullptr || depth > 64) return;
  if (element->bitmap_id >= 0) {
    std::uint32_t count = 1;
    if (element->kind == gauge::ElementKind::icon) {
      count = reinterpret_cast<const gauge::ELEMENT_ICON*>(element)->image_count;
    }
    for (std::uint32_t i = 0; i < count && i < 1024; ++i) {
      ids.push_back(element->bitmap_id + static_cast<std::int32_t>(i));
    }
  }
  if (element->children == nullptr) return;
  for (std::size_t i = 0; element->children[i] != nullptr; ++i) {
    collect_pictures(element->children[i], ids, depth + 1);
  }
}

}  // namespace

std::vector<std::int32_t> gauge_pictures(const gauge::GAUGEHDR& header) {
  std::vector<std::int32_t> ids;
  if (header.elements != nullptr) collect_pictures(header.elements[0], ids, 0);
  return ids;
}

const gauge::GAUGEHDR* Module::find(std::string_view gauge_name) const {
  for (const gauge::GAUGEHDR* header : gauges_) {
    if (header->name != nullptr && gauge_name == header->name) return header;
  }
  return nullptr;
}

}  // namespace host
