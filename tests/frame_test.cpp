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
#include "platform/resources.h"

namespace {

// The defined symbols of one of a shared object's symbol tables: the dynamic one (SHT_DYNSYM,
// global symbols only) or the full one the linker leaves (SHT_SYMTAB, local symbols too).
std::set<std::string> defined_symbols(const std::string& path, std::uint32_t table) {
  // The whole file is read into memory. A path that can't be opened leaves the vector empty, and
  // the header read below then throws.
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Checks a range's end against the file's size before giving its address. Callers copy
  // structures out with memcpy, because an offset in the file need not be aligned for them.
  auto at = [&](std::size_t offset, std::size_t size) {
    if (offset + size > bytes.size()) throw std::runtime_error("truncated ELF file");
    return bytes.data() + offset;
  };
  Elf64_Ehdr header;
  std::memcpy(&header, at(0, sizeof header), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) throw std::runtime_error("not ELF");
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    // Headers lie e_shentsize bytes apart, as the file itself states, so the step comes from there
    // and not from the size of the structure.
    std::memcpy(&sections[i], at(header.e_shoff + i * header.e_shentsize, sizeof(Elf64_Shdr)),
                sizeof(Elf64_Shdr));
  }
  std::set<std::string> names;
  for (const Elf64_Shdr& section : sections) {
    if (section.sh_type != table) continue;
    // A symbol table's sh_link is the index of the section holding its names; at() throws if that
    // index is beyond the sections read.
    const Elf64_Shdr& strings = sections.at(section.sh_link);
    for (std::size_t offset = 0; offset + sizeof(Elf64_Sym) <= section.sh_size;
         offset += sizeof(Elf64_Sym)) {
      Elf64_Sym symbol;
      std::memcpy(&symbol, at(section.sh_offset + offset, sizeof symbol), sizeof symbol);
      // An undefined symbol is one the module needs from elsewhere, such as a C library function,
      // so it doesn't count as its own.
      if (symbol.st_shndx == SHN_UNDEF) continue;
      // Local entries are dropped for the dynamic table only. In the full table they must stay,
      // since a function hidden from export ends up local there.
      if (table == SHT_DYNSYM && ELF64_ST_BIND(symbol.st_info) == STB_LOCAL) continue;
      names.insert(at(strings.sh_offset + symbol.st_name, 1));
    }
  }
  return names;
}

// A gauge of a module's whole table: its name and default width.
struct TableEntry {
  const char* name;
  std::uint32_t width_mm;
};

// What the tests expect of one module. The tests loop over these records, so a further module
// needs a table and a row in modules() to get the same checks.
struct ModuleUnderTest {
  const char* path;
  const TableEntry* table;  // the whole table in export order
  std::size_t table_size;
  std::size_t exported;  // the gauges built so far
  // Ids of the WAVE resources the module must carry.
  std::vector<std::uint32_t> sounds;
};

// Orvalen_Instr's whole table in export order; the gauges it exports follow this order.
constexpr TableEntry ORVALEN_TABLE[] = {
    {"Engine_On", 30},
    {"Engine_Off", 30},
    {"Registration", 150},
    {"Kneeboard_Toggle", 19},
    {"ATC_Toggle", 19},
    {"Map_Toggle", 19},
    {"Invisible_Toggle", 19},
    {"Close_Subpanel", 19},
    {"Radios_Toggle", 19},
    {"Landing_View_Toggle", 19},
    {"GPS_Toggle", 19},
    {"Throttle_Toggle", 19},
    {"Compass_Toggle", 19},
    {"Fuel_Toggle", 19},
    {"Electricity_Toggle", 19},
    {"Radio_COM", 100},
    {"Radio_ADF", 100},
    {"Radio_NAV", 100},
    {"Radio_IFF_XPDR", 100},
    {"Autopilot_Switch", 60},
    {"AP_Tester", 100},
    {"Altimeter", 100},
    {"Attitude", 100},
    {"Turn_Coordinator", 100},
    {"Vertical_Speed", 100},
    {"Gyro_Compass", 100},
    {"Airspeed", 100},
    {"Attitude_w_Cage", 100},
    {"Oil_Temp_Press_1", 100},
    {"Oil_Temp_Press_2", 100},
    {"Tachometer", 100},
    {"Manifold_Pressure", 100},
    {"CHT_Indicator", 100},
    {"Throttle_Quadrant", 150},
    {"Hydr_Press_Indicator", 80},
    {"Magnetos_Switch", 36},
    {"Fuel_Quantity", 100},
    {"ADF_VOR_Indicator", 100},
    {"Waltham_Clock", 100},
    {"OAT_Indicator", 100},
    {"Whiskey_Compass", 76},
    {"Voltmeter", 100},
    {"ADF_VOR_Indicator_Small", 100},
    {"NAV_GPS_Switch", 30},
    {"Battery_Switch", 30},
    {"Navigation_Lights_Switch", 30},
    {"Landing_Lights_Switch", 30},
    {"Beacon_Lights_Switch", 30},
    {"Strobe_Lights_Switch", 30},
    {"Panel_Lights_Switch", 30},
    {"Pitot_Heat_Switch", 30},
    {"Generator_Switch", 30},
    {"Fuel_Valve", 30},
    {"Avionics_Switch", 30},
    {"Starter_Switch", 40},
    {"Carburetor_Heat", 38},
    {"Engine_Primer", 60},
    {"Generator_Light", 30},
    {"Gear_Warning_Light", 40},
    {"Dive_Brake_Warning_Light", 40},
    {"Tail_Hook_Warning_Light", 40},
    {"Flaps_Warning_Light", 80},
};
// Stops the build when a row is lost or added by accident. The same number stands in modules() as
// the count of exported gauges, so both change together.
static_assert(std::size(ORVALEN_TABLE) == 62);

