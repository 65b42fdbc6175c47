// The panel model: panel.cfg files as aircraft ship them, read line by line beside what they
// mean; the windows the simulator creates; gauge lines; modules found as the simulator finds
// them; the files the bench refuses.
#include "bench/panel/panel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "bench/panel/modules.h"
#include "bench/panel/writer.h"
#include "panel_modules.h"

namespace {

namespace fs = std::filesystem;
using bench::panel::GaugeStatus;
using bench::panel::Panel;
using bench::panel::Severity;

using test_panels::options;

// Reads a panel from text in memory, with this build's two modules to resolve gauges. The file
// name need not exist on disk: it heads the messages, which is why the expected ones below start
// with panel.cfg.
Panel read(std::string_view text, const std::string& file = "panel.cfg") {
  return bench::panel::read_panel(file, text, options());
}

// The messages as check prints them, notes included.
std::vector<std::string> messages(const Panel& panel) {
  std::vector<std::string> out;
  for (const auto& m : panel.messages) out.push_back(m.str());
  return out;
}

// A folder of files for one test, emptied when made and deleted with the object. It must be
// created inside a running test, because its name uses the current test's name, which keeps two
// tests of one run out of each other's files.
class TempDir {
 public:
  TempDir() {
    path_ = fs::temp_directory_path() /
            ("panel_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // An earlier run that was cut short may have left the folder behind, and a stale module or
    // panel in it would change what is found.
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  fs::path operator/(const std::string& name) const { return path_ / name; }
  const fs::path& path() const { return path_; }

  void write(const std::string& name, std::string_view text) const {
    // Names may contain folders, such as Plane/panel/panel.cfg, so the parents are created first.
    fs::create_directories((path_ / name).parent_path());
    // Binary mode keeps CRLF and NUL bytes as given. The stream is a temporary and closes at the
    // end of the statement, so the file is complete when write returns.
    std::ofstream(path_ / name, std::ios::binary) << text;
  }

 private:
  fs::path path_;
};

// What authors write: sections and keys in any case, blanks in and after brackets and around
// "=", both comment marks, comments after values, a byte-order mark, CRLF, Latin-1 in comments,
// no final newline, keys the bench does not use and [Strings].
TEST(PanelReader, ReadsTheFileAsAuthorsWriteIt) {
  const std::string text =
      "\xEF\xBB\xBF// Panel \xE9t\xE9 (Latin-1 in a comment)\r\n"
      "[WINDOW TITLES]\r\n"
      "window00 = Main Panel\r\n"
      "Window01=Radios   // the radio stack\r\n"
      "\r\n"
      "[Strings]\r\n"
      "\"asi\"=Orvalen_Instr!Airspeed\r\n"
      "\r\n"
      "[ Window00 ]  \r\n"
      "SIZE_MM = 640 , 480\r\n"
      "IDENT=MAIN_PANEL   //(DO NOT CHANGE IDENT)\r\n"
      "nomenu=1\r\n"
      "windowsize_ratio=1.0\r\n"
      "Background_color=10,20,30\r\n"
      "FILE_1024=Panel_1024.BMP\r\n"
      "gauge00=%asi%, 10, 20, 100\r\n"
      "; a comment line\r\n"
      "gauge01=Orvalen_Instr!Altimeter, 200, 20, 100// HUD\r\n"
      "a comment broken over\r\n"
      "\r\n"
      "[window01]\r\n"
      "ident=radio_stack_panel\r\n"
      "visible=0\r\n"
      "child_3d=1\r\n"
      "gauge00=Orvalen_Instr!Altimeter,1,2,3";
  const Panel panel = read(text);
  // The source keeps everything needed to rebuild the file, the byte-order mark and the line ends
  // included; the writer tests further down rest on this.
  EXPECT_EQ(panel.source.text(), text);
  EXPECT_TRUE(panel.source.bom);
  // Each line keeps its own ending, and the last one has none because the text stops without a
  // newline.
  EXPECT_EQ(panel.source.lines.back().end, "");
  ASSERT_EQ(panel.windows.size(), 2u);
  const auto& main = panel.windows[0];
  EXPECT_EQ(main.title, "Main Panel");
  // MAIN_PANEL is the name of ident 0. The comment that follows it on the line must be cut off
  // first, or the name would not be recognised.
  EXPECT_EQ(main.ident, 0u);
  EXPECT_EQ(main.width, 640);
  EXPECT_EQ(main.height, 480);
  EXPECT_EQ(main.size_ratio, 1.0);
  EXPECT_EQ(main.bitmaps.file_1024, "Panel_1024.BMP");
  ASSERT_TRUE(main.background_color);
  EXPECT_EQ(*main.background_color, (bench::panel::Colour{10, 20, 30}));
  ASSERT_EQ(main.gauges.size(), 2u);
  // The gauge line says %asi%, which is replaced by the value under "asi" in [Strings] before the
  // line is split into fields.
  EXPECT_EQ(main.gauges[0].label(), "Orvalen_Instr!Airspeed");
  EXPECT_EQ(main.gauges[0].status, GaugeStatus::live);
  // The comment mark touches the number here (100// HUD), so the width is right only if the
  // comment is removed before the field is read.
  EXPECT_EQ(main.gauges[1].width, 100);
  EXPECT_EQ(panel.windows[1].title, "Radios");
  EXPECT_EQ(panel.windows[1].ident, 50u);
  EXPECT_FALSE(panel.windows[1].visible);
  // The skipped line is told with its number, while the unused keys are gathered from both windows
  // into one note without a line.
  EXPECT_EQ(messages(panel),
            (std::vector<std::string>{
                "panel.cfg:19: note: a line without \"=\" is skipped",
                "panel.cfg: note: keys the bench does not honour: nomenu, child_3d",
            }));
}

// gaugeNN=Module!Gauge, x, y[, w[, h]][, parameters] as shipped panels write it.
TEST(PanelReader, GaugeLines) {
  // A field that is not a number where a size may stand begins the parameters: in "221,,CP" the
  // empty y becomes 0 and CP is the parameters, and in "19, t50 o75" the height stays unset.
  // Parameters run to the end of the line, commas included. Folders and a .gau extension are
  // dropped from the module's name.
  const struct {
    const char* line;
    const char* module;
    const char* name;
    int x, y;
    std::optional<int> width, height;
    std::optional<std::string> parameters;
    const char* message;  // the line's one message, or null
  } cases[] = {
      {"Orvalen_Instr!Airspeed,0,0", "Orvalen_Instr", "Airspeed", 0, 0, {}, {}, {}, nullptr},
      {"Orvalen_Instr!Airspeed, 0,0,,,", "Orvalen_Instr", "Airspeed", 0, 0, {}, {}, {}, nullptr},
      {"Orvalen_Instr!Airspeed,\t-8 , 5 , 90",
       "Orvalen_Instr",
       "Airspeed",
       -8,
       5,
       90,
       {},
       {},
       nullptr},
      {"Orvalen_Instr!Fuel_Toggle, 5, 6, 19, 19, tGPS_PANEL, oRADIO_STACK_PANEL", "Orvalen_Instr",
       "Fuel_Toggle", 5, 6, 19, 19, "tGPS_PANEL, oRADIO_STACK_PANEL", nullptr},
      {"Orvalen_Instr!Fuel_Toggle, 5, 6, 19, t50 o75",
       "Orvalen_Instr",
       "Fuel_Toggle",
       5,
       6,
       19,
       {},
       "t50 o75",
       nullptr},
      {"Orvalen_Instr!Fuel_Toggle, 221,,CP",
       "Orvalen_Instr",
       "Fuel_Toggle",
       221,
       0,
       {},
       {},
       "CP",
       "panel.cfg:4: warning: Orvalen_Instr!Fuel_Toggle has no y: placed at y 0"},
      {"Vendor!Throttle Quadrant, 1, 2, 30, 40, 1 LEFT_OUTBD #11 ZOOM", "Vendor",
       "Throttle Quadrant", 1, 2, 30, 40, "1 LEFT_OUTBD #11 ZOOM",
       "panel.cfg:4: warning: no module \"Vendor\" here; shown as a placeholder"},
      {"..\\..\\Other Folder/DLLs\\Vendor.gau!Thing,0,0,10,10,./Gauges/Sounds.ini", "Vendor",
       "Thing", 0, 0, 10, 10, "./Gauges/Sounds.ini",
       "panel.cfg:4: warning: no module \"Vendor\" here; shown as a placeholder"},
      {"FCS!Main, // comment",
       "FCS",
       "Main",
       0,
       0,
       {},
       {},
       {},
       "panel.cfg:4: warning: FCS!Main has no x and y: placed at 0,0"},
      {"Orvalen_Instr!Airspeed, 1, 2, -5",
       "Orvalen_Instr",
       "Airspeed",
       1,
       2,
       {},
       {},
       {},
       "panel.cfg:4: warning: a negative width (-5) of Orvalen_Instr!Airspeed: taken as not "
       "given"},
      {"Orvalen_Instr!Airspeed, nan, 2, 3",
       "Orvalen_Instr",
       "Airspeed",
       0,
       2,
       3,
       {},
       {},
       "panel.cfg:4: warning: bad x \"nan\" of Orvalen_Instr!Airspeed: taken as 0"},
      {"Orvalen_Instr!Airspeed, 1, 1e300, 3",
       "Orvalen_Instr",
       "Airspeed",
       1,
       0,
       3,
       {},
       {},
       "panel.cfg:4: warning: bad y \"1e300\" of Orvalen_Instr!Airspeed: taken as 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const Panel panel = read(std::string("[Window Titles]\nWindow00=Main\n[Window00]\ngauge00=") +
                             c.line + "\nident=0\nsize_mm=400,400\n");
    ASSERT_EQ(panel.windows.size(), 1u);
    ASSERT_EQ(panel.windows[0].gauges.size(), 1u);
    const auto& g = panel.windows[0].gauges[0];
    EXPECT_EQ(g.module, c.module);
    EXPECT_EQ(g.name, c.name);
    EXPECT_EQ(g.x, c.x);
    EXPECT_EQ(g.y, c.y);
    // The sizes as given on the line are compared, not the final ones, because a gauge without a
    // width still gets one from its module or the placeholder's default.
    EXPECT_EQ(g.width_given, c.width);
    EXPECT_EQ(g.height_given, c.height);
    EXPECT_EQ(g.parameters, c.parameters);
    std::vector<std::string> got;
    for (const auto& m : panel.messages) {
      // Messages about other lines or the whole file are not what a case describes, so they are
      // left out.
      if (m.line == 4) got.push_back(m.str());
    }
    // A placeholder without a width also says how large it is drawn.
    if (c.message == nullptr) {
      EXPECT_TRUE(got.empty()) << got.front();
    } else {
      ASSERT_FALSE(got.empty());
      // Only the beginning is compared, since the message may go on with the placeholder's size.
      EXPECT_EQ(got.front().substr(0, std::strlen(c.message)), c.message);
    }
  }
  const Panel skipped = read(
      "[Window Titles]\nWindow00=Main\n[Window00]\nident=0\n"
      "gauge00=Airspeed, 1, 2, 3\n");
  // Without an exclamation mark the line cannot be split into module and gauge, so no gauge is
  // made of it, not even a placeholder.
  EXPECT_TRUE(skipped.windows[0].gauges.empty());
  EXPECT_EQ(messages(skipped).front(),
            "panel.cfg:5: warning: expected Module!Gauge, got \"Airspeed\": the line is skipped");
}

// Windows from Window00 up to the first break in the numbers; what is not created is told at
// its line; idents by number or name, others private.
TEST(PanelReader, WhichWindowsExist) {
  // The titles are out of order on purpose: windows are created by number, 00 to 02. Window03 has
  // a title but no section, and Window05 lies behind the gap at 04, so neither exists although 05
  // has both a title and a section.
  const Panel panel = read(R"([Window Titles]
Window02=Third
Window00=First
Window01=Second
Window05=Past the break
Window03=No section
Windowed=not a title

[Window00]
ident=GPS_PANEL
[Window01]
ident=MISC_POPUP_1
[Window02]
[Window05]
ident=10
[Window07]
ident=11
[Window00]
ident=12
)");
  ASSERT_EQ(panel.windows.size(), 3u);
  EXPECT_EQ(panel.windows[0].title, "First");
  // GPS_PANEL is 225. The second [Window00] says ident=12, so this also shows that the first
  // section wins and the two are not merged.
  EXPECT_EQ(panel.windows[0].ident, 225u);
  EXPECT_EQ(panel.windows[1].title, "Second");
  EXPECT_TRUE(panel.windows[1].ident_private);
  // Private idents lie above 0x7fffffff and differ from each other, so two windows without a
  // usable ident can still be told apart.
  EXPECT_GT(panel.windows[1].ident, 0x7fffffffu);
  EXPECT_TRUE(panel.windows[2].ident_private);
  EXPECT_NE(panel.windows[1].ident, panel.windows[2].ident);
  // The messages come in the order of the lines they speak of, whichever check found them.
  EXPECT_EQ(messages(panel),
            (std::vector<std::string>{
                "panel.cfg:5: warning: Window05 is not created: the titles break after Window03",
                "panel.cfg:6: warning: Window03 has no [Window03] section: it is not created",
                "panel.cfg:7: note: \"Windowed\" is no WindowNN title: it is skipped",
                "panel.cfg:12: warning: ident \"MISC_POPUP_1\" is no window number or name the "
                "bench knows: the window gets an ident of its own, which no toggle reaches",
                "panel.cfg:13: warning: [Window02] has no ident: it gets one of its own, which "
                "no toggle reaches",
                "panel.cfg:16: warning: [Window07] has no title in [Window Titles]: it is not "
                "created",
                "panel.cfg:18: warning: [Window00] comes again (first at line 9): this one is "
                "not read",
            }));
}

TEST(PanelReader, NothingToShow) {
  // In turn: an empty file, a title without a section, a titles section without titles, titles
  // that do not start at 00, and a section without a title after a gauge line that belongs to no
  // window.
  for (const char* text : {"", "[Window Titles]\nWindow00=Main\n", "[Window Titles]\n",
                           "[Window Titles]\nWindow01=Past the break\n[Window01]\n",
                           "gauge00=Orvalen_Instr!Airspeed,0,0\n[Window00]\n"}) {
    SCOPED_TRACE(text);
    const Panel panel = read(text);
    EXPECT_TRUE(panel.nothing_to_show());
    // Other warnings may come before it; the one that says nothing can be shown comes last.
    EXPECT_EQ(messages(panel).back(), "panel.cfg: warning: no window to show");
  }
}

// Our modules' gauges are found with their table's width; a foreign module's gauge is a
// placeholder, 32 square without a width; a mistake in one of ours is an error.
TEST(PanelReader, GaugesAreOursForeignOrMistakes) {
  const Panel panel = read(R"([Window Titles]
Window00=Main
[Window00]
ident=0
size_mm=800,600
gauge00=orvalen_instr!Airspeed, 0, 0
gauge01=fs9gps!gps_500, 10, 10
gauge02=fs9gps!gps_500, 10, 10, 200
gauge03=Orvalen_Instr!airspeed, 0, 0, 100
gauge04=Orvalen_Instr!Airspeeed, 0, 0, 100
)");
  const auto& g = panel.windows[0].gauges;
  ASSERT_EQ(g.size(), 5u);
  // The module is written in lower case and still found: module names match in any case, gauge
  // names only exactly, as gauge03 shows.
  EXPECT_EQ(g[0].status, GaugeStatus::live);
  EXPECT_GT(g[0].width, 0);   // the gauge table's width
  EXPECT_GT(g[0].height, 0);  // its picture's proportions
  EXPECT_EQ(g[1].status, GaugeStatus::missing);
  EXPECT_EQ(g[1].width, 32);
  EXPECT_EQ(g[1].height, 32);
  // A width given on the line is used for a placeholder too; 32 is only for lines that give none.
  EXPECT_EQ(g[2].width, 200);
  EXPECT_EQ(g[3].status, GaugeStatus::error);
  EXPECT_EQ(g[4].status, GaugeStatus::error);
  // The foreign module alone would only warn. The two misspelt gauges of a module that is present
  // make the panel one with errors.
  EXPECT_TRUE(panel.has_errors());
  EXPECT_EQ(messages(panel),
            (std::vector<std::string>{
                "panel.cfg:7: warning: no module \"fs9gps\" here; shown as a placeholder (32 "
                "units square: the line gives no width)",
                "panel.cfg:8: warning: no module \"fs9gps\" here; shown as a placeholder",
                "panel.cfg:9: error: module Orvalen_Instr has no gauge \"airspeed\": its name is "
                "Airspeed (gauge names match exactly)",
                "panel.cfg:10: error: module Orvalen_Instr has no gauge \"Airspeeed\" (did you "
                "mean Airspeed?)",
            }));
}

// Modules are looked for in the panel's folder, then the --gauges folders, then the bench's
// own, in any case; a Windows module stands for the native build of its name.
TEST(PanelReader, ModulesAreFoundAsTheSimulatorFindsThem) {
  // The files hold just the two letters MZ with which a Windows executable begins; that is enough
  // here for them to be taken as Windows modules.
  TempDir dir;
  dir.write("Plane/panel/ORVALEN_INSTR.GAU", "MZ");
  dir.write("Plane/panel/Foreign.gau", "MZ");
  dir.write("more/Other.GAU", "MZ");
  // This panel.cfg is never written. Its path still matters, because the folder it names is the
  // first place where modules are looked for.
  const std::string cfg = (dir / "Plane/panel/panel.cfg").string();
  bench::panel::LoadOptions o = options();
  o.gauge_dirs = {(dir / "more").string()};
  const Panel panel = bench::panel::read_panel(cfg, R"([Window Titles]
Window00=Main
[Window00]
ident=0
size_mm=800,600
gauge00=Gauges\Orvalen_Instr!Airspeed, 0, 0
gauge01=foreign!Thing, 0, 0, 10
gauge02=other!Thing, 0, 0, 10
)",
                                               o);
  const auto& g = panel.windows[0].gauges;
  ASSERT_EQ(g.size(), 3u);
  EXPECT_EQ(g[0].status, GaugeStatus::live);
  // The Windows file in the panel's folder is found, but what gets loaded is this build's native
  // module of the same name.
  EXPECT_EQ(g[0].module_file, ORVALEN_MODULE);
  EXPECT_EQ(g[1].status, GaugeStatus::missing);
  EXPECT_EQ(g[2].status, GaugeStatus::missing);
  const auto text = messages(panel);
  ASSERT_EQ(text.size(), 3u);
  // The messages give the file names as they are spelt on disk, not as the gauge lines spell them.
  EXPECT_EQ(text[0], cfg +
                         ":6: note: \"ORVALEN_INSTR.GAU\" is a Windows module: the Linux "
                         "bench runs its own native build of Orvalen_Instr");
  EXPECT_EQ(text[1], cfg +
                         ":7: warning: \"Foreign.gau\" is a Windows module, which the Linux "
                         "bench cannot load; shown as a placeholder");
  EXPECT_EQ(text[2], cfg +
                         ":8: warning: \"Other.GAU\" is a Windows module, which the Linux "
                         "bench cannot load; shown as a placeholder");
}

// A size_mm of one number: the height from the background bitmap's proportions (the renderer
// tells its size), else from the lowest gauge; a window larger than the bench draws is cut.
TEST(PanelReader, WindowSizes) {
  const std::string text = R"([Window Titles]
Window00=Main
Window01=Popup
Window02=Huge
[Window00]
ident=0
size_mm=1000
file=panel.bmp
[Window01]
ident=1
size_mm=300
gauge00=fs9gps!gps_500, 10, 20, 100, 150
[Window02]
ident=2
size_mm=100000,100000
)";
  // The panel reader does not measure bitmaps itself but asks this callback. Here a window with a
  // bitmap gets 500 x 400 and one without gets no size.
  bench::panel::LoadOptions o = options();
  o.background_size = [](const Panel&, const bench::panel::Window& w) {
    return w.bitmaps.file.empty() ? std::optional<bench::panel::PixelSize>()
                                  : bench::panel::PixelSize{500, 400};
  };
  const Panel panel = bench::panel::read_panel("panel.cfg", text, o);
  ASSERT_EQ(panel.windows.size(), 3u);
  // The width is 1000 and the bitmap is 500 x 400, so the height is 1000 * 400 / 500 = 800.
  EXPECT_EQ(panel.windows[0].height, 800);
  // No bitmap here: the only gauge starts at y 20 and is 150 high, so the window ends at 170.
  EXPECT_EQ(panel.windows[1].height, 170);
  EXPECT_EQ(panel.windows[2].width, bench::panel::MAX_WINDOW_SIZE);
  EXPECT_EQ(panel.windows[2].height, bench::panel::MAX_WINDOW_SIZE);
  const auto m = messages(panel);
  EXPECT_EQ(m[0],
            "panel.cfg:11: warning: size_mm gives only the width and there is no background "
            "bitmap to take the height from: the window ends at its lowest gauge (170)");
  EXPECT_EQ(m[2],
            "panel.cfg:15: warning: the window is 100000 x 100000, larger than the bench "
            "draws: cut to 4096 x 4096");
}

// A file that holds only [fltsim] alias= opens the panel it names, from the folder of all
// aircraft, found case-insensitively; an alias of an alias creates nothing.
TEST(PanelReader, Aliases) {
  // Three aircraft in one folder: C172 has a real panel, Plane is an alias to it, and Twice is an
  // alias to Plane. The alias of Plane is written in lower case with a backslash, unlike the
  // folders on disk.
  TempDir dir;
  dir.write("Aircraft/C172/Panel/Panel.CFG",
            "[Window Titles]\nWindow00=Main\n[Window00]\nident=0\nsize_mm=10,10\n");
  dir.write("Aircraft/Plane/panel/panel.cfg", "// mine\n[fltsim]\nalias=c172\\panel\n");
  dir.write("Aircraft/Twice/panel/panel.cfg", "[FLTSIM]\nalias=Plane/panel\n");
  const Panel panel =
      bench::panel::load_panel((dir / "Aircraft/Plane/panel/panel.cfg").string(), options());
  ASSERT_EQ(panel.windows.size(), 1u);
  // The panel's file is the target of the alias, not the file that was asked for, so an edit goes
  // to the file that really holds the windows.
  EXPECT_EQ(fs::path(panel.file).filename(), "Panel.CFG");
  EXPECT_EQ(messages(panel),
            (std::vector<std::string>{(dir / "Aircraft/Plane/panel/panel.cfg").string() +
                                      ":3: note: alias \"c172\\panel\": the panel is " +
                                      (dir / "Aircraft/C172/Panel/Panel.CFG").string()}));

  const std::string twice = (dir / "Aircraft/Twice/panel/panel.cfg").string();
  const Panel again = bench::panel::load_panel(twice, options());
  // Only one alias is followed. Twice leads to Plane's file, and the alias found there is reported
  // but not opened.
  EXPECT_TRUE(again.nothing_to_show());
  const auto m = messages(again);
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].find(twice + ":2: note: alias \"Plane/panel\": the panel is "), 0u);
  EXPECT_NE(m[1].find("panel.cfg:3: warning: an alias to a panel that is an alias again"),
            std::string::npos);
  EXPECT_NE(m[2].find(": warning: no window to show"), std::string::npos);

  // --aircraft names the folder of all aircraft.
  dir.write("elsewhere/panel.cfg", "[fltsim]\nalias=C172/panel\n");
  // The file in "elsewhere" does not lie in an aircraft's panel folder, so the folder of all
  // aircraft cannot be derived from its path and must be given.
  bench::panel::LoadOptions o = options();
  o.aircraft_dir = (dir / "Aircraft").string();
  EXPECT_EQ(bench::panel::load_panel((dir / "elsewhere/panel.cfg").string(), o).windows.size(), 1u);
}

