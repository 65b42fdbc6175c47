// The layout editor's session on the test panels as aircraft ship them: saving writes only the
// lines an edit touched, keeps a backup that never overwrites a file, refuses a stale save, and a
// bad edit changes nothing.
#include "bench/panel/edit_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

#include "bench/panel/live_layout.h"
#include "host/host.h"
#include "panel_modules.h"

namespace {

namespace fs = std::filesystem;
using bench::panel::Edit;
using bench::panel::EditSession;
using bench::panel::SaveResult;

using test_panels::options;

// Binary mode keeps each carriage return, so the comparisons below are byte for byte.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever the file held. The stream is a temporary, closed at the end of the statement,
// so the bytes can be read back by the very next line.
void spit(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Splits at the newline only, so a CRLF line keeps its \r and a lost one shows as a changed line.
// "a\r\nb\n" gives "a\r", "b" and a last empty string, so a missing newline at the end of the file
// changes the count.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t end = text.find('\n', at);
    out.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    // The last piece has no newline after it. Without this break, npos + 1 would wrap to 0 and the
    // loop would begin the text again.
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

// A copy of a test aircraft's panel folder, so that saving writes beside it.
class Aircraft : public ::testing::Test {
 protected:
  // Must come first in a test, since file() and original_ mean nothing before it. The folder
  // carries the running test's name, so that tests do not share one. It is emptied on each call: a
  // test may open several aircraft in turn, and files left by the one before would spoil the count
  // of files().
  void open(const std::string& name) {
    dir_ = fs::temp_directory_path() /
           ("edit_session_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::copy(fs::path(TEST_PANELS) / "Aircraft" / name / "panel", dir_,
             fs::copy_options::recursive);
    original_ = slurp(file());
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path file() const { return dir_ / "panel.cfg"; }
  // Counts the entries directly in the folder, so a backup written by a save shows as one more.
  std::size_t files() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {}));
  }

  fs::path dir_;
  // The bytes of panel.cfg as copied, taken before a session opens it: what an undone or refused
  // edit must give back.
  std::string original_;
};

// Only builds the edit; the session checks it when it is applied. The gauge is named by its key,
// "g01" for the line GAUGE01, and x and y are the numbers that line will hold.
Edit move(std::uint32_t window, const std::string& gauge, double x, double y) {
  Edit e(Edit::Op::move);
  e.window = window;
  e.gauge = gauge;
  e.x = x;
  e.y = y;
  return e;
}

TEST_F(Aircraft, SavingWithoutAnEditWritesNothing) {
  for (const char* name : {"Carrier", "Trainer", "Hostile", "Mistake"}) {
    SCOPED_TRACE(name);
    open(name);
    const std::size_t before = files();
    EditSession session(file().string(), options());
    // Compared before the save as well, so reading a panel and giving its text back must already
    // be lossless, whatever the spacing and line ends.
    EXPECT_EQ(session.text(), original_);
    EXPECT_EQ(session.save().status, SaveResult::Status::unchanged);
    EXPECT_EQ(slurp(file()), original_);
    EXPECT_EQ(files(), before);
  }
}

TEST_F(Aircraft, AMoveChangesOnlyItsNumbersOnItsLine) {
  open("Carrier");
  EditSession session(file().string(), options());
  ASSERT_TRUE(session.apply(move(0, "g01", 270, 415)).ok);
  const SaveResult saved = session.save();
  ASSERT_EQ(saved.status, SaveResult::Status::saved) << saved.error;
  EXPECT_EQ(saved.backup, file().string() + ".bak");
  EXPECT_EQ(slurp(saved.backup), original_);

  const auto before = lines(original_), after = lines(slurp(file()));
  // The loop below reads both lists with one index, so unequal lengths have to stop the test here.
  ASSERT_EQ(before.size(), after.size());
  std::vector<std::string> changed;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i] != after[i]) changed.push_back(after[i]);
  }
  // The CRLF line end and the spacing after the commas stay.
  EXPECT_EQ(changed, std::vector<std::string>{"GAUGE01=Zandrel_Instr!Attitude, 270, 415, 200\r"});
}