// Names shared with the other module stand in another order and may differ in width: Map_Toggle is
// first here and sixth there, and Panel_Lights_Switch is 40 wide here, 30 there. Each module is
// therefore checked against its own table.
constexpr TableEntry ZANDREL_TABLE[] = {
    {"Map_Toggle", 19},
    {"Kneeboard_Toggle", 19},
    {"ATC_Toggle", 19},
    {"Invisible_Toggle", 19},
    {"Radios_Toggle", 19},
    {"GPS_Toggle", 19},
    {"Throttle_Toggle", 19},
    {"Compass_Toggle", 19},
    {"Close_Subpanel", 19},
    {"Left_Taxi_Toggle", 19},
    {"Right_Taxi_Toggle", 19},
    {"Nav_Instruments_Toggle", 19},
    {"Seat_Up_Toggle", 19},
    {"Seat_Down_Toggle", 19},
    {"ADF_Indicator_Toggle", 19},
    {"VOR_Indicator_Toggle", 19},
    {"Registration", 150},
    {"Shut_Down_Engine", 30},
    {"Old_ADF", 100},
    {"Old_COM", 100},
    {"Old_COM1", 100},
    {"Old_COM2", 100},
    {"Old_NAV", 100},
    {"Old_NAV1", 100},
    {"Old_NAV2", 100},
    {"Old_XPDR", 100},
    {"Gyro_Compass", 100},
    {"Gyro_Compass_Knob", 100},
    {"Altimeter", 100},
    {"Airspeed_Kts", 100},
    {"Manifold_Pressure", 100},
    {"Gear_Lamp_Green", 16},
    {"Gear_Lamp_Red", 16},
    {"Stall_Warning_Light", 16},
    {"Gear_Hook_Flaps_Levers", 100},
    {"Vertical_Speed", 100},
    {"Tachometer", 100},
    {"Attitude", 100},
    {"Voltmeter", 100},
    {"Magnetic_Compass", 100},
    {"Carb_Temperature", 100},
    {"Turn_Coordinator", 100},
    {"CHT_Indicator", 100},
    {"Oil_Pressure", 100},
    {"Oil_Temperature", 100},
    {"Fuel_Pressure", 100},
    {"Fuel_Quantity_Main", 100},
    {"Nav_Lights_Switch", 40},
    {"Tail_Hook_Lever", 40},
    {"Gear_Lever", 40},
    {"Hydr_Press_Indicator", 80},
    {"Panel_Lights_Switch", 40},
    {"Pitot_Heat_Switch", 40},
    {"Master_Switch", 40},
    {"Elev_Trim_Indicator", 90},
    {"Rudder_Trim_Indicator", 90},
    {"Roll_Trim_Indicator", 90},
    {"NAV_GPS_Switch", 30},
    {"Rudder_Trim_Switch", 40},
    {"Roll_Trim_Switch", 40},
    {"Cowl_Flaps_Switch", 40},
    {"Timer", 100},
    {"Magnetos_Switch", 36},
    {"Flaps_Lever", 90},
    {"Throttle_Quadrant", 150},
    {"Flaps_Gear_Indicator", 100},
    {"Starter", 40},
    {"VOR1_Indicator", 100},
    {"ADF_Indicator", 100},
    {"Fuel_Selector", 100},
    {"Fuel_Primer", 36},
    {"Cowl_Flaps_Left", 175},
    {"Cowl_Flaps_Right", 175},
    {"Pitch_Trim_Wheel", 40},
    {"Wing_Folding", 40},
    {"Tail_Wheel_Lock", 40},
};
static_assert(std::size(ZANDREL_TABLE) == 76);