// What is not a text file the bench reads is refused before anything is read of it.
TEST(PanelReader, RefusesWhatIsNoPanelFile) {
  TempDir dir;
  // The length is given because a string made from a plain literal would end at the NUL. The ten
  // characters of [Window00] take bytes 0 to 9, so the NUL is byte 10.
  dir.write("nul.cfg", std::string("[Window00]\0", 11));
  {
    std::ofstream big(dir / "big.cfg", std::ios::binary);
    // Seeking to the limit and writing one byte makes a file of 67108864 + 1 bytes without writing
    // out 64 MiB. The block around it closes the stream, so the size is final before the file is
    // read.
    big.seekp(static_cast<std::streamoff>(bench::panel::MAX_FILE_SIZE));
    big.put('x');
  }
  const struct {
    std::string file;
    const char* message;
  } cases[] = {
      {(dir / "none.cfg").string(), "no such file"},
      {dir.path().string(), "a directory, not a file"},
      {"/dev/zero", "not a regular file"},
      {(dir / "big.cfg").string(),
       "larger than 64 MiB (67108865 bytes): the bench reads none of it"},
      {(dir / "nul.cfg").string(), "not text: a NUL byte at byte 10"},
  };
  for (const auto& c : cases) {
    const Panel panel = bench::panel::load_panel(c.file, options());
    // A refused file gives its one error and nothing else, not even the warning that there is no
    // window to show.
    EXPECT_TRUE(panel.unreadable);
    ASSERT_EQ(panel.messages.size(), 1u);
    EXPECT_EQ(panel.messages[0].str(), c.file + ": error: " + c.message);
  }
}

