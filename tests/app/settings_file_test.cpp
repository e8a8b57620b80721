/*
 * Checks how a window's controls are written to and read from an ini file, and which path that
 * file gets. The first fixture builds a small form whose control names serve as keys. Its tests
 * save the form and compare the file, or load a text and look at the controls and at how often
 * their handlers ran. The place tests fake the program path, XDG_CONFIG_HOME and HOME, then ask
 * for the settings path. The settings folder, the program path, the offset mode, the environment
 * and the current folder outlive a single test, so whoever changes them must put them back.
 */
#include "app/settings_file.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/records_folder.h"
#include "forms/as_nobody.h"
#include "forms/temp_folder.h"
#include "platform/forms/headless_backend.h"
#include "platform/os/version_info.h"
#include "platform/os/version_resource.h"
#include "store/measurement_store.h"

namespace {

// A small window with every persisted kind, in a known order, among controls that are not kept.
class SettingsFileTest : public ::testing::Test {
 protected:
  // The order of the Add calls is part of the tests: the save writes the keys of a section in the
  // order the controls were added, and DEFAULT_FILE relies on it.
  void SetUp() override {
    auto backend = std::make_unique<THeadlessBackend>();
    // The plain pointer is taken before ownership moves into the application; afterwards the
    // unique_ptr is empty. It may be used only while app lives.
    headless = backend.get();
    app = std::make_unique<TApplication>(std::move(backend));
    // Fills in form, which Add needs as the owner and parent, so no control can be added earlier.
    app->CreateForm(form);

    sound = Add<TCheckBox>("CheckBox_Settings_Sound");
    sound->SetChecked(true);
    period = Add<TEdit>("Edit_Settings_Sound_Period");
    period->SetText("100");
    board_number = Add<TComboBox>("ComboBox_Settings_Board_Number");
    // This label and the button after it have names like those of the kept controls but appear
    // nowhere in DEFAULT_FILE, which shows that such a name alone does not get a control saved.
    Add<TLabel>("Label_Settings_Note")->SetCaption("not kept");
    Add<TButton>("Button_Settings_Start_Stop");
    gain = Add<TComboBox>("ComboBox_Settings_Board_Gain");
    // Nine items give the indexes 0 to 8, so 8 is the last one a stored value can select and 9 is
    // already out of range.
    for (const char* item :
         {"0-10В", "0-5В", "0-2.5В", "0-1.25В", "±10В", "±5В", "±2.5В", "±1.25В", "±0.625В"}) {
      gain->Items().Add(item);
    }
    gain->SetItemIndex(0);
    accounts0 = Add<TEdit>("Edit_Accounts_Channel0");
    accounts0->SetText("0");
    accounts1 = Add<TEdit>("Edit_Accounts_Channel1");
    accounts1->SetText("1");
    stop0 = Add<TCheckBox>("CheckBox_Stop_Channel0");

    // The handlers are connected after the starting values are set, so clicks and changes are
    // still 0 when a test begins and count only what happens in it.
    sound->OnClick = [this](TObject*) { ++clicks; };
    stop0->OnClick = [this](TObject*) { ++clicks; };
    period->OnChange = [this](TObject*) { ++changes; };
    accounts0->OnChange = [this](TObject*) { ++changes; };
    accounts1->OnChange = [this](TObject*) { ++changes; };
    MeasurementStore.OffsetZeroMode = false;
  }
  // The offset mode and the settings folder are not members of the fixture and would carry over
  // into the next test. Once app is reset, headless, form and the control pointers must not be
  // used.
  void TearDown() override {
    MeasurementStore.OffsetZeroMode = false;
    vSettings_Set_Folder("");
    app.reset();
  }

  // Creates a control of the wanted type on the form and returns it typed. The name matters beyond
  // lookup: it is the key under which the value stands in the ini file.
  template <class T>
  T* Add(const std::string& name) {
    T* control = new T(form);
    control->SetName(name);
    control->SetParent(form);
    return control;
  }