TEST_F(Aircraft, AnAddedGaugeRemovedAgainGivesTheFileBack) {
  open("Carrier");
  EditSession session(file().string(), options());
  Edit add(Edit::Op::add);
  add.window = 0;
  add.name = "Zandrel_Instr!Timer";
  add.x = 10;
  add.y = 10;
  add.w = 80;
  const auto added = session.apply(add);
  ASSERT_TRUE(added.ok) << added.error;
  // The window's last line is GAUGE05, so the new gauge takes the next number. The later removal
  // uses the key given back here.
  EXPECT_EQ(added.gauge, "g06");
  EXPECT_NE(session.text().find("GAUGE05=Zandrel_Instr!GPS_Toggle, 980, 60, 38, tGPS_PANEL\r\n"
                                "GAUGE06=Zandrel_Instr!Timer, 10, 10, 80\r\n"),
            std::string::npos);

  // The removal is a second step of its own, not an undo, which is why two undos are needed below
  // to come back to the start.
  Edit remove(Edit::Op::remove);
  remove.window = 0;
  remove.gauge = added.gauge;
  ASSERT_TRUE(session.apply(remove).ok);
  EXPECT_EQ(session.text(), original_);

  // Both steps undo and redo, on the history of texts.
  ASSERT_TRUE(session.undo());
  // The first undo takes back the removal, so the timer is in the text again; the second takes
  // back the add.
  EXPECT_NE(session.text().find("Timer"), std::string::npos);
  ASSERT_TRUE(session.undo());
  EXPECT_EQ(session.text(), original_);
  EXPECT_FALSE(session.undo());
  ASSERT_TRUE(session.redo());
  // One redo repeats the add alone, so the window's last gauge is the timer again and no longer
  // GPS_Toggle.
  EXPECT_NE(session.panel().find(0)->gauges.back().name, "GPS_Toggle");
}

TEST_F(Aircraft, AGroupIsOneStep) {
  open("Carrier");
  EditSession session(file().string(), options());
  Edit group(Edit::Op::group);
  group.edits = {move(0, "g00", 50, 400), move(0, "g01", 260, 400), move(0, "g02", 470, 400)};
  ASSERT_TRUE(session.apply(group).ok);
  EXPECT_EQ(session.steps(), 1u);
  for (const auto& g : session.panel().find(0)->gauges) {
    // The group moved the gauges numbered 0 to 2, all to y 400; the others keep their own places.
    if (g.number < 3) {
      EXPECT_EQ(g.y, 400) << g.key;
    }
  }
  ASSERT_TRUE(session.undo());
  EXPECT_EQ(session.text(), original_);

  // Gauges pasted into another window: each add is checked, the answer names the last.
  Edit add(Edit::Op::add);
  // Windows are named by their ident, not by their place in the titles: 10090 is the Engine
  // window. It has two gauges, so the two pasted ones make four, and the second of them is g03.
  add.window = 10090;
  add.name = "Zandrel_Instr!Timer";
  add.x = add.y = 0;
  Edit paste(Edit::Op::group);
  paste.edits = {add, add};
  const auto pasted = session.apply(paste);
  ASSERT_TRUE(pasted.ok) << pasted.error;
  EXPECT_EQ(pasted.gauge, "g03");
  EXPECT_EQ(session.panel().find(10090)->gauges.size(), 4u);
  // Only the first of the two adds is bad now, yet the whole group is refused, and the count of
  // steps stays at the one paste that succeeded.
  paste.edits[0].name = "Zandrel_Instr!No_Such_Gauge";
  EXPECT_FALSE(session.apply(paste).ok);
  EXPECT_EQ(session.steps(), 1u);
}

