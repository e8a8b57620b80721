/*
 * Checks the three start-up guards against fakes: the minimum screen size, the version text read
 * from the program file, and the raising of process priority. Each guard reaches the system
 * through a replaceable global service (display modes, executable path, process services), which a
 * fixture sets before the test and resets afterwards, so a fake must outlive its installation.
 * Dialogs go to a headless backend that replays prepared answers and records every box. Priority
 * is tested at two levels: a recorder shows which calls are made and in what order, and a fake
 * kernel shows the scheduling that results for each thread.
 */
#include "app/environment_guards.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fake_display_modes.h"
#include "support/fake_process_kernel.h"

#include "platform/forms/application.h"
#include "platform/forms/headless_backend.h"
#include "platform/forms/message_box.h"
#include "platform/os/display_modes.h"
#include "platform/os/processes.h"
#include "platform/os/version_info.h"
#include "platform/os/version_resource.h"

namespace {

namespace fs = std::filesystem;

// Compared in full, so a change to the wording in the program has to be made here too.
const char* const RESOLUTION_QUESTION =
    "Программа не может полноценно функционировать при разрешении менее 1280x720. Изменить разрешение на "
    "1280x720?";

// Builds a mode as a display would list it, with four fields marked as valid. The extra marks
// matter: a listed mode passed on unchanged as a request would fail the check that a request marks
// only width and height.
DEVMODEA Mode(uint32_t width, uint32_t height, uint32_t bits, uint32_t hz) {
  DEVMODEA m;
  m.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | 0x00040000 | 0x00400000;  // depth and rate marked too
  m.dmBitsPerPel = bits;
  m.dmPelsWidth = width;
  m.dmPelsHeight = height;
  m.dmDisplayFrequency = hz;
  return m;
}

// An application on a headless backend together with a fake display. The application owns the
// backend; backend_ is a plain pointer into it and is valid only until app_ is reset.
class ResolutionGuard : public ::testing::Test {
 protected:
  void SetUp() override {
    auto backend = std::make_unique<THeadlessBackend>();
    // Taken before the move, after which the local pointer is empty.
    backend_ = backend.get();
    app_ = std::make_unique<TApplication>(std::move(backend));
    // Three of the six are 1280x720, differing in depth or rate. The others are near misses:
    // 1280x1024 shares only the width, and 720x1280 has the two sizes swapped.
    display_.modes = {Mode(1024, 768, 32, 60), Mode(1280, 720, 32, 60), Mode(1280, 1024, 32, 60),
                      Mode(1280, 720, 32, 75), Mode(1280, 720, 16, 60), Mode(720, 1280, 32, 60)};
    SetDisplayModes(&display_);
  }
  void TearDown() override {
    // Uninstalled while display_ still exists, so the global never points to a destroyed fake.
    SetDisplayModes(nullptr);
    app_.reset();
  }
  void ScreenIs(int width, int height) { backend_->screen = TScreenSize{width, height}; }

  THeadlessBackend* backend_ = nullptr;
  std::unique_ptr<TApplication> app_;
  FakeDisplayModes display_;
};

TEST_F(ResolutionGuard, LargeEnoughScreenPassesWithoutAWord) {
  // The limit itself is allowed: 1280x720 passes, and so does one pixel more each way.
  for (auto [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}, std::pair{1281, 721}}) {
    ScreenIs(w, h);
    vScreen_Resolution_Check();
    EXPECT_TRUE(backend_->Boxes.empty()) << w << "x" << h;
  }
  EXPECT_FALSE(app_->Terminated());
  EXPECT_TRUE(display_.changes.empty());
}

// A screen below the limit in at least one direction. The name becomes part of the test's name, so
// it has to be letters and digits.
struct SmallScreen {
  const char* name;
  int width;
  int height;
};

class ResolutionGuardSmall : public ResolutionGuard, public ::testing::WithParamInterface<SmallScreen> {};

TEST_P(ResolutionGuardSmall, YesSwitchesToEvery1280x720Mode) {
  ScreenIs(GetParam().width, GetParam().height);
  // The answer is prepared before the call, because the question is asked and answered inside it.
  backend_->Answers = {IDYES};
  vScreen_Resolution_Check();

  // Stops the test here if there is no box, since the next line indexes the list.
  ASSERT_EQ(backend_->Boxes.size(), 1u);
  const THeadlessBackend::Box& box = backend_->Boxes[0];
  EXPECT_EQ(box.Text, RESOLUTION_QUESTION);
  EXPECT_EQ(box.Caption, "Ошибка!");
  EXPECT_EQ(box.Icon(), MB_ICONWARNING);
  EXPECT_EQ(box.Buttons(), MB_YESNO);
  EXPECT_FALSE(app_->Terminated());

  // One request per matching mode, each with only the size marked.
  ASSERT_EQ(display_.changes.size(), 3u);
  // The three requests come from the 32-bit modes at 60 and 75 Hz and the 16-bit mode at 60 Hz;
  // neither depth nor rate rules a mode out.
  for (const DEVMODEA& change : display_.changes) {
    EXPECT_EQ(change.dmPelsWidth, 1280u);
    EXPECT_EQ(change.dmPelsHeight, 720u);
    EXPECT_EQ(change.dmFields, DM_PELSWIDTH | DM_PELSHEIGHT);
  }
}

