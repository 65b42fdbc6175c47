// The host emulator's mechanisms, driven through a fixture module as the simulator would.
#include "host/host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "host/calibration.h"
#include "host/simulation.h"
#include "host/tooltip.h"

namespace {

using gauge::NONLINEARITY;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

TEST(Calibration, TurnsClockwiseBetweenEntriesAndContinuesBeyondTheEnds) {
  // Position (100, 100); angles are degrees clockwise from +x on the panel.
  const NONLINEARITY half_turn[] = {{{100, 80}, 0}, {{100, 120}, 21600}};  // up, then down
  const NONLINEARITY held_ends[] = {
      {{66, 128}, -5}, {{66, 128}, -4.5}, {{132, 128}, 4.5}, {{132, 128}, 5}};
  const NONLINEARITY descending[] = {{{100, 0}, 100}, {{200, 100}, 0}};  // up at 100, right at 0
  const gauge::PIXPOINT centre{100, 100};
  const gauge::PIXPOINT turn_pivot{99, 161};
  const struct {
    const char* what;
    const NONLINEARITY* table;
    std::uint32_t size;
    gauge::PIXPOINT position;
    double value;
    double angle;
  } cases[] = {
      {"first entry", half_turn, 2, centre, 0, 270},
      {"last entry", half_turn, 2, centre, 21600, 90},
      {"between, through three o'clock", half_turn, 2, centre, 10800, 0},
      {"beyond the end keeps turning", half_turn, 2, centre, 32400, 180},
      {"a whole turn later", half_turn, 2, centre, 43200, 270},
      {"before the start keeps turning back", half_turn, 2, centre, -10800, 180},
      {"held between two entries on one point", held_ends, 4, turn_pivot, -4.8, 225},
      {"held beyond the held end", held_ends, 4, turn_pivot, 1e6, 315},
      {"held before the held start", held_ends, 4, turn_pivot, -1e6, 225},
      {"middle segment", held_ends, 4, turn_pivot, 0, 270},
      {"descending values", descending, 2, centre, 50, 315},
      {"descending values beyond", descending, 2, centre, -100, 90},
      {"not a number rests on the first entry", half_turn, 2, centre, NaN, 270},
      {"infinity on a turning end rests on that end", half_turn, 2, centre, INF, 90},
      {"infinity on a held end", held_ends, 4, turn_pivot, -INF, 225},
  };
  for (const auto& c : cases) {
    const host::NeedlePose pose = host::needle_pose(c.table, c.size, c.position, c.value);
    EXPECT_NEAR(pose.angle, c.angle, 1e-9) << c.what;
  }
}

TEST(Calibration, DialPointLiesOnTheInterpolatedRadius) {
  const NONLINEARITY table[] = {{{100, 80}, 0}, {{100, 140}, 10}};  // radius 20 up, 40 down
  const host::NeedlePose pose = host::needle_pose(table, 2, {100, 100}, 5);
  EXPECT_NEAR(pose.angle, 0, 1e-9);
  EXPECT_NEAR(pose.x, 130, 1e-9);
  EXPECT_NEAR(pose.y, 100, 1e-9);
  EXPECT_EQ(host::needle_pose(nullptr, 0, {1, 2}, 3).angle, 0);
}

// The polar form is made once per table, and made again when the gauge hands another table or
// changes its own in place, or the needle moves.
TEST(Calibration, PolarFormFollowsTheTableTheGaugeHands) {
  NONLINEARITY table[] = {{{100, 80}, 0}, {{100, 120}, 10}};        // up, then down
  const NONLINEARITY other[] = {{{120, 100}, 0}, {{80, 100}, 10}};  // right, then left
  host::NeedleTable polar;
  polar.use(table, 2, {100, 100});
  EXPECT_NEAR(polar.at(5).angle, 0, 1e-9);
  table[1].point = {100, 80};  // the gauge holds its needle up now
  polar.use(table, 2, {100, 100});
  EXPECT_NEAR(polar.at(5).angle, 270, 1e-9);
  table[1].value = 0;  // a held entry: the needle rests on the first point
  polar.use(table, 2, {100, 100});
  EXPECT_NEAR(polar.at(5).angle, 270, 1e-9);
  polar.use(other, 2, {100, 100});
  EXPECT_NEAR(polar.at(5).angle, 90, 1e-9);
  EXPECT_NEAR(polar.at(5).radius, 20, 1e-9);
  polar.use(other, 2, {100, 90});  // the needle's position moved
  EXPECT_NEAR(polar.at(0).angle, std::atan2(10, 20) * 180 / M_PI, 1e-9);
  EXPECT_NEAR(polar.at(0).x(), 120, 1e-9);
  EXPECT_NEAR(polar.at(0).y(), 100, 1e-9);
  polar.use(other, 1, {100, 90});  // a shorter table
  EXPECT_NEAR(polar.at(10).angle, polar.at(0).angle, 1e-9);
  polar.use(nullptr, 0, {100, 90});
  EXPECT_EQ(polar.at(10).radius, 0);
}

// A module's constant table cannot change under its pointer, so the cycle need not compare it;
// anything a program can write is compared.
TEST(Calibration, ReadOnlyMemoryIsToldFromWritable) {
  static constexpr NONLINEARITY constant[] = {{{100, 80}, 0}, {{100, 120}, 10}};
  static NONLINEARITY global[] = {{{100, 80}, 0}, {{100, 120}, 10}};
  NONLINEARITY local[] = {{{100, 80}, 0}, {{100, 120}, 10}};
  const std::vector<NONLINEARITY> heap(constant, constant + 2);
  global[1].value = 11;  // written, as a gauge may write its own
  EXPECT_TRUE(host::read_only_memory(constant, sizeof constant));
  EXPECT_FALSE(host::read_only_memory(global, sizeof global));
  EXPECT_FALSE(host::read_only_memory(local, sizeof local));
  EXPECT_FALSE(host::read_only_memory(heap.data(), sizeof constant));
  EXPECT_FALSE(host::read_only_memory(nullptr, sizeof constant));
  EXPECT_FALSE(host::read_only_memory(constant, 0));
}

// Any 32-bit token id holds its value; one far past the real ones costs no more than itself.
TEST(Aircraft, KeepsEveryTokenIdWithoutGrowingForFarOnes) {
  host::Aircraft aircraft;
  const std::uint32_t ids[] = {0, 364, 4095, 4096, 1190000050, 0xFFFFFFFF};
  for (std::uint32_t id : ids) aircraft.set_token(id, id + 0.5);
  for (std::uint32_t id : ids) EXPECT_EQ(aircraft.token(id), id + 0.5) << id;
  EXPECT_EQ(aircraft.token(4097), 0.0);
}

TEST(Tooltip, FillsPlaceholdersAndLeavesMalformedOnesAsWritten) {
  auto argument = [](int n) -> std::optional<host::TooltipValue> {
    if (n == 1) return host::TooltipValue{true, 0, "On"};
    if (n == 2) return host::TooltipValue{false, 118.25, {}};
    return std::nullopt;
  };
  auto variable = [](std::string_view name) { return name == "HYDRAULIC PRESSURE" ? 2999.7 : 0; };
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"Battery switch (%1!s!)", "Battery switch (On)"},
      {"%2!07.3f! MHz", "118.250 MHz"},
      {"%2!d!", "118"},
      {"%2!s!", "118.25"},
      {"Hydraulic Pressure (%((A:HYDRAULIC PRESSURE, psi))%!d! PSI)",
       "Hydraulic Pressure (2999 PSI)"},
      {"%3!s!|", "|"},                                     // no such argument
      {"%1!n! %1!999f! %1!%s!", "%1!n! %1!999f! %1!%s!"},  // never handed to printf
      {"100%% %s %", "100% %s %"},
      {"%1!s", "%1!s"},
      {"%((A:X))%!d", "%((A:X))%!d"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host::expand_tooltip(c.text, argument, variable), c.shown) << c.text;
  }
}