TEST(PanelReader, PictureNamesAreBounded) {
  bench::panel::Window w;
  w.number = 3;
  w.title = "Radio Stack (\xE9t\xE9) / COM";
  // Letters become lower case, and each run of other characters, here the bracket, the Latin-1
  // letters, the slash and the blanks, becomes a single dash.
  EXPECT_EQ(bench::panel::picture_name("panel", w), "panel-window03-radio-stack-t-com.png");
  w.title = std::string(300, 'x');
  // The part made from the title is cut to 48 characters, so a long title cannot make a file name
  // too long.
  EXPECT_EQ(bench::panel::picture_name("panel", w).size(),
            std::string("panel-window03-.png").size() + 48);
  w.kind = bench::panel::Window::Kind::vcockpit;
  w.number = 1;
  w.texture = "$Panel_1";
  // A virtual cockpit window is named after its texture and not its title, which is still the row
  // of x set above. The leading $ leaves no dash behind.
  EXPECT_EQ(bench::panel::picture_name("panel", w), "panel-vcockpit01-panel-1.png");
}

TEST(PanelReader, DidYouMeanIsBounded) {
  const std::vector<std::string> names = {"Airspeed", "Altimeter"};
  EXPECT_EQ(bench::panel::did_you_mean("Airspeeed", names), " (did you mean Airspeed?)");
  EXPECT_EQ(bench::panel::did_you_mean("Compass", names), "");
  // A name far longer than the candidates gets no suggestion.
  EXPECT_EQ(bench::panel::did_you_mean(std::string(100000, 'A'), names), "");
  // A 100 KB gauge name: one error, its name cut in the message.
  const Panel panel =
      read("[Window Titles]\nWindow00=Main\n[Window00]\nident=0\ngauge00=Orvalen_Instr!" +
           std::string(100000, 'A') + ", 0, 0\n");
  ASSERT_EQ(panel.messages.size(), 1u);
  EXPECT_EQ(panel.messages[0].severity, Severity::error);
  // The 100,000 letters must not be copied whole into the message.
  EXPECT_LT(panel.messages[0].str().size(), 200u);
}