TEST_P(ResolutionGuardSmall, NoEndsTheApplicationAndChangesNothing) {
  ScreenIs(GetParam().width, GetParam().height);
  backend_->Answers = {IDNO};
  vScreen_Resolution_Check();
  ASSERT_EQ(backend_->Boxes.size(), 1u);
  // Refusing the switch ends the program, whereas a switch that was wanted but failed does not.
  EXPECT_TRUE(app_->Terminated());
  EXPECT_TRUE(display_.changes.empty());
}

// One direction is enough to trigger the question: 1920x700 is wide enough but 20 lines short, and
// 1279x1024 is tall enough but one column short.
INSTANTIATE_TEST_SUITE_P(Screens, ResolutionGuardSmall,
                         ::testing::Values(SmallScreen{"HeightAlone", 1920, 700},
                                           SmallScreen{"WidthAlone", 1279, 1024},
                                           SmallScreen{"Both", 1024, 600},
                                           SmallScreen{"JustBelowHeight", 1280, 719}),
                         [](const auto& info) { return std::string(info.param.name); });

// "Да" that cannot be carried out is said, then start-up goes on at the present size: with no
// mode of that size, and with a display server that refuses every request.
struct UnswitchableScreen {
  const char* name;
  std::vector<DEVMODEA> modes;
  // What the fake display returns to each request.
  int32_t answer;
  // How many requests are expected, which is the number of 1280x720 modes in the list.
  size_t requests;
};

class ResolutionGuardUnswitchable : public ResolutionGuard,
                                    public ::testing::WithParamInterface<UnswitchableScreen> {};

TEST_P(ResolutionGuardUnswitchable, YesThatCannotBeDoneIsSaidAndStartUpGoesOn) {
  display_.modes = GetParam().modes;
  display_.answer = GetParam().answer;
  ScreenIs(1024, 768);
  backend_->Answers = {IDYES};
  vScreen_Resolution_Check();
  // Tells the two failures apart: with no matching mode nothing is requested, while a refusing
  // server is still asked once for each match, so the first refusal does not stop the loop.
  EXPECT_EQ(display_.changes.size(), GetParam().requests);
  ASSERT_EQ(backend_->Boxes.size(), 2u);
  EXPECT_EQ(backend_->Boxes[0].Text, RESOLUTION_QUESTION);
  const THeadlessBackend::Box& said = backend_->Boxes[1];
  EXPECT_NE(said.Text.find("Не удалось переключить экран на 1280x720"), std::string::npos) << said.Text;
  EXPECT_EQ(said.Caption, "Ошибка!");
  EXPECT_EQ(said.Icon(), MB_ICONWARNING);
  EXPECT_EQ(said.Buttons(), MB_OK);
  EXPECT_FALSE(app_->Terminated());
}