class FixtureHost : public ::testing::Test {
 protected:
  host::Placement& place(const std::string& id, const char* gauge, std::uint32_t window = 0,
                         const char* parameters = nullptr) {
    std::string text = parameters ? parameters : "";
    return host.place(id, module, gauge, window, parameters ? &text : nullptr);
  }
  std::vector<std::string> events() {
    std::vector<std::string> out;
    for (const host::Event& e : host.events()) out.push_back(host::to_string(e));
    host.clear_events();
    return out;
  }
  const host::ElementState& element(host::Placement& p, std::size_t number) {
    return *p.elements().at(number - 1);
  }

  host::Host host;
  host::Module& module = host.load_module(FIXTURE_MODULE);
};

using Strings = std::vector<std::string>;

TEST_F(FixtureHost, ServicesComeInPlacementOrderAroundEachCycle) {
  place("a", "Recorder", 5, "1");
  place("b", "Recorder", 5, "2");
  place("c", "Recorder", 0, "3");
  host.open_window(5);
  EXPECT_EQ(events(), (Strings{"90002=1", "90002=2", "90014=1", "90014=2"}));
  host.update();
  EXPECT_EQ(events(), (Strings{"90006=1", "90010=1", "90006=2", "90010=2"}));
  host.open_window(5);  // already open: nothing
  EXPECT_EQ(events(), Strings{});
  host.close_window(5);
  EXPECT_EQ(events(), (Strings{"90012=1", "90012=2"}));
  host.update();
  EXPECT_EQ(events(), Strings{});
  // A gauge placed on an open window is installed at once.
  host.open_window(0);
  place("d", "Recorder", 0, "4");
  EXPECT_EQ(events(), (Strings{"90002=3", "90014=3", "90002=4", "90014=4"}));
}