// The panels the writer is tried on: the test panels as aircraft ship them, and the demo's.
std::vector<fs::path> test_panels() {
  std::vector<fs::path> out;
  for (const auto& entry : fs::recursive_directory_iterator(TEST_PANELS)) {
    if (entry.path().extension() == ".cfg") out.push_back(entry.path());
  }
  for (const auto& entry : fs::directory_iterator(DEMO_DIR)) {
    if (entry.path().extension() == ".cfg") out.push_back(entry.path());
  }
  // A directory is listed in no particular order; sorting makes the tests run through the panels
  // in the same order everywhere.
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  // The line's own ending is put back, so that a CRLF turned into LF counts as a change of that
  // line.
  for (const auto& l : bench::panel::split_source("x", text).lines) out.push_back(l.text + l.end);
  return out;
}

// Lines that differ between two texts of the same number of lines.
std::vector<std::size_t> changed_lines(const std::string& before, const std::string& after) {
  const auto a = lines_of(before), b = lines_of(after);
  // This does not stop the test when the counts differ, so the loop below goes only as far as the
  // shorter text.
  EXPECT_EQ(a.size(), b.size());
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    // Line numbers start at 1, as they do in the messages and in the writer's calls.
    if (a[i] != b[i]) out.push_back(i + 1);
  }
  return out;
}