TEST_F(Aircraft, ABadEditChangesNothing) {
  open("Carrier");
  EditSession session(file().string(), options());
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Edit size(Edit::Op::size);
  size.window = 0;
  size.gauge = "g00";
  Edit add(Edit::Op::add);
  add.window = 0;
  add.x = add.y = 0;
  Edit parameters(Edit::Op::parameters);
  parameters.window = 0;
  parameters.gauge = "g04";
  // Each case holds a copy of its edit, so size and add can be altered and put in again below
  // without changing the cases already listed.
  std::vector<std::pair<std::string, Edit>> cases = {
      {"unknown gauge", move(0, "g42", 1, 1)},
      {"unknown window", move(7, "g00", 1, 1)},
      {"NaN", move(0, "g00", nan, 1)},
      {"infinity", move(0, "g00", 1, std::numeric_limits<double>::infinity())},
  };
  size.w = 0;
  cases.emplace_back("width 0", size);
  size.w = -20;
  cases.emplace_back("negative width", size);
  add.name = "Zandrel_Instr!No_Such_Gauge";
  cases.emplace_back("a name the module lacks", add);
  add.name = "Nobody_Instr!Timer";
  cases.emplace_back("a name no module has", add);
  add.name = "Timer";
  cases.emplace_back("no module part", add);
  // Written out as it stands, this text would end the gauge's line and begin a second one, so the
  // session has to refuse it.
  parameters.text = "tRADIO\r\ngauge99=Zandrel_Instr!Timer,0,0";
  cases.emplace_back("a line break in the parameters", parameters);
  Edit group(Edit::Op::group);
  // The first move is good by itself. The unchanged text below shows that it is not kept when the
  // second one fails.
  group.edits = {move(0, "g00", 5, 5), move(0, "g99", 5, 5)};
  cases.emplace_back("a group with one bad edit", group);

  // The cases share one session, so an edit that left a trace would also fail each case after it.
  for (const auto& [name, edit] : cases) {
    SCOPED_TRACE(name);
    const auto result = session.apply(edit);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(session.text(), original_);
    EXPECT_EQ(session.steps(), 0u);
  }
}

TEST_F(Aircraft, ABackupNeverOverwritesAFile) {
  open("Trainer");
  // Takes the first backup name before the session saves, so the save has to go on to .bak2.
  spit(dir_ / "panel.cfg.bak", "the author's own backup");
  EditSession session(file().string(), options());
  ASSERT_TRUE(session.apply(move(0, "g00", 11, 12)).ok);
  SaveResult saved = session.save();
  ASSERT_EQ(saved.status, SaveResult::Status::saved) << saved.error;
  EXPECT_EQ(saved.backup, file().string() + ".bak2");
  EXPECT_EQ(slurp(dir_ / "panel.cfg.bak"), "the author's own backup");
  EXPECT_EQ(slurp(saved.backup), original_);

  // One backup a session: the second save replaces the file only.
  const std::size_t before = files();
  ASSERT_TRUE(session.apply(move(0, "g00", 13, 14)).ok);
  saved = session.save();
  ASSERT_EQ(saved.status, SaveResult::Status::saved) << saved.error;
  EXPECT_EQ(saved.backup, file().string() + ".bak2");
  EXPECT_EQ(files(), before);
  // The backup still holds the file as it was before the session, not as the first save left it.
  EXPECT_EQ(slurp(saved.backup), original_);
}

