#include "host/module.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>

#include <set>
#else
#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <cstdio>
#include <map>
#include <memory>

#include "platform/resources.h"
#endif

namespace host {
namespace {

// A table longer than this is not a gauge table but a missing terminator.
constexpr std::size_t MAX_GAUGES = 1024;

#if defined(_WIN32)
// The libraries a module imports stay loaded once it has been loaded: a bench that loads a
// module afresh for every state it tries (the catalogue, two thousand times) would otherwise
// load and start the sound libraries again with each, which under Wine costs more than the
// module itself.
void keep_imports_loaded(HMODULE module) {
  static std::set<std::string> kept;
  const auto* base = reinterpret_cast<const unsigned char*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return;
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  if (nt->Signature != IMAGE_NT_SIGNATURE ||
      nt->OptionalHeader.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_IMPORT) {
    return;
  }
  const IMAGE_DATA_DIRECTORY& imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return;
  static SRWLOCK lock = SRWLOCK_INIT;  // hosts may load modules from threads of their own
  AcquireSRWLockExclusive(&lock);
  for (const auto* entry =
           reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       entry->Name != 0; ++entry) {
    const std::string name = reinterpret_cast<const char*>(base + entry->Name);
    if (kept.insert(name).second) LoadLibraryA(name.c_str());
  }
  ReleaseSRWLockExclusive(&lock);
}

void* open_library(const std::string& path, std::string& error) {
  HMODULE handle = LoadLibraryA(path.c_str());
  if (handle == nullptr) {
    error = "cannot load (error " + std::to_string(GetLastError()) + ")";
  } else {
    keep_imports_loaded(handle);
  }
  return reinterpret_cast<void*>(handle);
}
void* library_symbol(void* handle, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
void close_library(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }
#else
// A fresh module state without loading the library again. A library whose state is plain data
// (no constructors, no destructors registered at run time, no guarded statics, no thread-local
// storage) is fresh when its writable data is as it was just after loading: such a library stays
// loaded for the life of the process, its data is copied once, and a Module made while no other
// Module of it lives copies it back. Any other library is loaded and unloaded as usual.
struct Kept {
  void* handle = nullptr;  // the reference that keeps it loaded
  struct Range {
    char* at;
    std::string bytes;
  };
  std::vector<Range> data;  // its writable data, as loaded
  int users = 0;            // Modules of it alive
};

// By the path the library was named by; two names of one file share their entry.
std::map<std::string, std::shared_ptr<Kept> >& kept_libraries() {
  static std::map<std::string, std::shared_ptr<Kept> > kept;
  return kept;
}

// Whether the library's state is plain data, from its file: the dynamic symbols it imports and
// the size of its constructor list (the one entry every library has, or none).
bool plain_data_state(const std::string& path) {
  std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "rb"),
                                                          std::fclose);
  if (!file) return false;
  auto read = [&](long at, void* into, std::size_t size) {
    return std::fseek(file.get(), at, SEEK_SET) == 0 &&
           std::fread(into, 1, size, file.get()) == size;
  };
  ElfW(Ehdr) header{};
  if (!read(0, &header, sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) ||
      header.e_shentsize != sizeof(ElfW(Shdr)) || header.e_shnum == 0 || header.e_shnum > 4096) {
    return false;
  }
  std::vector<ElfW(Shdr)> sections(header.e_shnum);
  if (!read(static_cast<long>(header.e_shoff), sections.data(),
            sections.size() * sizeof(ElfW(Shdr)))) {
    return false;
  }
  bool symbols_seen = false;
  for (const ElfW(Shdr) & section : sections) {
    if (section.sh_type == SHT_INIT_ARRAY && section.sh_size > sizeof(void*)) return false;
    if ((section.sh_flags & SHF_TLS) != 0 || section.sh_type == SHT_PREINIT_ARRAY) return false;
    if (section.sh_type != SHT_DYNSYM) continue;
    if (section.sh_link >= sections.size() || section.sh_entsize != sizeof(ElfW(Sym)) ||
        section.sh_size > (64u << 20)) {
      return false;
    }
    const ElfW(Shdr)& strings = sections[section.sh_link];
    if (strings.sh_size > (64u << 20)) return false;
    std::vector<ElfW(Sym)> symbols(section.sh_size / sizeof(ElfW(Sym)));
    std::string names(strings.sh_size, '\0');
    if (!read(static_cast<long>(section.sh_offset), symbols.data(),
              symbols.size() * sizeof(ElfW(Sym))) ||
        !read(static_cast<long>(strings.sh_offset), names.data(), names.size())) {
      return false;
    }
    for (const ElfW(Sym) & symbol : symbols) {
      if (symbol.st_shndx != SHN_UNDEF || symbol.st_name >= names.size()) continue;
      const std::string_view name(names.c_str() + symbol.st_name);
      if (name == "__cxa_atexit" || name == "atexit" || name == "__cxa_guard_acquire" ||
          name == "__cxa_thread_atexit" || name == "__cxa_thread_atexit_impl" ||
          name == "__tls_get_addr" || name == "pthread_key_create" || name == "pthread_once") {
        return false;
      }
    }
    symbols_seen = true;
  }
  return symbols_seen;
}

// The library's writable data that is not made read-only after loading.
std::vector<Kept::Range> writable_data(void* handle) {
  struct link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return {};
  struct Search {
    ElfW(Addr) base;
    std::vector<Kept::Range> ranges;
    bool found = false;
  } search{map->l_addr, {}, false};
  dl_iterate_phdr(
      [](struct dl_phdr_info* info, std::size_t, void* data) {
        auto& s = *static_cast<Search*>(data);
        if (info->dlpi_addr != s.base || s.found) return 0;
        s.found = true;
        ElfW(Addr) relro_start = 0, relro_end = 0;
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& ph = info->dlpi_phdr[i];
          if (ph.p_type == PT_GNU_RELRO) {
            relro_start = ph.p_vaddr;
            relro_end = ph.p_vaddr + ph.p_memsz;
          }
        }
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& ph = info->dlpi_phdr[i];
          if (ph.p_type != PT_LOAD || (ph.p_flags & PF_W) == 0) continue;
          ElfW(Addr) start = ph.p_vaddr;
          const ElfW(Addr) end = ph.p_vaddr + ph.p_memsz;
          if (relro_start <= start && start < relro_end) start = relro_end;
          if (start >= end) continue;
          char* at = reinterpret_cast<char*>(info->dlpi_addr + start);
          s.ranges.push_back({at, std::string(at, end - start)});
        }
        return 1;
      },
      &search);
  return search.found ? std::move(search.ranges) : std::vector<Kept::Range>{};
}