TEST_F(FixtureHost, ARemovedGaugeIsToldOnAnOpenWindowAndTheOthersRunOn) {
  place("a", "Recorder", 0, "1");
  place("b", "Recorder", 0, "2");
  place("c", "Recorder", 0, "3");
  place("d", "Recorder", 4, "4");
  host.open_window(0);
  events();
  EXPECT_TRUE(host.remove("b"));
  EXPECT_EQ(events(), Strings{"90012=2"});
  EXPECT_EQ(host.find("b"), nullptr);
  host.update();
  EXPECT_EQ(events(), (Strings{"90006=1", "90010=1", "90006=3", "90010=3"}));
  // On a closed window nothing is told; the id is free again, and the window's order holds.
  EXPECT_TRUE(host.remove("d"));
  EXPECT_FALSE(host.remove("d"));
  EXPECT_EQ(events(), Strings{});
  place("b", "Recorder", 0, "5");
  EXPECT_EQ(events(), (Strings{"90002=5", "90014=5"}));
  host.close_window(0);
  EXPECT_EQ(events(), (Strings{"90012=1", "90012=3", "90012=5"}));
  ASSERT_EQ(host.placements().size(), 3u);
  EXPECT_EQ(host.placements()[1]->id(), "c");

  // Reordered, they run on in their new order.
  host::Placement* a = host.find("a");
  host::Placement* c = host.find("c");
  host::Placement* b = host.find("b");
  host.open_window(0);
  events();
  host.reorder(0, {b, a, c});
  host.update();
  EXPECT_EQ(events(), (Strings{"90006=5", "90010=5", "90006=1", "90010=1", "90006=3", "90010=3"}));
  EXPECT_THROW(host.reorder(0, {b, a}), std::invalid_argument);
  EXPECT_THROW(host.reorder(0, {b, a, a}), std::invalid_argument);
}

TEST_F(FixtureHost, PlacementsAreFoundByIdAndAnIdIsPlacedOnce) {
  host::Placement& a = place("a", "Recorder", 1, "1");
  host::Placement& b = place("b", "Recorder", 2, "2");
  EXPECT_EQ(host.find("a"), &a);
  EXPECT_EQ(host.find(std::string_view("bx", 1)), &b);
  EXPECT_EQ(host.find("c"), nullptr);
  EXPECT_EQ(host.find(""), nullptr);
  EXPECT_THROW(place("a", "Recorder", 3, "3"), std::invalid_argument);
  EXPECT_EQ(host.find("a"), &a);
  EXPECT_EQ(host.placements().size(), 2u);
}

TEST_F(FixtureHost, EachPlacementHasItsOwnCopyOfTheRecords) {
  host::Placement& a = place("a", "Recorder", 1, "1");
  host::Placement& b = place("b", "Recorder", 2, "2");
  host.open_window(1);
  host.close_window(1);
  host.open_window(1);
  host.open_window(2);
  EXPECT_EQ(a.header().user_data, 2u);
  EXPECT_EQ(b.header().user_data, 1u);
  EXPECT_EQ(module.find("Recorder")->user_data, 0u);
  EXPECT_STREQ(a.header().parameters, "1");
  EXPECT_NE(&a.header(), module.find("Recorder"));

  host::Placement& one = place("k1", "All_Kinds");
  host::Placement& two = place("k2", "All_Kinds");
  host.open_window(0);
  host.aircraft().set_token(3, 1);  // the lamp callback hides its own copy
  host.update();
  EXPECT_TRUE(element(one, 6).record.header.image_flags & gauge::IMAGE_HIDDEN);
  const auto* original = module.find("All_Kinds")->elements[0]->children[3]->children[0];
  EXPECT_FALSE(original->image_flags & gauge::IMAGE_HIDDEN);
  one.elements()[0]->record.header.bitmap_id = 999;
  EXPECT_EQ(host.shown_bitmap(two, 0), 20);
  EXPECT_NE(element(one, 3).record.string.text, element(two, 3).record.string.text);
  // Children lists point at the copies, not at the module's records.
  EXPECT_EQ(one.elements()[0]->record.header.children[0], &element(one, 2).record.header);
}