// A window removed: its section and title go, and the windows after it move down one, titles
// and section names as written, so that the simulator still creates them; undone, the file is
// back. A window added takes the first free title; a virtual cockpit's removal renumbers nothing.
TEST_F(Aircraft, WindowsAreAddedAndRemovedWithTheTitlesRenumbered) {
  open("Carrier");
  EditSession session(file().string(), options());
  Edit remove(Edit::Op::remove_window);
  remove.window = 50;  // RADIO_STACK_PANEL, Window01
  ASSERT_TRUE(session.apply(remove).ok);
  const std::string& text = session.text();
  const bench::panel::Panel& panel = session.panel();
  ASSERT_EQ(panel.windows.size(), 3u);
  EXPECT_EQ(panel.windows[2].title, "Engine");
  // The ident stays when the title moves from 03 to 02, so an edit can still name the window by
  // it.
  EXPECT_EQ(panel.windows[2].ident, 10090u);
  EXPECT_EQ(panel.windows[2].gauges.size(), 2u);
  // Nothing else of the file changed.
  {
    std::string expected = original_;
    // Erases from the first text up to, but not including, the second. A failed assertion leaves
    // only the lambda, not the test.
    auto cut = [&](const std::string& from, const std::string& to) {
      const std::size_t begin = expected.find(from);
      ASSERT_NE(begin, std::string::npos) << from;
      expected.erase(begin, expected.find(to, begin) - begin);
    };
    auto rename = [&](const std::string& from, const std::string& to) {
      const std::size_t at = expected.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      expected.replace(at, from.size(), to);
    };
    // Both cuts come before the renames, because they end at WINDOW02=GPS and [WINDOW02], names
    // that the renames take away.
    cut("WINDOW01=Radio Stack", "WINDOW02=GPS");
    cut("[WINDOW01]", "[WINDOW02]");
    rename("WINDOW02=GPS", "WINDOW01=GPS");
    rename("WINDOW03=Engine", "WINDOW02=Engine");
    rename("[WINDOW02]", "[WINDOW01]");
    rename("[WINDOW03]", "[WINDOW02]");
    EXPECT_EQ(text, expected);
  }

  Edit add(Edit::Op::add_window);
  add.title = "Trim";
  add.w = 200;
  add.h = 100;
  const auto added = session.apply(add);
  ASSERT_TRUE(added.ok) << added.error;
  EXPECT_EQ(added.window, 20000u);  // no ident given: a number no window has
  // After the removal the titles 00 to 02 are in use, so 03 is the first free one.
  EXPECT_NE(session.text().find("Window03=Trim\r\n"), std::string::npos);
  EXPECT_NE(session.text().find("[Window03]\r\nsize_mm=200,100\r\nident=20000\r\n"),
            std::string::npos);
  ASSERT_EQ(session.panel().windows.size(), 4u);

  Edit vc(Edit::Op::remove_window);
  vc.window = session.panel().vcockpits.at(0).ident;
  ASSERT_TRUE(session.apply(vc).ok);
  EXPECT_TRUE(session.panel().vcockpits.empty());
  EXPECT_EQ(session.panel().windows.size(), 4u);

  // The same window with a width of 0 is refused and adds no step: the three counted are the
  // removal, the add and the virtual cockpit's removal, and three undos give the file back.
  add.w = 0;
  EXPECT_FALSE(session.apply(add).ok);
  EXPECT_EQ(session.steps(), 3u);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(session.undo());
  EXPECT_EQ(session.text(), original_);

  // A step the host could not follow is taken back for good: nothing to redo.
  ASSERT_TRUE(session.apply(remove).ok);
  ASSERT_TRUE(session.discard());
  EXPECT_EQ(session.text(), original_);
  EXPECT_FALSE(session.can_redo());
  EXPECT_EQ(session.panel().windows.size(), 4u);
}

// What window 0 of the host runs, in its drawing order: "Name x,y,w" each.
std::vector<std::string> running(host::Host& host, std::uint32_t window) {
  std::vector<std::string> out;
  for (const auto& p : host.placements()) {
    if (p->window() != window) continue;
    out.push_back(std::string(p->header().name) + " " + std::to_string(p->x) + "," +
                  std::to_string(p->y) + "," + std::to_string(p->width));
  }
  return out;
}