std::string bytes_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The writer writes the file whose windows the panel holds: an alias's target.
TEST(PanelWriter, TextWithNoEditIsTheFileByteForByte) {
  const auto panels = test_panels();
  // Without this a wrong folder would leave the loop with nothing to do and the test would pass.
  ASSERT_GE(panels.size(), 6u);
  for (const fs::path& file : panels) {
    SCOPED_TRACE(file.string());
    const Panel panel = read(bytes_of(file), file.string());
    // The comparison is with the panel's own file, not the one listed, because the two differ for
    // an alias.
    EXPECT_EQ(bench::panel::Writer(panel).text(), bytes_of(panel.file));
  }
}

// Every gauge of every test panel moved: one line changes, and on it only the two numbers;
// read again, the gauge stands at its new place with its size and parameters as they were.
TEST(PanelWriter, AMoveChangesOneLineAndOnlyItsNumbers) {
  for (const fs::path& file : test_panels()) {
    const Panel panel = bench::panel::load_panel(file.string(), options());
    const std::string text = bytes_of(panel.file);
    // Main windows and virtual cockpit windows are kept in two lists, and the writer has to handle
    // the gauges of both.
    for (const auto* list : {&panel.windows, &panel.vcockpits}) {
      for (const auto& w : *list) {
        for (const auto& g : w.gauges) {
          SCOPED_TRACE(file.string() + ":" + std::to_string(g.line));
          if (panel.source.lines[static_cast<std::size_t>(g.line - 1)].text.find('%') !=
              std::string::npos) {
            continue;  // a [Strings] gauge: its fields are not on its line
          }
          // A new writer for each gauge: edits collect in a writer, and a second move would change
          // two lines.
          bench::panel::Writer writer(panel);
          ASSERT_TRUE(writer.move(g.line, 123, -45));
          const std::string after = writer.text();
          EXPECT_EQ(changed_lines(text, after),
                    (std::vector<std::size_t>{static_cast<std::size_t>(g.line)}));
          const Panel moved = read(after, panel.file);
          // The gauge is looked up by its line, which a move leaves where it was. Its position
          // cannot serve, as that is what changed.
          const bench::panel::Gauge* found = nullptr;
          for (const auto* l : {&moved.windows, &moved.vcockpits}) {
            for (const auto& mw : *l) {
              for (const auto& mg : mw.gauges) {
                if (mg.line == g.line) found = &mg;
              }
            }
          }
          ASSERT_NE(found, nullptr);
          EXPECT_EQ(found->x, 123);
          EXPECT_EQ(found->y, -45);
          EXPECT_EQ(found->width_given, g.width_given);
          EXPECT_EQ(found->height_given, g.height_given);
          EXPECT_EQ(found->parameters, g.parameters);
          EXPECT_EQ(found->label(), g.label());
        }
      }
    }
  }
}