TEST_F(FixtureHost, EvaluatesEveryElementKind) {
  host::Placement& p = place("k", "All_Kinds");
  host.open_window(0);
  host.aircraft().set_token(1, 10);
  host.aircraft().set_token(2, 3.14159);
  host.aircraft().set_token(3, 2);
  host.aircraft().set_token(4, 7);
  host.aircraft().set_token(7, 1.5);
  host.aircraft().set_token(8, 90);
  host.aircraft().set_token(9, -4);
  host.aircraft().set_token(10, 33);
  host.update();
  EXPECT_EQ(element(p, 2).value, 20);  // the callback doubles the token
  EXPECT_NEAR(element(p, 2).pose.angle, 288, 1e-9);
  EXPECT_STREQ(element(p, 3).record.string.text, "003.1");
  EXPECT_EQ(element(p, 4).x, 7);    // before the slider's scale
  EXPECT_EQ(element(p, 4).y, 2.0);  // looked up by the callback itself: token 7 + 0.5
  EXPECT_EQ(element(p, 6).picture, 2);
  EXPECT_EQ(host.shown_bitmap(p, 5), 62);
  EXPECT_EQ(element(p, 7).x, 90);
  EXPECT_EQ(element(p, 8).y, -4);
  EXPECT_EQ(element(p, 8).rotation, 33);

  const struct {
    double token;
    int picture;
  } icons[] = {{0, 0}, {1.9, 1}, {5, 2}, {-0.5, -1}, {NaN, -1}, {INF, 2}, {-INF, -1}};
  for (const auto& c : icons) {
    host.aircraft().set_token(3, c.token);
    host.update();
    EXPECT_EQ(element(p, 6).picture, c.picture) << c.token;
    EXPECT_EQ(host.drawn(p, 5), c.picture >= 0 && !(c.token > 0)) << c.token;
  }
}

TEST_F(FixtureHost, FailuresFreezeZeroOrHideTheirElements) {
  host::Placement& p = place("k", "All_Kinds");
  host.open_window(0);
  host.aircraft().set_token(1, 10);
  host.aircraft().set_token(3, 1);
  host.update();
  host.aircraft().set_failure(6, true);   // needle: zero
  host.aircraft().set_failure(20, true);  // text: not drawn
  host.aircraft().set_failure(14, true);  // lamp: frozen
  host.aircraft().set_token(3, 0);
  host.update();
  EXPECT_EQ(element(p, 2).value, 0);
  EXPECT_NEAR(element(p, 2).pose.angle, 270, 1e-9);
  EXPECT_FALSE(host.drawn(p, 2));
  EXPECT_EQ(element(p, 6).picture, 1);
  host.aircraft().set_failure(20, false);
  EXPECT_TRUE(host.drawn(p, 2));
}

TEST_F(FixtureHost, UndefinedTokensNeverCrashACallback) {
  host::Placement& p = place("k", "All_Kinds");
  host.open_window(0);
  for (double bad : {NaN, INF, -INF, 1e300}) {
    for (std::uint32_t token = 1; token <= 10; ++token) host.aircraft().set_token(token, bad);
    host.update();
    EXPECT_TRUE(std::isfinite(element(p, 2).pose.angle)) << bad;
    EXPECT_LT(std::string(element(p, 3).record.string.text).size(), 257u);
  }
}