TEST_F(Aircraft, TheHostFollowsTheEditsWhileTheGaugesRun) {
  open("Carrier");
  std::ostringstream out;
  bench::ScenarioRunner runner(out, test_panels::module_file);
  // The host is taken from the runner only after begin(). The panel is installed before the layout
  // is made from it, and from then on follow() is called after each edit to bring the host up to
  // the session's panel.
  runner.begin();
  host::Host& host = *runner.host();
  bench::panel::LoadOptions load = options();
  load.host = &host;
  EditSession session(file().string(), load);
  bench::panel::install_panel(runner, session.panel());
  bench::panel::LiveLayout layout(host, session.panel());
  const std::vector<std::string> at_start = running(host, 0);
  // The window has six gauge lines, GAUGE00 to GAUGE05, but GAUGE03 is a placeholder and runs
  // nothing.
  ASSERT_EQ(at_start.size(), 5u);
  host.update();

  // A move changes the placement in place: the same gauge runs on.
  host::Placement* attitude = host.find("w0.gauge1");
  ASSERT_TRUE(session.apply(move(0, "g01", 270, 415)).ok);
  EXPECT_EQ(layout.follow(session.panel()), std::vector<std::uint32_t>{0});
  EXPECT_EQ(host.find("w0.gauge1"), attitude);
  EXPECT_EQ(attitude->x, 270);
  EXPECT_EQ(attitude->y, 415);

  Edit add(Edit::Op::add);
  add.window = 0;
  add.name = "Zandrel_Instr!Timer";
  add.x = 10;
  add.y = 10;
  add.w = 80;
  ASSERT_TRUE(session.apply(add).ok);
  layout.follow(session.panel());
  const auto live = layout.gauges(*session.panel().find(0));
  ASSERT_EQ(live.size(), 6u);
  EXPECT_STREQ(live.back().placement->header().name, "Timer");
  // The index counts the window's lines, placeholders too, while the list holds running gauges
  // only. So the timer is sixth in the list with index 6, and the index jumps from 2 to 4 over the
  // placeholder.
  EXPECT_EQ(live.back().index, 6u);  // its line, after the placeholder's
  EXPECT_EQ(live[2].index, 2u);
  EXPECT_EQ(live[3].index, 4u);
  host.update();

  // Drawn in the file's order, still running: a gauge sent to the front draws last.
  host::Placement* airspeed = host.find("w0.gauge0");
  Edit order(Edit::Op::order);
  order.window = 0;
  order.gauge = "g00";
  ASSERT_TRUE(session.apply(order).ok);
  layout.follow(session.panel());
  EXPECT_EQ(running(host, 0),
            (std::vector<std::string>{"Attitude 270,415,200", "Altimeter 480,420,200",
                                      "Radios_Toggle 980,10,38", "GPS_Toggle 980,60,38",
                                      "Timer 10,10,80", "Airspeed_Kts 40,420,200"}));
  EXPECT_EQ(host.find("w0.gauge0"), airspeed);

  // Unlike a move or a change of order, a new parameter string is not followed in place: the old
  // placement goes, and the gauge has to be looked up again.
  Edit params(Edit::Op::parameters);
  params.window = 0;
  params.gauge = "g04";
  params.text = "tGPS_PANEL";
  ASSERT_TRUE(session.apply(params).ok);
  EXPECT_EQ(layout.follow(session.panel()), std::vector<std::uint32_t>{0});
  EXPECT_EQ(host.find("w0.gauge4"), nullptr);  // placed again, with its new string

  Edit remove(Edit::Op::remove);
  remove.window = 0;
  remove.gauge = "g02";
  ASSERT_TRUE(session.apply(remove).ok);
  layout.follow(session.panel());
  EXPECT_EQ(running(host, 0).size(), 5u);
  host.update();

  // Undone to the start, the host runs what the file says again.
  while (session.undo()) layout.follow(session.panel());
  EXPECT_EQ(running(host, 0), at_start);
  // The attitude gauge has kept one placement through all the steps. The list above cannot show
  // this, as it compares only names, places and widths.
  EXPECT_EQ(host.find("w0.gauge1"), attitude);
  host.update();
}

TEST_F(Aircraft, AStaleSaveIsRefused) {
  open("Trainer");
  EditSession session(file().string(), options());
  ASSERT_TRUE(session.apply(move(0, "g00", 11, 12)).ok);
  const std::string theirs = original_ + "// changed in another editor\n";
  // Written after the session read the file and before it saves, so the file on disk is no longer
  // the one the edit was made on.
  spit(file(), theirs);
  const std::size_t before = files();
  EXPECT_EQ(session.save().status, SaveResult::Status::conflict);
  EXPECT_EQ(slurp(file()), theirs);
  // A refused save leaves no backup behind either.
  EXPECT_EQ(files(), before);

  // Reloading takes the file on disk and drops the history.
  session.reload();
  EXPECT_EQ(session.text(), theirs);
  EXPECT_FALSE(session.can_undo());
}

}  // namespace
