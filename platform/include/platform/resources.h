// A module's resources (bitmaps and sounds by type and numeric id) on Linux, where they travel
// in the module's own file: an allocated ELF section, ".gauge_resources", that the module's
// code and its host both read in place. On Windows the system's resource functions do this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The section's layout: a header, an entry per resource, then the bytes, each 4-aligned.
inline constexpr char RESOURCE_MAGIC[8] = {'G', 'A', 'U', 'G', 'E', 'R', 'E', 'S'};
inline constexpr const char* RESOURCE_SECTION = ".gauge_resources";

struct ResourceHeader {
  char magic[8];
  std::uint32_t count;
  std::uint32_t size;  // of the whole section
};

struct ResourceEntry {
  char type[8];  // "BITMAP", "WAVE", NUL-padded
  std::uint32_t id;
  std::uint32_t offset;  // from the start of the section
  std::uint32_t size;
};

struct ResourceBytes {
  const unsigned char* data = nullptr;
  std::size_t size = 0;
};

// The resource of `type` and `id` in the resource section at `handle`; empty when it is not
// there or the handle is 0. Bitmaps are stored as the system stores them: the bitmap's info
// header, colour table and pixels, without the file header.
ResourceBytes find_resource(std::uintptr_t handle, const char* type, std::uint32_t id);

// The resource handle of a loaded module, found through the module's file: `symbol` is any
// address inside the loaded module. 0 when the module carries no resources.
std::uintptr_t module_resource_handle(const void* symbol);

// Builds a resource section from (type, id, bytes) triples; used at build time.
struct Resource {
  std::string type;
  std::uint32_t id;
  std::vector<unsigned char> bytes;
};
std::vector<unsigned char> pack_resources(const std::vector<Resource>& resources);

}  // namespace platform