TEST_F(FixtureHost, ClicksReachTheInnermostRectangleThatTakesThem) {
  host::Placement& p = place("m", "Mouse");
  host.open_window(0);
  EXPECT_TRUE(host.click(p, 10, 10, host::Click::left));
  EXPECT_TRUE(host.click(p, 10, 10, host::Click::right));
  EXPECT_EQ(events(), (Strings{"65883", "65884"}));
  host.click(p, 20, 20, host::Click::left, 3);   // repeats while held
  host.click(p, 20, 20, host::Click::right, 3);  // this one does not repeat
  EXPECT_EQ(events(), (Strings{"65883", "65883", "65883", "65884"}));
  // The nested parent's child: box relative to its parent, point relative to the child.
  host.click(p, 115, 112, host::Click::left);
  host.click(p, 115, 112, host::Click::right);  // takes left clicks only: nothing
  host.click(p, 60, 5, host::Click::left);
  host.click(p, 60, 5, host::Click::right);
  host.click(p, 99, 49, host::Click::drag);
  EXPECT_EQ(events(), (Strings{"91000=5002", "91000=10005", "91001=10005", "91002=49049"}));
  EXPECT_FALSE(host.click(p, 300, 300, host::Click::left));
  EXPECT_FALSE(host.click(p, 10, 10, host::Click::drag));
  host.close_window(0);
  EXPECT_FALSE(host.click(p, 10, 10, host::Click::left));
  EXPECT_EQ(events(), Strings{});
}

TEST_F(FixtureHost, ADragGoesOnInTheRectangleTheLeftButtonWentDownIn) {
  host::Placement& p = place("m", "Mouse");
  host.open_window(0);
  host.click(p, 60, 5, host::Click::left);                // the rectangle at (50, 0) takes drags
  EXPECT_TRUE(host.click(p, 55, 60, host::Click::drag));  // below it, still its own
  EXPECT_TRUE(host.click(p, 120, 200, host::Click::drag));
  EXPECT_EQ(events(), (Strings{"91000=10005", "91002=5060", "91002=70200"}));
  // Any other click lets go: a drag then starts where it is, and nothing here takes one.
  host.click(p, 10, 10, host::Click::left);
  EXPECT_FALSE(host.click(p, 55, 60, host::Click::drag));
  host.click(p, 60, 5, host::Click::left);
  host.click(p, 60, 5, host::Click::right);
  EXPECT_FALSE(host.click(p, 55, 60, host::Click::drag));
  // So does closing the window.
  host.click(p, 60, 5, host::Click::left);
  host.close_window(0);
  host.open_window(0);
  EXPECT_FALSE(host.click(p, 55, 60, host::Click::drag));
  EXPECT_EQ(events(), (Strings{"65883", "91000=10005", "91001=10005", "91000=10005"}));
}

TEST_F(FixtureHost, HelpAndTooltipsComeFromTheParentsUnderThePoint) {
  host::Placement& p = place("m", "Mouse");
  host.open_window(0);
  host.aircraft().set_token(5, 1);
  host.aircraft().set_named("HYDRAULIC PRESSURE", 2999.7);
  const struct {
    int x, y;
    std::uint32_t help;
    const char* tooltip;
  } cases[] = {
      {5, 5, 100, "host:12290"},   {120, 120, 200, "Radio On on 118.250 MHz (2999 psi) 100%"},
      {135, 135, 300, "help:300"},  // the innermost parent has a help id and no tooltip
      {10, 160, 0, "host:12290"},   // neither: the enclosing parent's tooltip
      {-1, -1, 100, "host:12290"},  // the gauge-wide parent covers every point
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host.help_id(p, c.x, c.y), c.help) << c.x << "," << c.y;
    EXPECT_EQ(host.tooltip(p, c.x, c.y), c.tooltip) << c.x << "," << c.y;
  }
}

TEST(HostServices, AtcIdentifierUnitsAndVariables) {
  host::Host host;
  host.aircraft().set_atc_id("NC-1942");
  const char* text = nullptr;
  EXPECT_EQ(host.execute_calculator_code("(A:ATC ID,string)", nullptr, nullptr, &text), 1);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "NC-1942");
  EXPECT_EQ(host.execute_calculator_code("(L:UNKNOWN)", nullptr, nullptr, &text), 0);
  const std::int32_t unit = host.get_units_enum("bool");
  EXPECT_GE(unit, 0);
  EXPECT_EQ(host.get_units_enum("furlongs"), -1);
  host.aircraft().set_variable(119, 1);
  EXPECT_EQ(host.aircraft_varget(119, unit, 0), 1);
  gauge::MODULE_VAR var{364, 0, 0};
  host.aircraft().set_token(364, 0x1850);
  host.lookup_var(&var);
  EXPECT_EQ(var.value, 6224);
  EXPECT_EQ(var.bits, 0x1850u);
}