  // Replaces the whole Settings.ini and reads it through a new TIniFile, so nothing from an
  // earlier call in the same test can be held over.
  void Load(const std::string& content) {
    folder.Write("Settings.ini", content);
    TIniFile ini(folder.File("Settings.ini"));
    vSettings_Load(form, ini);
  }

  // What a save writes for the window just as SetUp leaves it. The board number is -1 because its
  // list is empty and nothing is selected. Other tests expect this same text after a byte-order
  // mark or after foreign notes.
  static constexpr const char* DEFAULT_FILE =
      "[Settings_CheckBox]\n"
      "CheckBox_Settings_Sound=1\n"
      "CheckBox_Stop_Channel0=0\n"
      "[Settings_Edit]\n"
      "Edit_Settings_Sound_Period=100\n"
      "Edit_Accounts_Channel0=0\n"
      "Edit_Accounts_Channel1=1\n"
      "[Settings_ComboBox]\n"
      "ComboBox_Settings_Board_Number=-1\n"
      "ComboBox_Settings_Board_Gain=0\n";

  TempFolder folder;
  // Not owned: it points at the backend that app holds.
  THeadlessBackend* headless = nullptr;
  std::unique_ptr<TApplication> app;
  TForm* form = nullptr;
  TCheckBox *sound = nullptr, *stop0 = nullptr;
  TEdit *period = nullptr, *accounts0 = nullptr, *accounts1 = nullptr;
  TComboBox *board_number = nullptr, *gain = nullptr;
  int clicks = 0;
  int changes = 0;
};

TEST_F(SettingsFileTest, PathIsTheExecutablesFolderUnlessSetForTests) {
  const std::string executable = ExecutablePath();
  // Cutting at the last slash leaves the folder: "/a/b/program" gives "/a/b/Settings.ini". The
  // same expectation after the folder is set to "" shows that an empty name removes the override.
  EXPECT_EQ(sSettings_Path(), executable.substr(0, executable.rfind('/')) + "/Settings.ini");
  vSettings_Set_Folder(folder.Path());
  EXPECT_EQ(sSettings_Path(), folder.Path() + "/Settings.ini");
  vSettings_Set_Folder("");
  EXPECT_EQ(sSettings_Path(), executable.substr(0, executable.rfind('/')) + "/Settings.ini");
}

// A bare --settings name is the file in the current folder, taken so when it is named: the
// records (and the archive beside them) are in that folder, never in "" (the root).
TEST_F(SettingsFileTest, ABareFileNameMeansTheFileInTheCurrentFolder) {
  // The current folder belongs to the whole process, so it is remembered here and restored at the
  // end for the tests that follow.
  const std::filesystem::path before = std::filesystem::current_path();
  // The canonical form is needed because the current folder is reported with symbolic links
  // resolved; a temporary folder reached through a link would otherwise compare unequal.
  const std::string here = std::filesystem::canonical(folder.Path()).string();
  std::filesystem::create_directory(here + "/sub");
  ASSERT_EQ(chdir(here.c_str()), 0);
  vSettings_Set_File("station.ini");
  EXPECT_EQ(sSettings_Path(), here + "/station.ini");
  EXPECT_EQ(sRecords_Folder(), here);
  vSettings_Set_File("sub/station.ini");
  EXPECT_EQ(sRecords_Folder(), here + "/sub");
  // Named again while the current folder is still the outer one. Had the bare name been kept as it
  // is, the chdir below would move the file to "sub".
  vSettings_Set_File("station.ini");
  // Moving on to another folder afterwards changes nothing.
  ASSERT_EQ(chdir("sub"), 0);
  EXPECT_EQ(sSettings_Path(), here + "/station.ini");
  // The named file is cleared first so that the folder alone decides the path. The "." is then
  // expected as the full path of "sub", the current folder by now.
  vSettings_Set_File("");
  vSettings_Set_Folder(".");
  EXPECT_EQ(sSettings_Path(), here + "/sub/Settings.ini");
  vSettings_Set_Folder("");
  std::filesystem::current_path(before);
}

// Where Settings.ini lives for a program file at a given place, with the user's folders inside
// the test's own folder.
class SettingsPlaceTest : public ::testing::Test {
 protected:
  // The old values are saved before either variable is changed. Only "portable" is created;
  // "config" and "home" do not exist yet, so a test can tell whether the lookup made them.
  void SetUp() override {
    SaveVariable("XDG_CONFIG_HOME", saved_xdg_);
    SaveVariable("HOME", saved_home_);
    std::filesystem::create_directories(folder.File("portable"));
    setenv("XDG_CONFIG_HOME", folder.File("config").c_str(), 1);
    setenv("HOME", folder.File("home").c_str(), 1);
  }
  void TearDown() override {
    // Drops the program path that PathFor set, which would otherwise decide the settings path in
    // later tests.
    SetExecutablePath("");
    RestoreVariable("XDG_CONFIG_HOME", saved_xdg_);
    RestoreVariable("HOME", saved_home_);
  }
  // The program path has to be set before the lookup, since the answer depends on it.
  std::string PathFor(const std::string& program) {
    SetExecutablePath(program);
    return sSettings_Path();
  }
  // The text is copied at once, because a later setenv may invalidate the pointer getenv returned.
  // A variable that is not set leaves the optional empty, which differs from one set to "".
  static void SaveVariable(const char* name, std::optional<std::string>& saved) {
    if (const char* value = std::getenv(name)) saved = value;
  }
  // A variable that was not set is removed again rather than set to "", since code may tell the
  // two apart.
  static void RestoreVariable(const char* name, const std::optional<std::string>& saved) {
    if (saved) {
      setenv(name, saved->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  TempFolder folder;
  std::optional<std::string> saved_xdg_, saved_home_;
};

TEST_F(SettingsPlaceTest, PortableCopyKeepsItsSettingsBesideTheProgramFile) {
  EXPECT_EQ(PathFor(folder.File("portable") + "/Kivmar_ADC"), folder.File("portable") + "/Settings.ini");
  // Checked after the lookup, because the lookup itself can create the user's folder, as the next
  // test shows.
  EXPECT_FALSE(std::filesystem::exists(folder.File("config"))) << "no user folder is made for it";
}

TEST_F(SettingsPlaceTest, InstalledCopyKeepsThemInTheUsersConfigFolderWhichItCreates) {
  // Neither "config" nor "kivmar" inside it exists beforehand, so both levels have to be created
  // by the lookup.
  EXPECT_EQ(PathFor("/usr/bin/Kivmar_ADC"), folder.File("config") + "/kivmar/Settings.ini");
  EXPECT_TRUE(std::filesystem::is_directory(folder.File("config") + "/kivmar"));
}

TEST_F(SettingsPlaceTest, ProgramFolderThatCannotBeWrittenIsLeftAlone) {
  // "gone" is never created, so the settings cannot be put there even when the tests run as root,
  // whom folder permissions would not stop.
  EXPECT_EQ(PathFor(folder.File("gone") + "/Kivmar_ADC"), folder.File("config") + "/kivmar/Settings.ini");
}

TEST_F(SettingsPlaceTest, WithoutAnAbsoluteXdgFolderTheHomeConfigFolderServes) {
  // The XDG rules accept absolute paths only, so an empty or relative value must give the same
  // result as the unset variable tried after the loop.
  for (const char* xdg : {"", "relative/config"}) {
    setenv("XDG_CONFIG_HOME", xdg, 1);
    EXPECT_EQ(PathFor("/usr/bin/Kivmar_ADC"), folder.File("home") + "/.config/kivmar/Settings.ini") << xdg;
  }
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(PathFor("/usr/bin/Kivmar_ADC"), folder.File("home") + "/.config/kivmar/Settings.ini");
}

// A script or service run with HOME unset: the user's home from the password database (nobody's
// under root, so that no real home gets a folder), not the program folder.
TEST_F(SettingsPlaceTest, WithHomeUnsetThePasswordDatabaseGivesTheHome) {
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("HOME");
  // The outcome comes back as a number: 0 for the expected path, 1 for another one, which is
  // printed, and 2 when the user has no usable entry in the password database.
  const int result = Run_As_Nobody([&] {
    // Asked inside the call, so that the entry is that of the user under whom the lookup runs.
    const passwd* entry = ::getpwuid(::getuid());
    if (entry == nullptr || entry->pw_dir == nullptr) return 2;
    const std::string path = PathFor("/usr/bin/Kivmar_ADC");
    if (path == std::string(entry->pw_dir) + "/.config/kivmar/Settings.ini") return 0;
    std::fprintf(stderr, "%s\n", path.c_str());
    return 1;
  });
  EXPECT_EQ(result, 0);
}

// Where an installed copy keeps its settings, for the environments an operator's session may
// give it, as an unprivileged user: the first place of the XDG rules that can be written, and
// when none can, the first one tried, which a refused save then names.
struct SettingsPlaceCase {
  // Becomes the end of the test's name, so it may hold only letters, digits and underscores. A
  // name containing "Nowhere" also tells the test to expect a refused save.
  const char* Name;
  const char* Xdg;   // nullptr: unset; names under the test's folder unless they start with "~"
  const char* Home;  // nullptr: unset
  // Taken as it stands when it begins with "/", otherwise as a path under the test's folder.
  const char* Expected;
};

class SettingsPlaceTable : public ::testing::TestWithParam<SettingsPlaceCase> {
 protected:
  void SetUp() override {
    // The folders are handed to the unprivileged user, so that their permission bits decide what
    // may be written. "locked" then loses its write permission, which applies to its owner as
    // well.
    for (const char* name : {"config", "home", "locked"}) {
      std::filesystem::create_directories(folder.File(name));
      ASSERT_EQ(::chown(folder.File(name).c_str(), Test_File_Owner(), Test_File_Group()), 0);
    }
    ::chmod(folder.File("locked").c_str(), 0555);
    // A plain file, for the cases where a variable names something in which no folder can be
    // created.
    folder.Write("file", "not a folder\n");
  }
  // Turns a table entry into the variable's value: "config" becomes the path under the test's
  // folder, "~relative/config" becomes "relative/config", and "~" alone becomes the empty text.
  std::string Place(const char* name) const {
    if (name == nullptr) return "";
    const std::string text = name;
    return text.starts_with("~") ? text.substr(1) : folder.File(text);
  }
  TempFolder folder;
};

TEST_P(SettingsPlaceTable, InstalledCopyFindsAPlaceItMayWriteOrNamesWhereItTried) {
  const SettingsPlaceCase& c = GetParam();
  const std::string expected = c.Expected[0] == '/' ? c.Expected : folder.File(c.Expected);
  // The result tells the outcomes apart: 0 the value was written, 1 the path was wrong, 2 the
  // write was refused with another message, 3 it was refused with a message naming the path.
  const int result = Run_As_Nobody([&] {
    if (c.Xdg) {
      setenv("XDG_CONFIG_HOME", Place(c.Xdg).c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    if (c.Home) {
      setenv("HOME", Place(c.Home).c_str(), 1);
    } else {
      unsetenv("HOME");
    }
    SetExecutablePath("/usr/bin/Kivmar_ADC");
    const std::string path = sSettings_Path();
    if (path != expected) {
      std::fprintf(stderr, "%s: %s\n", c.Name, path.c_str());
      return 1;
    }
    // The save at close writes there, or says that it could not, naming that same path.
    TIniFile ini(path);
    try {
      ini.WriteString("Settings_Edit", "Edit_Settings_Sound_Period", "100");
    } catch (const EIniFileException& e) {
      return e.Message() == "Unable to write to " + path ? 3 : 2;
    }
    return 0;
  });
  // Derived from the case's name: the "Nowhere" cases must end with 3, the others with 0.
  const bool writable = std::string(c.Name).find("Nowhere") == std::string::npos;
  EXPECT_EQ(result, writable ? 0 : 3) << c.Name;
}

// In the first Nowhere case both places are refused, and the path under XDG_CONFIG_HOME is
// reported because it was tried first. In the second the relative XDG value does not count as a
// place, so the first one tried is the locked home.
INSTANTIATE_TEST_SUITE_P(
    Environments, SettingsPlaceTable,
    ::testing::Values(
        SettingsPlaceCase{"XdgFolder", "config", "home", "config/kivmar/Settings.ini"},
        SettingsPlaceCase{"XdgNamesAFile", "file", "home", "home/.config/kivmar/Settings.ini"},
        SettingsPlaceCase{"XdgFolderNotWritable", "locked", "home", "home/.config/kivmar/Settings.ini"},
        SettingsPlaceCase{"XdgRelative", "~relative/config", "home", "home/.config/kivmar/Settings.ini"},
        SettingsPlaceCase{"XdgEmpty", "~", "home", "home/.config/kivmar/Settings.ini"},
        SettingsPlaceCase{"XdgUnset", nullptr, "home", "home/.config/kivmar/Settings.ini"},
        SettingsPlaceCase{"NowhereXdgAndHomeAreFiles", "file", "file", "file/kivmar/Settings.ini"},
        SettingsPlaceCase{"NowhereRelativeXdgAndLockedHome", "~relative", "locked",
                          "locked/.config/kivmar/Settings.ini"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SettingsFileTest, SaveCreatesFileWithSectionsAndKeysInComponentOrder) {
  // No such file exists yet, so the text compared below comes from the save alone.
  TIniFile ini(folder.File("Settings.ini"));
  vSettings_Save(form, ini);
  EXPECT_EQ(folder.Read("Settings.ini"), DEFAULT_FILE);
}

TEST_F(SettingsFileTest, SaveReplacesKeysInPlaceAndKeepsForeignLines) {
  // Section and key are matched without regard to case. The section line stays as written, while
  // the key's line is replaced where it stands and takes the control's spelling.
  folder.Write("Settings.ini", "[settings_edit]\nedit_accounts_channel1=7\nOther=x\n[Mine]\nk=v\n");
  accounts1->SetText("2,5");
  sound->SetChecked(false);
  gain->SetItemIndex(8);
  TIniFile ini(folder.File("Settings.ini"));
  vSettings_Save(form, ini);
  // The two missing edit keys go to the end of their section, after "Other=x" and before "[Mine]".
  // The sections that were missing altogether follow at the end of the file. The text "2,5" is
  // stored with its comma.
  EXPECT_EQ(folder.Read("Settings.ini"),
            "[settings_edit]\nEdit_Accounts_Channel1=2,5\nOther=x\n"
            "Edit_Settings_Sound_Period=100\nEdit_Accounts_Channel0=0\n"
            "[Mine]\nk=v\n"
            "[Settings_CheckBox]\nCheckBox_Settings_Sound=0\nCheckBox_Stop_Channel0=0\n"
            "[Settings_ComboBox]\nComboBox_Settings_Board_Number=-1\nComboBox_Settings_Board_Gain=8\n");
}

TEST_F(SettingsFileTest, RoundTripRestoresEveryControl) {
  sound->SetChecked(false);
  stop0->SetChecked(true);
  period->SetText("250");
  accounts0->SetText("-1.5");
  gain->SetItemIndex(5);
  TIniFile ini(folder.File("Settings.ini"));
  vSettings_Save(form, ini);

  // Each value is moved away from what was saved; otherwise a load that did nothing would pass.
  sound->SetChecked(true);
  stop0->SetChecked(false);
  period->SetText("100");
  accounts0->SetText("0");
  gain->SetItemIndex(0);
  vSettings_Load(form, ini);
  EXPECT_FALSE(sound->Checked());
  EXPECT_TRUE(stop0->Checked());
  EXPECT_EQ(period->Text(), "250");
  EXPECT_EQ(accounts0->Text(), "-1.5");
  EXPECT_EQ(gain->ItemIndex(), 5);
}

TEST_F(SettingsFileTest, MissingFileOrSectionChangesNothingAndRunsNoHandler) {
  // Two ways of finding nothing: no file at all, and known keys under a section that is not
  // theirs. The last check makes sure that loading did not create the missing file.
  TIniFile missing(folder.File("none.ini"));
  vSettings_Load(form, missing);
  Load("[Other]\nCheckBox_Settings_Sound=0\nEdit_Settings_Sound_Period=5\n");
  EXPECT_TRUE(sound->Checked());
  EXPECT_FALSE(stop0->Checked());
  EXPECT_EQ(period->Text(), "100");
  EXPECT_EQ(gain->ItemIndex(), 0);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(changes, 0);
  EXPECT_FALSE(std::filesystem::exists(folder.File("none.ini")));
}

TEST_F(SettingsFileTest, CheckBoxValueTable) {
  struct Case {
    const char* stored;
    bool before;
    bool after;
  };
  // Any whole number other than 0 checks the box, hexadecimal with "0x" or "$" included, and
  // blanks around it do not matter. "0x10" is 16, so a clear box becomes checked. Text that is no
  // whole number, such as "word", "1.0" or nothing, leaves the box as it was.
  const Case cases[] = {
      {"1", false, true},  {"0", true, false},   {"0x10", false, true}, {"2", false, true},
      {"$0", true, false}, {"-1", false, true},  {"word", true, true},  {"word", false, false},
      {"", true, true},    {" 1 ", false, true}, {"1.0", false, false},
  };
  for (const Case& c : cases) {
    sound->SetChecked(c.before);
    // Putting the box into its starting state can run the handler too, so the count restarts just
    // before the load.
    clicks = 0;
    Load(std::string("[Settings_CheckBox]\nCheckBox_Settings_Sound=") + c.stored + "\n");
    EXPECT_EQ(sound->Checked(), c.after) << "'" << c.stored << "'";
    // The handler runs once when the load changes the state, and not at all when the stored value
    // matches or is unusable.
    EXPECT_EQ(clicks, c.before != c.after ? 1 : 0) << "'" << c.stored << "'";
  }
}

TEST_F(SettingsFileTest, GrayedCheckBoxWithoutValueStaysGrayed) {
  sound->SetAllowGrayed(true);
  sound->SetState(TCheckBoxState::cbGrayed);
  clicks = 0;
  // The section exists but has no key for the box. Carrying the old state over as a plain yes or
  // no would turn grayed into clear here.
  Load("[Settings_CheckBox]\n");
  EXPECT_EQ(sound->State(), TCheckBoxState::cbGrayed);
  EXPECT_EQ(clicks, 0);
  Load("[Settings_CheckBox]\nCheckBox_Settings_Sound=1\n");
  EXPECT_TRUE(sound->Checked());
}

TEST_F(SettingsFileTest, GrayedCheckBoxIsSavedAsClear) {
  sound->SetAllowGrayed(true);
  sound->SetState(TCheckBoxState::cbGrayed);
  TIniFile ini(folder.File("Settings.ini"));
  vSettings_Save(form, ini);
  // The file knows only 0 and 1, so the grayed state does not survive a save followed by a load.
  EXPECT_EQ(ini.ReadString("Settings_CheckBox", "CheckBox_Settings_Sound", ""), "0");
}

TEST_F(SettingsFileTest, ComboValueTable) {
  struct Case {
    const char* stored;
    int after;  // from a selection of 3
  };
  // A whole number outside 0 to 8 clears the selection: 9 gives -1. "99999999999" does not fit a
  // 32-bit integer and so counts as no number, which keeps the selection at 3.
  const Case cases[] = {
      {"8", 8},
      {"0", 0},
      {"9", -1},
      {"-1", -1},
      {"0x2", 2},
      // Not a whole number: treated as missing, the selection stays.
      {"word", 3},
      {"1.5", 3},
      {"", 3},
      {"99999999999", 3},
  };
  for (const Case& c : cases) {
    gain->SetItemIndex(3);
    Load(std::string("[Settings_ComboBox]\nComboBox_Settings_Board_Gain=") + c.stored + "\n");
    EXPECT_EQ(gain->ItemIndex(), c.after) << "'" << c.stored << "'";
  }
  // Unusable values are passed over quietly: no message box is shown and no exception reaches the
  // application.
  EXPECT_TRUE(headless->Boxes.empty());
  EXPECT_TRUE(headless->Exceptions.empty());
}

TEST_F(SettingsFileTest, ComboValueThatIsNotANumberDoesNotStopTheLoad) {
  Load(
      "[Settings_ComboBox]\nComboBox_Settings_Board_Gain=abc\n"
      "[Settings_CheckBox]\nCheckBox_Stop_Channel0=1\n");
  // Index 0 is the selection from SetUp, left alone by the unusable value.
  EXPECT_EQ(gain->ItemIndex(), 0);
  EXPECT_TRUE(stop0->Checked());  // a later control still loads
}

TEST_F(SettingsFileTest, BoardNumberIsNeverRead) {
  // With two items the stored 1 would be a valid choice, so a selection that stays at 0 shows that
  // the value was ignored, not that it was out of range.
  board_number->Items().Add("0");
  board_number->Items().Add("1");
  board_number->SetItemIndex(0);
  Load("[Settings_ComboBox]\nComboBox_Settings_Board_Number=1\n");
  EXPECT_EQ(board_number->ItemIndex(), 0);
  // but it is written
  TIniFile ini(folder.File("Settings.ini"));
  vSettings_Save(form, ini);
  EXPECT_EQ(ini.ReadString("Settings_ComboBox", "ComboBox_Settings_Board_Number", ""), "0");
}

TEST_F(SettingsFileTest, LoadedEditTextRunsTheChangeHandlerOnlyWhenItDiffers) {
  // The stored 100 equals the text already in the field, while 3.5 replaces "1"; hence exactly one
  // change.
  Load("[Settings_Edit]\nEdit_Settings_Sound_Period=100\nEdit_Accounts_Channel1=3.5\n");
  EXPECT_EQ(period->Text(), "100");
  EXPECT_EQ(accounts1->Text(), "3.5");
  EXPECT_EQ(changes, 1);
}

TEST_F(SettingsFileTest, HandWrittenKeysInAnyCaseAndOrder) {
  // Blanks around keys and values are dropped, and so are the quotes around 12. The order of
  // sections and keys in the file need not be that of the controls.
  Load(
      "[SETTINGS_COMBOBOX]\ncombobox_settings_board_gain = 4\n"
      "[settings_edit]\nEDIT_ACCOUNTS_CHANNEL1=\"12\"\n  edit_settings_sound_period  =  300  \n"
      "[Settings_checkbox]\ncheckbox_stop_channel0=1\nCheckBox_Settings_Sound=0\n");
  EXPECT_EQ(gain->ItemIndex(), 4);
  EXPECT_EQ(accounts1->Text(), "12");
  EXPECT_EQ(period->Text(), "300");
  EXPECT_TRUE(stop0->Checked());
  EXPECT_FALSE(sound->Checked());
}

TEST_F(SettingsFileTest, OverLongValueIsCutTo2047Characters) {
  // Of the 3000 digits the first 2047 are kept and the rest is dropped without an error.
  Load("[Settings_Edit]\nEdit_Settings_Sound_Period=" + std::string(3000, '7') + "\n");
  EXPECT_EQ(period->Text(), std::string(2047, '7'));
}

TEST_F(SettingsFileTest, OffsetZeroModeLeavesStoredAccountValues) {
  folder.Write("Settings.ini", "[Settings_Edit]\nEdit_Accounts_Channel0=5\nEdit_Accounts_Channel1=6\n");
  // The fields now differ from the stored 5 and 6, so a save that wrote them would be noticed.
  accounts0->SetText("0");
  accounts1->SetText("0");
  period->SetText("400");
  // In this mode the save skips the account fields but still writes the other controls, so the
  // period becomes 400 in the same file.
  MeasurementStore.OffsetZeroMode = true;
  TIniFile ini(folder.File("Settings.ini"));
  vSettings_Save(form, ini);
  EXPECT_EQ(ini.ReadString("Settings_Edit", "Edit_Accounts_Channel0", ""), "5");
  EXPECT_EQ(ini.ReadString("Settings_Edit", "Edit_Accounts_Channel1", ""), "6");
  EXPECT_EQ(ini.ReadString("Settings_Edit", "Edit_Settings_Sound_Period", ""), "400");
  EXPECT_EQ(ini.ReadString("Settings_CheckBox", "CheckBox_Settings_Sound", ""), "1");

  MeasurementStore.OffsetZeroMode = false;
  // With the mode off, the same save writes the account fields again, and the stored 5 becomes 0.
  vSettings_Save(form, ini);
  EXPECT_EQ(ini.ReadString("Settings_Edit", "Edit_Accounts_Channel0", ""), "0");
}

TEST_F(SettingsFileTest, RefusedWriteRaisesNamingThePath) {
  const std::string path = folder.File("Settings.ini");
  std::filesystem::create_directory(path);  // refused even for root
  TIniFile ini(path);
  try {
    vSettings_Save(form, ini);
    // Reached only if the save returns normally, which would mean the refusal was lost.
    ADD_FAILURE() << "save accepted";
  } catch (const EIniFileException& e) {
    EXPECT_EQ(e.Message(), "Unable to write to " + path);
  }
}

// A file saved with a byte-order mark (as some editors do): its first section is read, and the
// save replaces its keys there instead of adding a second section of the same name.
TEST_F(SettingsFileTest, ByteOrderMarkHidesNoSection) {
  Load("\xEF\xBB\xBF[Settings_CheckBox]\nCheckBox_Settings_Sound=0\n");
  EXPECT_FALSE(sound->Checked());
  sound->SetChecked(true);
  TIniFile ini(folder.File("Settings.ini"));
  vSettings_Save(form, ini);
  // The mark stays at the very start. Its section gains the missing key and the other two sections
  // follow, so the rest equals DEFAULT_FILE.
  EXPECT_EQ(folder.Read("Settings.ini"), std::string("\xEF\xBB\xBF") + DEFAULT_FILE);
}

// The save replaces the file once, as a whole: a large file of notes keeps every line, and no
// temporary file stays in the folder.
TEST_F(SettingsFileTest, SaveKeepsALargeFileWholeAndLeavesNoTemporaryFile) {
  std::string notes = "[Notes]\n";
  // Lines are added until the text reaches 1 MiB (1 << 20 bytes). It ends with a line break, so
  // the saved sections can follow it directly.
  for (int i = 0; notes.size() < (1u << 20); ++i) notes += "Note" + std::to_string(i) + "=text\n";
  folder.Write("Settings.ini", notes);
  TIniFile ini(folder.File("Settings.ini"));
  vSettings_Save(form, ini);
  EXPECT_EQ(folder.Read("Settings.ini"), notes + DEFAULT_FILE);
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
    files += entry.is_regular_file();
  // Only Settings.ini itself may be left; a leftover temporary file would make the count 2.
  EXPECT_EQ(files, 1u);
}

}  // namespace