void* load_library(const std::string& path, std::string& error) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // dlerror names the file itself ("PATH: invalid ELF header"); the caller names it once.
    error = dlerror();
    if (error.compare(0, path.size() + 2, path + ": ") == 0) error.erase(0, path.size() + 2);
  }
  return handle;
}

void* open_library(const std::string& path, std::string& error) {
  auto& kept = kept_libraries();
  auto found = kept.find(path);
  if (found == kept.end() && plain_data_state(path)) {
    if (void* handle = load_library(path, error)) {
      const auto same = std::find_if(kept.begin(), kept.end(), [&](const auto& entry) {
        return entry.second->handle == handle;
      });
      if (same != kept.end()) {
        // Another name of a library kept already: its data was copied when it was first loaded.
        dlclose(handle);
        found = kept.emplace(path, same->second).first;
      } else {
        auto entry = std::make_shared<Kept>();
        entry->handle = handle;
        entry->data = writable_data(handle);
        if (entry->data.empty()) {
          dlclose(handle);
        } else {
          found = kept.emplace(path, std::move(entry)).first;
        }
      }
    }
  }
  void* handle = load_library(path, error);
  if (handle != nullptr && found != kept.end() && found->second->handle == handle &&
      found->second->users++ == 0) {
    for (const Kept::Range& range : found->second->data) {
      std::memcpy(range.at, range.bytes.data(), range.bytes.size());
    }
  }
  return handle;
}
void* library_symbol(void* handle, const char* name) { return dlsym(handle, name); }
void close_library(void* handle) {
  for (auto& [path, entry] : kept_libraries()) {
    if (entry->handle == handle) {
      --entry->users;
      break;
    }
  }
  dlclose(handle);
}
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

Module::Resource Module::resource(const char* type, std::uint32_t id) const {
#if defined(_WIN32)
  HMODULE handle = reinterpret_cast<HMODULE>(resource_handle_);
  // A bitmap is of the system's own type; other types go by name.
  LPCSTR kind = std::string_view(type) == "BITMAP" ? MAKEINTRESOURCEA(2) : type;
  HRSRC found = FindResourceA(handle, MAKEINTRESOURCEA(id), kind);
  if (found == nullptr) return {};
  HGLOBAL loaded = LoadResource(handle, found);
  const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (data == nullptr) return {};
  return {static_cast<const std::uint8_t*>(data), SizeofResource(handle, found)};
#else
  const platform::ResourceBytes bytes = platform::find_resource(resource_handle_, type, id);
  return {bytes.data, bytes.size};
#endif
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