// The exported count equals the table size for both modules, so at present no row may be missing
// from either one.
std::vector<ModuleUnderTest> modules() {
  return {
      {ORVALEN_MODULE, ORVALEN_TABLE, std::size(ORVALEN_TABLE), 62, {10, 20, 30}},
      {ZANDREL_MODULE, ZANDREL_TABLE, std::size(ZANDREL_TABLE), 76, {10}},
  };
}

// The defined global symbols of a shared object's dynamic symbol table.
std::set<std::string> exported_symbols(const std::string& path) {
  return defined_symbols(path, SHT_DYNSYM);
}

// Whether a module holds the code of the geometry library's operation `name`.
bool carries_geometry(const std::string& path, const std::string& name) {
  // Itanium name mangling writes each part of a qualified name after its length and closes it with
  // E: gc_destination becomes 8geometry14gc_destinationE. Length and E together keep a longer name
  // with the same beginning from matching.
  const std::string mangled = "8geometry" + std::to_string(name.size()) + name + "E";
  // The search needs the full symbol table, because the geometry functions aren't exported. A
  // module stripped of that table would look as if it carried none of them.
  for (const std::string& symbol : defined_symbols(path, SHT_SYMTAB)) {
    if (symbol.find(mangled) != std::string::npos) return true;
  }
  return false;
}

// The sets are compared whole, so a helper that slips out as a third export fails just as a
// missing symbol does.
TEST(Module, ExportsExactlyLinkageAndImportTable) {
  for (const ModuleUnderTest& m : modules()) {
    EXPECT_EQ(exported_symbols(m.path), (std::set<std::string>{"ImportTable", "Linkage"}))
        << m.path;
  }
}

// No gauge calls the geometry library, yet Orvalen_Instr carries all of it (and exports none
// of it, above); Zandrel_Instr carries none.
TEST(Module, OrvalenInstrCarriesTheGeometryLibrary) {
  for (const char* name : {"gc_destination", "gc_circle_intersection", "gc_parallel_crossings",
                           "stepped_schedule", "sun_elevation"}) {
    EXPECT_TRUE(carries_geometry(ORVALEN_MODULE, name)) << name;
    EXPECT_FALSE(carries_geometry(ZANDREL_MODULE, name)) << name;
  }
}

// Walks the gauge list up to its null entry and matches it against the table in one forward pass,
// checking the fixed header fields of each gauge on the way.
TEST(Module, LinkageListsTheGaugeTableInOrder) {
  for (const ModuleUnderTest& m : modules()) {
    SCOPED_TRACE(m.path);
    host::Host host;
    const host::Module& module = host.load_module(m.path);
    const gauge::GAUGESLINKAGE& linkage = module.linkage();
    EXPECT_EQ(linkage.module_id, 0x13u);
    EXPECT_EQ(linkage.module_version, 0x900u);
    EXPECT_EQ(linkage.reserved1, 0u);
    EXPECT_EQ(linkage.reserved2, 0u);
    ASSERT_NE(linkage.module_init, nullptr);
    ASSERT_NE(linkage.module_deinit, nullptr);
    // Called straight through the table, init before deinit; the test asks only that both return.
    linkage.module_init();
    linkage.module_deinit();

    const gauge::GAUGEHDR* const* list = gauge::linkage_gauges(&linkage);
    std::size_t exported = 0;
    std::size_t next = 0;  // where in the table the next exported gauge may stand
    for (; list[exported] != nullptr; ++exported) {
      const gauge::GAUGEHDR* header = list[exported];
      SCOPED_TRACE(header->name);
      // The search starts behind the last match, so rows may be skipped but not revisited. After
      // Engine_On at row 0, Registration matches at row 2 and next becomes 3; an Engine_Off after
      // that runs to the table's end and fails.
      std::size_t at = next;
      while (at < m.table_size && std::string(m.table[at].name) != header->name) ++at;
      // This must end the test at once, since the width check below reads the table at this index.
      ASSERT_LT(at, m.table_size) << "not in the table, or out of its order";
      next = at + 1;
      EXPECT_EQ(header->version, 800u);
      EXPECT_EQ(header->width_mm, m.table[at].width_mm);
      EXPECT_EQ(header->height_mm, 0u);
      EXPECT_EQ(header->user_data, 0u);
      EXPECT_EQ(header->parameters, nullptr);
      EXPECT_EQ(header->usage, nullptr);
      ASSERT_NE(header->elements, nullptr);
      // The element list is null-terminated too and holds exactly one root, a static image.
      EXPECT_NE(header->elements[0], nullptr);
      EXPECT_EQ(header->elements[1], nullptr);
      EXPECT_EQ(header->elements[0]->kind, gauge::ElementKind::static_image);
      // Every mouse list opens with the gauge-wide parent.
      EXPECT_EQ(header->mouse_rects[0].kind, gauge::MOUSE_PARENT);
      EXPECT_EQ(header->mouse_rects[0].box.width, 0);
    }
    // The pass above tolerates gaps, so only this count notices a gauge that is missing. With rows
    // strictly rising and the count equal to the table's size, every row has been met.
    EXPECT_EQ(exported, m.exported);
  }
}