TEST(PanelWriter, AddThenRemoveGivesTheFileBack) {
  for (const fs::path& file : test_panels()) {
    const Panel panel = bench::panel::load_panel(file.string(), options());
    const std::string text = bytes_of(panel.file);
    for (const auto* list : {&panel.windows, &panel.vcockpits}) {
      for (const auto& w : *list) {
        SCOPED_TRACE(file.string() + ": [" + std::to_string(w.number) + "]");
        bench::panel::Writer writer(panel);
        // The window is named by the line of its section. The height is left out while parameters
        // are given, so the new line must keep an empty field for it, or t50 would end up in the
        // wrong place.
        const std::string key =
            writer.add(w.line, "Orvalen_Instr!Waltham_Clock", 5, 6, 100, std::nullopt, "t50");
        ASSERT_FALSE(key.empty());
        const Panel added = read(writer.text(), panel.file);
        const bench::panel::Window* again = added.find(w.ident);
        ASSERT_NE(again, nullptr);
        ASSERT_EQ(again->gauges.size(), w.gauges.size() + 1);
        // After the window's last gauge line, numbered after its highest.
        const auto& g = again->gauges.back();
        EXPECT_EQ(g.key, key);
        EXPECT_EQ(g.label(), "Orvalen_Instr!Waltham_Clock");
        EXPECT_EQ(g.x, 5);
        EXPECT_EQ(g.width_given, 100);
        EXPECT_EQ(g.parameters, "t50");
        // Starting at -1 makes the first gauge of an empty window number 0.
        int highest = -1;
        for (const auto& old : w.gauges) highest = std::max(highest, old.number);
        EXPECT_EQ(g.number, highest + 1);
        // The line to remove exists only in the new text, so the removal needs a writer made from
        // the panel as read again.
        bench::panel::Writer back(added);
        ASSERT_TRUE(back.remove(g.line));
        EXPECT_EQ(back.text(), text);
      }
    }
  }
}

