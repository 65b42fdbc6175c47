// The module as the simulator sees it: its exported symbols, Linkage and the gauge headers.
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "host/host.h"

namespace {

// The defined global symbols of a shared object's dynamic symbol table.
std::set<std::string> exported_symbols(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto at = [&](std::size_t offset, std::size_t size) {
    if (offset + size > bytes.size()) throw std::runtime_error("truncated ELF file");
    return bytes.data() + offset;
  };
  Elf64_Ehdr header;
  std::memcpy(&header, at(0, sizeof header), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) throw std::runtime_error("not ELF");
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    std::memcpy(&sections[i], at(header.e_shoff + i * header.e_shentsize, sizeof(Elf64_Shdr)),
                sizeof(Elf64_Shdr));
  }
  std::set<std::string> names;
  for (const Elf64_Shdr& section : sections) {
    if (section.sh_type != SHT_DYNSYM) continue;
    const Elf64_Shdr& strings = sections.at(section.sh_link);
    for (std::size_t offset = 0; offset + sizeof(Elf64_Sym) <= section.sh_size;
         offset += sizeof(Elf64_Sym)) {
      Elf64_Sym symbol;
      std::memcpy(&symbol, at(section.sh_offset + offset, sizeof symbol), sizeof symbol);
      if (symbol.st_shndx == SHN_UNDEF || ELF64_ST_BIND(symbol.st_info) == STB_LOCAL) continue;
      names.insert(at(strings.sh_offset + symbol.st_name, 1));
    }
  }
  return names;
}

TEST(Module, ExportsExactlyLinkageAndImportTable) {
  EXPECT_EQ(exported_symbols(ORVALEN_MODULE), (std::set<std::string>{"ImportTable", "Linkage"}));
}

TEST(Module, LinkageListsTheGaugeTableInOrder) {
  host::Host host;
  const host::Module& module = host.load_module(ORVALEN_MODULE);
  const gauge::GAUGESLINKAGE& linkage = module.linkage();
  EXPECT_EQ(linkage.module_id, 0x13u);
  EXPECT_EQ(linkage.module_version, 0x900u);
  EXPECT_EQ(linkage.reserved1, 0u);
  EXPECT_EQ(linkage.reserved2, 0u);
  ASSERT_NE(linkage.module_init, nullptr);
  ASSERT_NE(linkage.module_deinit, nullptr);
  linkage.module_init();
  linkage.module_deinit();

  const struct {
    const char* name;
    std::uint32_t width_mm;
    bool gauge_callback;
  } table[] = {
      {"Kneeboard_Toggle", 19, false},   {"ATC_Toggle", 19, false},
      {"Map_Toggle", 19, false},         {"Invisible_Toggle", 19, true},
      {"Close_Subpanel", 19, true},      {"Radios_Toggle", 19, true},
      {"Landing_View_Toggle", 19, true}, {"GPS_Toggle", 19, true},
      {"Throttle_Toggle", 19, true},     {"Compass_Toggle", 19, true},
      {"Fuel_Toggle", 19, true},         {"Electricity_Toggle", 19, true},
      {"Altimeter", 100, false},         {"Attitude", 100, false},
      {"Turn_Coordinator", 100, false},  {"Vertical_Speed", 100, false},
      {"Gyro_Compass", 100, false},      {"Airspeed", 100, false},
      {"Attitude_w_Cage", 100, false},   {"Waltham_Clock", 100, false},
      {"Whiskey_Compass", 76, false},
  };
  const gauge::GAUGEHDR* const* list = gauge::linkage_gauges(&linkage);
  for (std::size_t i = 0; i < std::size(table); ++i) {
    SCOPED_TRACE(table[i].name);
    ASSERT_NE(list[i], nullptr);
    EXPECT_STREQ(list[i]->name, table[i].name);
    EXPECT_EQ(list[i]->version, 800u);
    EXPECT_EQ(list[i]->width_mm, table[i].width_mm);
    EXPECT_EQ(list[i]->height_mm, 0u);
    EXPECT_EQ(list[i]->user_data, 0u);
    EXPECT_EQ(list[i]->parameters, nullptr);
    EXPECT_EQ(list[i]->usage, nullptr);
    EXPECT_EQ(list[i]->callback != nullptr, table[i].gauge_callback);
    ASSERT_NE(list[i]->elements, nullptr);
    EXPECT_NE(list[i]->elements[0], nullptr);
    EXPECT_EQ(list[i]->elements[1], nullptr);
    EXPECT_EQ(list[i]->elements[0]->kind, gauge::ElementKind::static_image);
    // Every mouse list opens with the gauge-wide parent.
    EXPECT_EQ(list[i]->mouse_rects[0].kind, gauge::MOUSE_PARENT);
    EXPECT_EQ(list[i]->mouse_rects[0].box.width, 0);
  }
  EXPECT_EQ(list[std::size(table)], nullptr);
}

TEST(Module, HostWritesItsFunctionTableIntoImportTable) {
  host::Host host;
  const host::Module& module = host.load_module(ORVALEN_MODULE);
  (void)module;
  // Read the module's own symbol: the host filled entry 0x0F, entry 0 stays empty.
  void* handle = dlopen(ORVALEN_MODULE, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(handle, nullptr);
  auto* imports = static_cast<gauge::ImportTable*>(dlsym(handle, "ImportTable"));
  ASSERT_NE(imports, nullptr);
  EXPECT_EQ(imports->host.id, 0x0Fu);
  ASSERT_NE(imports->host.pointer, nullptr);
  EXPECT_EQ(imports->end.id, 0u);
  EXPECT_EQ(imports->end.pointer, nullptr);
  auto* table = static_cast<void* const*>(imports->host.pointer);
  for (std::size_t slot : {140, 144, 160, 276, 292, 300}) {
    EXPECT_NE(table[slot / 4], nullptr) << "slot " << slot;
  }
  dlclose(handle);
}

TEST(Module, RejectsFilesThatAreNotGaugeModules) {
  host::Host host;
  EXPECT_THROW(host.load_module("/nonexistent/Nothing.so"), std::runtime_error);
  EXPECT_THROW(host.load_module("libm.so.6"), std::runtime_error);
}

}  // namespace