TEST(Module, GaugeNamesAreUnique) {
  for (const ModuleUnderTest& m : modules()) {
    host::Host host;
    const host::Module& module = host.load_module(m.path);
    std::set<std::string> names;
    for (const gauge::GAUGEHDR* header : module.gauges()) {
      // insert reports false in second when the name was already there. A name doubled in both the
      // module and its table would pass the order check and is caught here.
      EXPECT_TRUE(names.insert(header->name).second) << m.path << ": " << header->name;
    }
  }
}

TEST(Module, CarriesEveryPictureItsGaugesNameAndItsSounds) {
  for (const ModuleUnderTest& m : modules()) {
    SCOPED_TRACE(m.path);
    host::Host host;
    const host::Module& module = host.load_module(m.path);
    // Every lookup below goes through this handle, so the test stops here if the module has none.
    ASSERT_NE(module.resource_handle(), 0u);
    for (const gauge::GAUGEHDR* header : module.gauges()) {
      // The ids are gathered from the gauge's own header, so a picture added to a gauge is checked
      // without a change here.
      for (std::int32_t id : host::gauge_pictures(*header)) {
        EXPECT_NE(platform::find_resource(module.resource_handle(), "BITMAP",
                                          static_cast<std::uint32_t>(id))
                      .data,
                  nullptr)
            << header->name << " names bitmap " << id;
      }
    }
    // Sounds are checked by the ids listed in modules(), so a new one has to be added there to be
    // covered.
    for (std::uint32_t id : m.sounds) {
      EXPECT_NE(platform::find_resource(module.resource_handle(), "WAVE", id).data, nullptr)
          << "sound " << id;
    }
  }
}

TEST(Module, HostWritesItsFunctionTableIntoImportTable) {
  host::Host host;
  // The load has to come first: RTLD_NOLOAD below opens nothing new and gives a handle only for a
  // library already in the process.
  const host::Module& module = host.load_module(ORVALEN_MODULE);
  (void)module;
  // Read the module's own symbol: the host filled entry 0x0F, entry 0 stays empty.
  void* handle = dlopen(ORVALEN_MODULE, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(handle, nullptr);
  // The lookup by name works because ImportTable is one of the module's two exported symbols.
  auto* imports = static_cast<gauge::ImportTable*>(dlsym(handle, "ImportTable"));
  ASSERT_NE(imports, nullptr);
  EXPECT_EQ(imports->host.id, 0x0Fu);
  ASSERT_NE(imports->host.pointer, nullptr);
  EXPECT_EQ(imports->end.id, 0u);
  EXPECT_EQ(imports->end.pointer, nullptr);
  auto* table = static_cast<void* const*>(imports->host.pointer);
  // Slots are byte offsets counted at four bytes an entry, whatever the size of a pointer here:
  // 140 is index 35 and 300 is index 75. Using the offset itself as the index would read far
  // beyond the intended entry.
  for (std::size_t slot : {140, 144, 160, 276, 292, 300}) {
    EXPECT_NE(table[slot / 4], nullptr) << "slot " << slot;
  }
  // Gives back the reference dlopen added, leaving the host's own hold on the module as it was.
  dlclose(handle);
}

// Two ways to fail, one error type: a path that doesn't exist, and a real shared library that has
// no gauge table.
TEST(Module, RejectsFilesThatAreNotGaugeModules) {
  host::Host host;
  EXPECT_THROW(host.load_module("/nonexistent/Nothing.so"), std::runtime_error);
  EXPECT_THROW(host.load_module("libm.so.6"), std::runtime_error);
}

}  // namespace