// Edits on the untidy lines of shipped panels: what each leaves of its line.
TEST(PanelWriter, EditsKeepWhatTheyDoNotChange) {
  // The lines matter by number below: 3 is the window's section, 4 its ident, 5 to 8 are gauge00
  // to gauge03, and 9 is size_mm, which has no line end.
  const std::string text =
      "[Window Titles]\r\nWindow00=Main\r\n[Window00]\r\nident=0   // keep\r\n"
      "gauge00=FCS!Main, // comment\r\n"
      "gauge01=Orvalen_Instr!Airspeed,\t10 ,20,180,,\r\n"
      "gauge02=Vendor!Throttle Quadrant, 1, 2, 30, 40, 1 LEFT_OUTBD #11 ZOOM\r\n"
      "gauge03=Orvalen_Instr!Altimeter,1,2\r\n"
      "size_mm=100,100";
  const Panel panel = read(text);
  // Each case names the one line that may change and its full new text. An unset height empties
  // its field but keeps the comma, and parameters added without sizes are written after two empty
  // fields (1,2,,,t50), so that later fields keep their places. A key is found in any case and
  // keeps the file's spelling, ident and not IDENT.
  const struct {
    const char* what;
    std::function<void(bench::panel::Writer&)> edit;
    int line;
    const char* after;
  } cases[] = {
      {"move, x and y missing", [](auto& w) { w.move(5, 7, 8); }, 5,
       "gauge00=FCS!Main,7,8 // comment\r\n"},
      {"move, blanks kept", [](auto& w) { w.move(6, 1, 2); }, 6,
       "gauge01=Orvalen_Instr!Airspeed,\t1 ,2,180,,\r\n"},
      {"resize into empty fields", [](auto& w) { w.resize(6, 150, 90); }, 6,
       "gauge01=Orvalen_Instr!Airspeed,\t10 ,20,150,90,\r\n"},
      {"resize keeps the parameters", [](auto& w) { w.resize(7, 60, std::nullopt); }, 7,
       "gauge02=Vendor!Throttle Quadrant, 1, 2, 60, , 1 LEFT_OUTBD #11 ZOOM\r\n"},
      {"resize adds the fields", [](auto& w) { w.resize(8, 50, 60); }, 8,
       "gauge03=Orvalen_Instr!Altimeter,1,2,50,60\r\n"},
      {"parameters replaced", [](auto& w) { w.set_parameters(7, "2 RIGHT"); }, 7,
       "gauge02=Vendor!Throttle Quadrant, 1, 2, 30, 40, 2 RIGHT\r\n"},
      {"parameters removed", [](auto& w) { w.set_parameters(7, std::nullopt); }, 7,
       "gauge02=Vendor!Throttle Quadrant, 1, 2, 30, 40\r\n"},
      {"parameters after empty sizes", [](auto& w) { w.set_parameters(8, "t50"); }, 8,
       "gauge03=Orvalen_Instr!Altimeter,1,2,,,t50\r\n"},
      {"a window key, its comment kept", [](auto& w) { w.set_window_key(3, "IDENT", "50"); }, 4,
       "ident=50   // keep\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts again from the unchanged panel, so the line numbers above hold for all of
    // them.
    bench::panel::Writer writer(panel);
    c.edit(writer);
    const std::string after = writer.text();
    ASSERT_EQ(changed_lines(text, after),
              (std::vector<std::size_t>{static_cast<std::size_t>(c.line)}));
    EXPECT_EQ(lines_of(after)[static_cast<std::size_t>(c.line - 1)], c.after);
  }
  // A key the window lacks goes on a line of its own after its last; the file still ends
  // without a newline.
  bench::panel::Writer writer(panel);
  writer.set_window_key(3, "window_pos", "0.1,0.2");
  writer.set_title(1, "Radios");
  // Both edits show in one text. The old last line, size_mm, gains the CRLF it lacked, and the new
  // last line takes over its missing one.
  EXPECT_EQ(writer.text(),
            "[Window Titles]\r\nWindow00=Main\r\nWindow01=Radios\r\n[Window00]\r\n"
            "ident=0   // keep\r\ngauge00=FCS!Main, // comment\r\n"
            "gauge01=Orvalen_Instr!Airspeed,\t10 ,20,180,,\r\n"
            "gauge02=Vendor!Throttle Quadrant, 1, 2, 30, 40, 1 LEFT_OUTBD #11 ZOOM\r\n"
            "gauge03=Orvalen_Instr!Altimeter,1,2\r\nsize_mm=100,100\r\nwindow_pos=0.1,0.2");
  // A window added: titled after the last title, its section at the end.
  {
    bench::panel::Writer add(panel);
    // The number returned is the new window's, one after Window00. Reading the text again shows
    // that title, section and ident fit together.
    EXPECT_EQ(add.add_window("Radios", 300, 200, "RADIO_STACK_PANEL"), 1);
    const Panel added = read(add.text());
    ASSERT_EQ(added.windows.size(), 2u);
    EXPECT_EQ(added.windows[1].title, "Radios");
    EXPECT_EQ(added.windows[1].ident, 50u);
    EXPECT_EQ(added.windows[1].width, 300);
    // A blank line is put before the new section. The line ends are CRLF like the rest, and the
    // text again stops without one.
    const std::string tail =
        "size_mm=100,100\r\n\r\n[Window01]\r\nsize_mm=300,200\r\nident=RADIO_STACK_PANEL";
    EXPECT_EQ(add.text().substr(add.text().size() - tail.size()), tail);
    // On a panel that has no window at all.
    bench::panel::Writer empty(read("// nothing yet\n"));
    // With no titles in the file the first window gets number 0, and the text must also gain a
    // titles section, or reading it back would find no window.
    EXPECT_EQ(empty.add_window("Main", 100, 100, "MAIN_PANEL"), 0);
    EXPECT_EQ(read(empty.text()).windows.size(), 1u);
  }
  // Drawing order: gauge03 before gauge00.
  bench::panel::Writer order(panel);
  ASSERT_TRUE(order.order(8, 5));
  const Panel reordered = read(order.text());
  ASSERT_EQ(reordered.windows[0].gauges.size(), 4u);
  EXPECT_EQ(reordered.windows[0].gauges[0].key, "gauge03");
  EXPECT_EQ(reordered.windows[0].gauges[1].key, "gauge00");
  // No gauge or window stands there: nothing changes.
  bench::panel::Writer none(panel);
  EXPECT_FALSE(none.move(4, 1, 1));
  EXPECT_FALSE(none.remove(99));
  EXPECT_TRUE(none.add(4, "A!B", 0, 0).empty());
  EXPECT_EQ(none.text(), text);
}

}  // namespace
