// The registration plate both modules carry, under each module's rules: a plate record as the
// host places it, with its own copy of the parameter string and a text buffer of its own size.
#include "instruments/registration_plate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame/declare.h"

// The frame reaches its host through this module-level symbol; the plate's helpers call none.
extern "C" {
gauge::ImportTable ImportTable = {{gauge::IMPORT_TABLE_HOST, nullptr}, {0, nullptr}};
}

namespace {

using namespace gauge;
using namespace gauge::declare;

constexpr instruments::PlateRules ORVALEN = {instruments::PlateOptions::whole_string, true,
                                             nullptr};
constexpr instruments::PlateRules ZANDREL = {instruments::PlateOptions::after_first_space, false,
                                             "N700MS"};

// One placed plate: the host's copies of its records.
struct Plate {
  explicit Plate(const char* parameters, std::size_t capacity = 256)
      : buffer(capacity, 'X'), copy(parameters ? parameters : "") {
    text.text = buffer.data();
    text.text_capacity = static_cast<std::uint32_t>(buffer.size());
    header.parameters = parameters ? copy.data() : nullptr;
  }

  void install(const instruments::PlateRules& rules) {
    instruments::apply_plate_options(&header, rules);
  }
  std::string update(const instruments::PlateRules& rules, const char* atc_id = "") {
    instruments::write_registration(instruments::plate_text(&header), header.parameters,
                                    rules.fallback != nullptr ? rules.fallback : atc_id);
    return text.text != nullptr ? text.text : "(no buffer)";
  }

  std::vector<char> buffer;
  std::string copy;  // the host's copy, which the plate may shorten
  ELEMENT_STRING text = instruments::registration_text;
  const ELEMENT_HEADER* children[2] = {&text.header, nullptr};
  ELEMENT_STATIC_IMAGE face = static_image(50, {0, 0}, FLAGS_PLAIN, children);
  const ELEMENT_HEADER* root[2] = {&face.header, nullptr};
  GAUGEHDR header = gauge_header("Registration", 150, root, nullptr);
};

struct Case {
  const char* parameters;
  const char* shown;
  const char* font;
  std::uint32_t colour;
};

void check(const instruments::PlateRules& rules, const Case& c) {
  Plate plate(c.parameters);
  plate.install(rules);
  EXPECT_EQ(plate.update(rules, "NC-1942"), c.shown) << c.parameters;
  EXPECT_STREQ(plate.text.font_name, c.font) << c.parameters;
  EXPECT_EQ(plate.text.text_colour, c.colour) << c.parameters;
}

TEST(RegistrationPlate, SearchesTheWholeStringAndFallsBackToTheAtcIdentifier) {
  const Case cases[] = {
      {"tN4711_X", "N4711 X", "Arial", 0xFFFFFF},
      {"tN4711 X", "N4711", "Arial", 0xFFFFFF},
      {nullptr, "NC-1942", "Arial", 0xFFFFFF},
      {"xyz", "NC-1942", "Arial", 0xFFFFFF},
      {"tAB r0 g128 b300 fCourier New", "AB", "Courier New", 0xFF8000},
      {"tAB fCourier r0", "AB", "Courier r0", 0xFFFFFF},
      {"tDb12", "Db12", "Arial", 0x0CFFFF},
      {"tABfX", "AB", "X", 0xFFFFFF},
      {"t", "", "Arial", 0xFFFFFF},
  };
  for (const Case& c : cases) check(ORVALEN, c);
}

TEST(RegistrationPlate, SearchesOptionsOnlyAfterTheRegistrationAndFallsBackToItsOwn) {
  const Case cases[] = {
      {"tAB_C1", "AB C1", "Arial", 0xFFFFFF},
      {"tAB C1 r0", "AB", "Arial", 0xFFFF00},
      {nullptr, "N700MS", "Arial", 0xFFFFFF},
      {"xAB", "N700MS", "Arial", 0xFFFFFF},
      {"tX r300 g-5 b12", "X", "Arial", 0x0CFFFF},
      {"tX fCourier r10", "X", "Courier r10", 0xFFFFFF},
      {"tX r10 fCourier", "X", "Courier", 0xFFFF0A},
      {"tN123_AB r255 g200 b0 fTimes New Roman", "N123 AB", "Times New Roman", 0x00C8FF},
      {"tDb12", "Db12", "Arial", 0xFFFFFF},  // no options without a space
      {"tABfX", "ABfX", "Arial", 0xFFFFFF},
  };
  for (const Case& c : cases) check(ZANDREL, c);
}

TEST(RegistrationPlate, OnlyTheCuttingRulesShortenThePlacementsString) {
  Plate orvalen("tAB r10 fCourier");
  orvalen.install(ORVALEN);
  EXPECT_STREQ(orvalen.header.parameters, "tAB r10 ");
  Plate zandrel("tAB r10 fCourier");
  zandrel.install(ZANDREL);
  EXPECT_STREQ(zandrel.header.parameters, "tAB r10 fCourier");

  // A second install of the cut string finds no font key: font and colour stay as set.
  std::strcpy(orvalen.text.font_name, "Courier");
  orvalen.install(ORVALEN);
  EXPECT_STREQ(orvalen.text.font_name, "Courier");
  EXPECT_EQ(orvalen.text.text_colour, 0xFFFF0Au);
}

TEST(RegistrationPlate, TextAndFontAreCutToTheirBuffers) {
  Plate small("tN4711%s%n", 6);
  EXPECT_EQ(small.update(ORVALEN), "N4711");

  Plate atc("xyz", 4);
  EXPECT_EQ(atc.update(ORVALEN, "%s%s%s%s"), "%s%");
  EXPECT_EQ(atc.update(ORVALEN, nullptr), "");  // no identifier: an empty plate

  const std::string long_font = "tAB f" + std::string(40, 'F');
  Plate font(long_font.c_str());
  font.install(ORVALEN);
  EXPECT_EQ(std::string(font.text.font_name), std::string(FONT_NAME_SIZE - 1, 'F'));

  // A host that gives no buffer gets nothing written.
  Plate none("tAB", 1);
  none.text.text = nullptr;
  none.text.text_capacity = 0;
  EXPECT_EQ(none.update(ORVALEN), "(no buffer)");
}

TEST(RegistrationPlate, APlateWithoutItsTextElementIsLeftAlone) {
  Plate plate("tAB r0 fCourier");
  plate.face.header.children = nullptr;
  EXPECT_EQ(instruments::plate_text(&plate.header), nullptr);
  plate.install(ORVALEN);
  EXPECT_STREQ(plate.header.parameters, "tAB r0 fCourier");

  ELEMENT_STATIC_IMAGE not_text = static_image(60, {0, 0}, FLAGS_PLAIN);
  const ELEMENT_HEADER* other[2] = {&not_text.header, nullptr};
  plate.face.header.children = other;
  EXPECT_EQ(instruments::plate_text(&plate.header), nullptr);
  EXPECT_EQ(instruments::plate_text(nullptr), nullptr);
}

}  // namespace
