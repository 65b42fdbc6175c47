/*
 * Packs resources into one block and finds them again in place. pack_resources writes a header, a
 * table of entries and the aligned bytes, with offsets counted from the block's start. At run time
 * module_resource_handle reads the module's file for the section's linked address and adds the
 * load base; find_resource takes that sum as its handle and returns a pointer into the mapped
 * section, so the resource's bytes are not copied and last only while the module stays loaded.
 */
#include "platform/resources.h"

#include <dlfcn.h>
#include <elf.h>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace platform {
namespace {

std::uint32_t align4(std::size_t n) {
  return static_cast<std::uint32_t>((n + 3) & ~std::size_t{3});
}

// The address of a named section of the ELF file at `path`, as linked (relative to its base).
std::uintptr_t section_address(const char* path, const char* name) {
  std::ifstream in(path, std::ios::binary);
  Elf64_Ehdr header{};
  if (!in.read(reinterpret_cast<char*>(&header), sizeof header)) return 0;
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shstrndx >= header.e_shnum) {
    return 0;
  }
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  in.seekg(static_cast<std::streamoff>(header.e_shoff));
  if (!in.read(reinterpret_cast<char*>(sections.data()),
               static_cast<std::streamsize>(sections.size() * sizeof(Elf64_Shdr)))) {
    return 0;
  }
  const Elf64_Shdr& names = sections[header.e_shstrndx];
  if (names.sh_size > (1u << 20)) return 0;
  // The extra zero ends the last name even if the file's table does not, so strcmp below stays
  // inside the vector.
  std::vector<char> strings(names.sh_size + 1, '\0');
  in.seekg(static_cast<std::streamoff>(names.sh_offset));
  if (!in.read(strings.data(), static_cast<std::streamsize>(names.sh_size))) return 0;
  for (const Elf64_Shdr& section : sections) {
    // Only an allocated section is mapped with the module, so one without SHF_ALLOC has no address
    // to use at run time.
    if (section.sh_name < names.sh_size && std::strcmp(&strings[section.sh_name], name) == 0 &&
        (section.sh_flags & SHF_ALLOC) != 0) {
      return section.sh_addr;
    }
  }
  return 0;
}

}  // namespace

ResourceBytes find_resource(std::uintptr_t handle, const char* type, std::uint32_t id) {
  if (handle == 0 || type == nullptr) return {};
  const auto* base = reinterpret_cast<const unsigned char*>(handle);
  ResourceHeader header;
  std::memcpy(&header, base, sizeof header);
  if (std::memcmp(header.magic, RESOURCE_MAGIC, sizeof header.magic) != 0) return {};
  if (header.count > (header.size - sizeof header) / sizeof(ResourceEntry)) return {};
  for (std::uint32_t i = 0; i < header.count; ++i) {
    ResourceEntry entry;
    std::memcpy(&entry, base + sizeof header + i * sizeof entry, sizeof entry);
    // A type that fills all eight characters has no NUL, so the comparison is bounded by the
    // field.
    if (entry.id != id || std::strncmp(entry.type, type, sizeof entry.type) != 0) continue;
    // The offset is tested first so that the subtraction cannot wrap.
    if (entry.offset > header.size || entry.size > header.size - entry.offset) return {};
    return {base + entry.offset, entry.size};
  }
  return {};
}

std::uintptr_t module_resource_handle(const void* symbol) {
  Dl_info info{};
  if (dladdr(symbol, &info) == 0 || info.dli_fname == nullptr) return 0;
  const std::uintptr_t address = section_address(info.dli_fname, RESOURCE_SECTION);
  if (address == 0) return 0;
  return reinterpret_cast<std::uintptr_t>(info.dli_fbase) + address;
}

std::vector<unsigned char> pack_resources(const std::vector<Resource>& resources) {
  const std::size_t table = sizeof(ResourceHeader) + resources.size() * sizeof(ResourceEntry);
  // The running size doubles as the next resource's offset: a single resource of 5 bytes lands at
  // 16 + 20 = 36 and ends at 41, which rounds up to a section of 44.
  std::size_t size = align4(table);
  std::vector<ResourceEntry> entries;
  for (const Resource& r : resources) {
    ResourceEntry entry{};
    // Types beyond eight characters are cut; shorter ones keep the zeros of the cleared entry as
    // padding.
    std::memcpy(entry.type, r.type.data(), std::min(r.type.size(), sizeof entry.type));
    entry.id = r.id;
    entry.offset = static_cast<std::uint32_t>(size);
    entry.size = static_cast<std::uint32_t>(r.bytes.size());
    entries.push_back(entry);
    size = align4(size + r.bytes.size());
  }
  std::vector<unsigned char> out(size, 0);
  ResourceHeader header{};
  std::memcpy(header.magic, RESOURCE_MAGIC, sizeof header.magic);
  header.count = static_cast<std::uint32_t>(resources.size());
  header.size = static_cast<std::uint32_t>(size);
  std::memcpy(out.data(), &header, sizeof header);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::memcpy(out.data() + sizeof header + i * sizeof(ResourceEntry), &entries[i],
                sizeof(ResourceEntry));
    // An empty resource has no bytes to copy, and maybe no pointer to them.
    if (!resources[i].bytes.empty()) {
      std::memcpy(out.data() + entries[i].offset, resources[i].bytes.data(),
                  resources[i].bytes.size());
    }
  }
  return out;
}

}  // namespace platform