// The first two rows would have every request succeed, so their failure comes purely from having
// nothing to request. In the last row both modes match and both are refused.
INSTANTIATE_TEST_SUITE_P(
    Displays, ResolutionGuardUnswitchable,
    ::testing::Values(
        UnswitchableScreen{
            "NoSuchMode", {Mode(1024, 768, 32, 60), Mode(800, 600, 32, 60)}, DISP_CHANGE_SUCCESSFUL, 0},
        UnswitchableScreen{"NoModesAtAll", {}, DISP_CHANGE_SUCCESSFUL, 0},
        UnswitchableScreen{
            "ServerRefuses", {Mode(1280, 720, 32, 60), Mode(1280, 720, 32, 75)}, DISP_CHANGE_FAILED, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResolutionGuard, OneTakenRequestOfSeveralIsASwitch) {
  // Each matching mode is asked for; the switch happened when any of them was taken.
  struct FirstRefused : FakeDisplayModes {
    // The base class records the request first, so the list holds one entry during the first call,
    // which is refused, and two during the second, which is taken.
    int32_t Change(const DEVMODEA& mode) override {
      FakeDisplayModes::Change(mode);
      return changes.size() == 1 ? DISP_CHANGE_FAILED : DISP_CHANGE_SUCCESSFUL;
    }
  } display;
  display.modes = {Mode(1280, 720, 32, 60), Mode(1280, 720, 32, 75)};
  SetDisplayModes(&display);
  ScreenIs(1024, 768);
  backend_->Answers = {IDYES};
  vScreen_Resolution_Check();
  EXPECT_EQ(display.changes.size(), 2u);
  // Only the question: one success among the requests is enough to leave out the failure message.
  EXPECT_EQ(backend_->Boxes.size(), 1u);
  // The local display is destroyed at the end of this test, so the fixture's one is put back
  // first.
  SetDisplayModes(&display_);
}

TEST_F(ResolutionGuard, SetPicksOnlyModesOfExactlyThatSize) {
  vScreen_Resolution_Set(1024, 768);
  ASSERT_EQ(display_.changes.size(), 1u);
  EXPECT_EQ(display_.changes[0].dmPelsWidth, 1024u);
  EXPECT_EQ(display_.changes[0].dmPelsHeight, 768u);
  display_.changes.clear();
  // 720 occurs in the list as a width and as a height, but never as both in one mode, so a test of
  // either side alone would wrongly match.
  vScreen_Resolution_Set(720, 720);
  EXPECT_TRUE(display_.changes.empty());
}

// Stands a file the test writes in for the program file.
class VersionText : public ::testing::Test {
 protected:
  void TearDown() override {
    SetExecutablePath("");
    // Empty in a test that wrote no file.
    if (!path_.empty()) fs::remove(path_);
  }
  // Writes the bytes behind 300 filler characters, so a block is found only by looking past the
  // start of the file. The process id in the name keeps test processes running at the same time
  // from overwriting each other's file.
  void ProgramFileHolds(const std::vector<uint8_t>& bytes) {
    path_ =
        (fs::temp_directory_path() / ("kivmar_guard_version_" + std::to_string(getpid()) + ".bin")).string();
    std::ofstream file(path_, std::ios::binary);
    file << std::string(300, 'Z');  // the program's code before its block
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closed before the path is handed over, so that all bytes are on disk when the version is
    // read.
    file.close();
    SetExecutablePath(path_);
  }
  std::string path_;
};

TEST_F(VersionText, TheProgramFileCarries130) {
  EXPECT_EQ(sFile_Version(), "1.3.0.0");
}

// The two lists are in opposite order on purpose. The first translation is 0x0C0A/0x04E4, whose
// table comes second, so taking the first table would give 1.3.0.0. The text is returned whole,
// including " beta".
TEST_F(VersionText, FirstTranslationChoosesTheTable) {
  ProgramFileHolds(VersionResourceImage(BuildVersionBlock(
      {{0x0C0A, 0x04E4}, {0x0419, 0x04E3}}, {{0x0419, 0x04E3, {{"FileVersion", "1.3.0.0"}}},
                                             {0x0C0A, 0x04E4, {{"FileVersion", "2.7.1.5 beta"}}}})));
  EXPECT_EQ(sFile_Version(), "2.7.1.5 beta");
}

// A table with a version exists, but with no translation to name it, it is not used.
TEST_F(VersionText, EmptyWithoutTranslation) {
  ProgramFileHolds(
      VersionResourceImage(BuildVersionBlock({}, {{0x0419, 0x04E3, {{"FileVersion", "1.3.0.0"}}}})));
  EXPECT_EQ(sFile_Version(), "");
}

// The translation leads to a table that has only ProductVersion. Neither that entry nor the
// FileVersion of the other language is used in its place.
TEST_F(VersionText, EmptyWithoutFileVersionUnderThatTranslation) {
  ProgramFileHolds(VersionResourceImage(BuildVersionBlock(
      {{0x0419, 0x04E3}},
      {{0x0419, 0x04E3, {{"ProductVersion", "1.3.0.0"}}}, {0x0409, 0x04B0, {{"FileVersion", "1.3.0.0"}}}})));
  EXPECT_EQ(sFile_Version(), "");
}

// Two cases with one result: a file that holds nothing but filler, and a path where no file
// exists.
TEST_F(VersionText, EmptyWithoutBlock) {
  ProgramFileHolds({});
  EXPECT_EQ(sFile_Version(), "");
  SetExecutablePath((fs::temp_directory_path() / "kivmar_guard_no_such_file").string());
  EXPECT_EQ(sFile_Version(), "");
}

// Records what would have been raised; nothing real changes.
class FakeProcesses : public ProcessServices {
 public:
  std::vector<ProcessEntry> Snapshot() override {
    ++snapshots;
    return entries;
  }
  // The call is recorded even when it is then refused, so a test can see attempts as well as
  // successes.
  bool SetRealtimePriorityClass(int32_t pid) override {
    events.push_back("class " + std::to_string(pid));
    return !refuse;
  }
  // Takes no process id: it concerns the calling thread, not the process just matched.
  bool SetCurrentThreadTimeCritical() override {
    events.push_back("thread");
    return !refuse;
  }
  std::vector<ProcessEntry> entries;
  std::vector<std::string> events;
  int snapshots = 0;
  bool refuse = false;
};

class ProcessPriority : public ::testing::Test {
 protected:
  void SetUp() override { SetProcessServices(&fake_); }
  void TearDown() override { SetProcessServices(nullptr); }
  FakeProcesses fake_;
};

// The running processes, the two arguments of the call, and the exact sequence of raising calls
// expected from it.
struct NameCase {
  const char* name;
  std::vector<ProcessEntry> running;
  const char* exe_name;
  const char* mode;
  std::vector<std::string> events;
};

class ProcessByName : public ProcessPriority, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ProcessByName, RaisesEveryWholeNameMatchAndReturnsFalse) {
  const NameCase& c = GetParam();
  fake_.entries = c.running;
  // The result is false whether or not a process was found and raised, so a caller cannot use it
  // to learn that.
  EXPECT_FALSE(bProcess_By_Name(c.exe_name, c.mode));
  EXPECT_EQ(fake_.events, c.events);
  // The process list is read once per call and then walked, however many entries match.
  EXPECT_EQ(fake_.snapshots, 1);
}

// A match needs the whole name, in any letter case: "Project_Kivmar_" picks process 14 but not 13,
// which has an extension, or 15, which lacks the last underscore. Each match gives a class call
// and then a thread call, so two copies give four events. A mode other than realtime gives none,
// even for a matching name.
INSTANTIATE_TEST_SUITE_P(
    ExeNames, ProcessByName,
    ::testing::Values(
        NameCase{"AnyLetterCase",
                 {{10, "bash"}, {11, "kivmar_adc.EXE"}},
                 "Kivmar_ADC.exe",
                 "REALTIME",
                 {"class 11", "thread"}},
        NameCase{"NoPrefixMatch", {{12, "Project_Kivmar_ADC.exe"}}, "Project_Kivmar_", "REALTIME", {}},
        NameCase{"ShortNameOnlyExactly",
                 {{13, "Project_Kivmar_.exe"}, {14, "Project_Kivmar_"}, {15, "Project_Kivmar"}},
                 "Project_Kivmar_",
                 "REALTIME",
                 {"class 14", "thread"}},
        NameCase{"NameWithoutExtensionIsAnotherName", {{16, "Kivmar_ADC"}}, "Kivmar_ADC.exe", "REALTIME", {}},
        NameCase{"TwoCopiesBothRaised",
                 {{20, "Kivmar_ADC.exe"}, {21, "init"}, {22, "KIVMAR_ADC.EXE"}},
                 "Kivmar_ADC.exe",
                 "REALTIME",
                 {"class 20", "thread", "class 22", "thread"}},
        NameCase{"ModeInLowerCase",
                 {{30, "Kivmar_ADC.exe"}},
                 "Kivmar_ADC.exe",
                 "realtime",
                 {"class 30", "thread"}},
        NameCase{
            "ModeMixedCase", {{31, "Kivmar_ADC.exe"}}, "Kivmar_ADC.exe", "ReAlTiMe", {"class 31", "thread"}},
        NameCase{"OtherModeDoesNothing", {{32, "Kivmar_ADC.exe"}}, "Kivmar_ADC.exe", "HIGH", {}},
        NameCase{"NothingRunning", {}, "Kivmar_ADC.exe", "REALTIME", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProcessPriority, RefusedPriorityIsSilentAndTheWalkGoesOn) {
  fake_.entries = {{40, "Kivmar_ADC.exe"}, {41, "Kivmar_ADC.exe"}};
  // Every raising call now fails. The thread call must still follow its refused class call, and
  // process 41 must still be tried after 40.
  fake_.refuse = true;
  auto backend = std::make_unique<THeadlessBackend>();
  // Kept so that the boxes can be read after the application has taken ownership; any message
  // about the refusal would be recorded there.
  THeadlessBackend* boxes = backend.get();
  TApplication app(std::move(backend));
  EXPECT_FALSE(bProcess_By_Name("Kivmar_ADC.exe", "REALTIME"));
  EXPECT_EQ(fake_.events, (std::vector<std::string>{"class 40", "thread", "class 41", "thread"}));
  EXPECT_TRUE(boxes->Boxes.empty());
}

TEST_F(ProcessPriority, RaiseTriesTheKnownNamesInOrder) {
  // Listed against the order of the names, plus names that must stay as they are.
  fake_.entries = {{1, "Kivmar_ADC.exe"},
                   {2, "Project_Kivmar_ADC.exe"},
                   {3, "Project_Kivmar_"},
                   {4, "Kivmar_ADC"},
                   {5, "test_app"}};
  vProcess_Priority_Raise();
  // One list for each of the three known names.
  EXPECT_EQ(fake_.snapshots, 3);
  // The order 3, 2, 1 follows the names, not the list. Processes 4 and 5 match no known name and
  // do not appear.
  EXPECT_EQ(fake_.events,
            (std::vector<std::string>{"class 3", "thread", "class 2", "thread", "class 1", "thread"}));
}

// The priority step on a process list and a scheduler of its own, as root would run it.
class PriorityOnKernel : public ::testing::Test {
 protected:
  void SetUp() override {
    kernel_.privileged = true;
    SetProcessServices(&services_);
  }
  void TearDown() override { SetProcessServices(nullptr); }
  // Declared before services_, which is built on it and so has to be constructed later and
  // destroyed earlier.
  FakeProcessKernel kernel_;
  KernelProcessServices services_{kernel_};
};

TEST_F(PriorityOnKernel, OrdinaryNameStaysInTheNormalClassWhileAKnownNameIsRaised) {
  // The calling thread is the main thread of process 300, so thread-level raising acts on it even
  // when process 200 is the one matched.
  kernel_.own_pid = kernel_.own_tid = 300;
  kernel_.processes[200] = {"/opt/kivmar/Kivmar_ADC.exe", "", {{200, {}}, {201, {}}}};
  kernel_.processes[300] = {"/opt/kivmar/Kivmar_ADC", "", {{300, {}}, {301, {}}}};
  vProcess_Priority_Raise();
  // Raising the class reaches every thread of the matched process, each ending at FIFO priority
  // 50.
  EXPECT_EQ(kernel_.Thread(200), (ThreadScheduling{SchedulingPolicy::Fifo, 50, 0}));
  EXPECT_EQ(kernel_.Thread(201), (ThreadScheduling{SchedulingPolicy::Fifo, 50, 0}));
  // The window thread is time-critical within the normal class: the highest normal priority.
  EXPECT_EQ(kernel_.Thread(300), (ThreadScheduling{SchedulingPolicy::Normal, 0, -20}));
  // Process 300 lacks the extension and is not matched, so its second thread is untouched; only
  // the calling thread was changed.
  EXPECT_EQ(kernel_.Thread(301), (ThreadScheduling{SchedulingPolicy::Normal, 0, 0}));
}

TEST_F(PriorityOnKernel, SecondCopyUnderAKnownNameLowersNoThreadOfTheFirst) {
  kernel_.own_pid = kernel_.own_tid = 300;
  // The first copy already runs raised, with one thread at 99. Setting its class again must not
  // pull that thread down to the 50 a newly raised thread gets.
  kernel_.processes[200] = {"/opt/kivmar/Kivmar_ADC.exe",
                            "",
                            {{200, {SchedulingPolicy::Fifo, 99, 0}}, {201, {SchedulingPolicy::Fifo, 50, 0}}}};
  // This copy's exe link cannot be read; its command line still names it whole.
  kernel_.processes[300] = {"", std::string("/opt/kivmar/Kivmar_ADC.exe\0-x\0", 30), {{300, {}}, {301, {}}}};
  // Process 200 is handled first: its threads stay as they are, and calling thread 300, still in
  // the normal class, goes to nice -20. Process 300 follows: both its threads go to FIFO 50, then
  // the thread call lifts 300 to 99.
  vProcess_Priority_Raise();
  EXPECT_EQ(kernel_.Thread(200), (ThreadScheduling{SchedulingPolicy::Fifo, 99, 0}));
  EXPECT_EQ(kernel_.Thread(201), (ThreadScheduling{SchedulingPolicy::Fifo, 50, 0}));
  // First the top of the normal class (the other copy came first), then, in the real-time
  // class, the top of that; the nice value stays and counts for nothing under SCHED_FIFO.
  EXPECT_EQ(kernel_.Thread(300), (ThreadScheduling{SchedulingPolicy::Fifo, 99, -20}));
  EXPECT_EQ(kernel_.Thread(301), (ThreadScheduling{SchedulingPolicy::Fifo, 50, 0}));
}

}  // namespace