// The simulated radios: a fraction step moves one channel and wraps within the megahertz, a
// megahertz step wraps within the band; the tokens hold radio BCD.
TEST(Simulation, RadiosStepByChannelAndWrapWithinTheBand) {
  const struct {
    const char* what;
    std::uint32_t token;
    double before;
    std::uint32_t event;
    std::uint32_t after;
  } cases[] = {
      {"COM 25 kHz channels kept as hundredths", 23, 0x1800, 66435, 0x1802},
      {"COM .02 up", 23, 0x1802, 66435, 0x1805},
      {"COM .05 up", 23, 0x1805, 66435, 0x1807},
      {"COM .07 up", 23, 0x1807, 66435, 0x1810},
      {"COM .97 up: no carry into the megahertz", 23, 0x1897, 66435, 0x1800},
      {"COM .00 down: no borrow", 23, 0x1800, 66434, 0x1897},
      {"COM .07 down", 23, 0x1807, 66434, 0x1805},
      {"COM megahertz up", 23, 0x1850, 65637, 0x1950},
      {"COM 136 up wraps to 118", 23, 0x3650, 65637, 0x1850},
      {"COM 118 down wraps to 136", 23, 0x1850, 65636, 0x3650},
      {"COM never set comes into the band", 23, 0, 65637, 0x1900},
      {"NAV 50 kHz channels", 24, 0x0800, 65643, 0x0805},
      {"NAV .95 up: no carry", 24, 0x0895, 65643, 0x0800},
      {"NAV .00 down: no borrow", 24, 0x0800, 65642, 0x0895},
      {"NAV megahertz up", 24, 0x1390, 65641, 0x1490},
      {"NAV 117 up wraps to 108", 24, 0x1795, 65641, 0x0895},
      {"NAV 108 down wraps to 117", 24, 0x0800, 65640, 0x1700},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host::Aircraft aircraft;
    aircraft.set_token(c.token, c.before);
    EXPECT_TRUE(host::apply_event(aircraft, c.event, 0));
    EXPECT_EQ(aircraft.token(c.token), c.after);
  }
}

TEST(Simulation, NavIdentifierAudioFollowsItsEvents) {
  host::Aircraft aircraft;
  EXPECT_TRUE(host::apply_event(aircraft, 65837, 0));
  EXPECT_EQ(aircraft.named("NAV SOUND:1"), 1);
  EXPECT_TRUE(host::apply_event(aircraft, 65832, 0));
  EXPECT_EQ(aircraft.named("NAV SOUND:1"), 0);
}

}  // namespace

namespace {

// Whether the small ADF/VOR indicator shows its VOR face: a mode its module keeps for the kind.
bool vor_face_shown(host::Host& host, const std::string& path = ORVALEN_MODULE) {
  host::Module& module = host.load_module(path);
  host::Placement& gauge = host.place("small", module, "ADF_VOR_Indicator_Small", 0);
  host.open_window(0);
  host.update();
  return (gauge.elements()[2]->record.header.image_flags & gauge::IMAGE_HIDDEN) == 0;
}

// A module's state is fresh for each host that loads it once no other host has it loaded, and
// shared while one does, whether or not the library stays in memory between them, and whatever
// name the file is given.
TEST(ModuleState, FreshForEachHostSharedWhileLoaded) {
  const std::string path = ORVALEN_MODULE;
  const std::size_t slash = path.rfind('/');
  const std::string other_name = path.substr(0, slash) + "/." + path.substr(slash);
  {
    host::Host first;
    EXPECT_FALSE(vor_face_shown(first));
    host::Placement& gauge = *first.find("small");
    ASSERT_TRUE(first.click(gauge, 150, 150, host::Click::left));  // to VOR mode
    first.update();
    EXPECT_TRUE((gauge.elements()[2]->record.header.image_flags & gauge::IMAGE_HIDDEN) == 0);
    first.close_window(0);
    host::Host second;  // while the first host still has the module
    EXPECT_TRUE(vor_face_shown(second, other_name));
  }
  {
    host::Host third;
    EXPECT_FALSE(vor_face_shown(third, other_name));
    ASSERT_TRUE(third.click(*third.find("small"), 150, 150, host::Click::left));
  }
  host::Host fourth;
  EXPECT_FALSE(vor_face_shown(fourth));
}

}  // namespace
