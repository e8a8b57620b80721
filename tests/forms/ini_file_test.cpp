#include "platform/forms/ini_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "forms/as_nobody.h"
#include "forms/temp_folder.h"
#include "platform/forms/exceptions.h"

namespace {

TEST(IniFile, CreatingTouchesNoFile) {
  TempFolder folder;
  TIniFile ini(folder.File("Settings.ini"));
  EXPECT_EQ(ini.FileName(), folder.File("Settings.ini"));
  EXPECT_EQ(ini.ReadString("S", "k", "def"), "def");
  EXPECT_FALSE(std::filesystem::exists(folder.File("Settings.ini")));
}

TEST(IniFile, ReadIntegerAndBoolTable) {
  struct Case {
    const char* stored;  // nullptr: no key
    int def;
    int integer;
    bool flag;  // ReadBool with the default def != 0
  };
  const Case cases[] = {
      {"1", 7, 1, true},     {"0", 7, 0, false},     {"2", 0, 2, true},       {"0x10", 0, 16, true},
      {"0X0", 1, 0, false},  {"$1f", 0, 31, true},   {"-1", 0, -1, true},     {"  5  ", 0, 5, true},
      {"word", 7, 7, true},  {"word", 0, 0, false},  {"1.5", 3, 3, true},     {"", 9, 9, true},
      {nullptr, 4, 4, true}, {nullptr, 0, 0, false}, {"\"12\"", 0, 12, true}, {"99999999999", 6, 6, true},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    folder.Write("a.ini", c.stored != nullptr ? std::string("[S]\nk=") + c.stored + "\n" : "[S]\n");
    TIniFile ini(folder.File("a.ini"));
    const std::string label = c.stored != nullptr ? c.stored : "<none>";
    EXPECT_EQ(ini.ReadInteger("S", "k", c.def), c.integer) << label;
    EXPECT_EQ(ini.ReadBool("S", "k", c.def != 0), c.flag) << label;
  }
}

TEST(IniFile, ReadStringIsCutTo2047Characters) {
  TempFolder folder;
  folder.Write("a.ini", "[S]\nk=" + std::string(2047, 'a') + "bc\n");
  TIniFile ini(folder.File("a.ini"));
  EXPECT_EQ(ini.ReadString("S", "k", ""), std::string(2047, 'a'));
}

TEST(IniFile, WritesReachTheFileAtOnce) {
  TempFolder folder;
  TIniFile ini(folder.File("a.ini"));
  ini.WriteBool("Settings_CheckBox", "CheckBox_A", true);
  EXPECT_EQ(folder.Read("a.ini"), "[Settings_CheckBox]\nCheckBox_A=1\n");
  ini.WriteBool("Settings_CheckBox", "CheckBox_B", false);
  ini.WriteString("Settings_Edit", "Edit_A", "0.0217");
  ini.WriteInteger("Settings_ComboBox", "ComboBox_A", -1);
  EXPECT_EQ(folder.Read("a.ini"),
            "[Settings_CheckBox]\nCheckBox_A=1\nCheckBox_B=0\n"
            "[Settings_Edit]\nEdit_A=0.0217\n"
            "[Settings_ComboBox]\nComboBox_A=-1\n");
  // A second object on the same file sees every value.
  TIniFile other(folder.File("a.ini"));
  EXPECT_TRUE(other.ReadBool("settings_checkbox", "checkbox_a", false));
  EXPECT_EQ(other.ReadInteger("Settings_ComboBox", "ComboBox_A", 0), -1);
}

TEST(IniFile, RefusedWriteRaisesWithThePath) {
  TempFolder folder;
  folder.Write("plain", "x");
  // A path with a format directive in it must come out as it stands.
  const std::string paths[] = {folder.File("dir%s%n.ini"), folder.File("plain") + "/Settings.ini"};
  std::filesystem::create_directory(paths[0]);
  for (const std::string& path : paths) {
    TIniFile ini(path);
    try {
      ini.WriteString("S", "k", "v");
      ADD_FAILURE() << "write accepted: " << path;
    } catch (const EIniFileException& e) {
      EXPECT_EQ(e.Message(), "Unable to write to " + path);
    }
    EXPECT_THROW(ini.WriteBool("S", "k", true), EIniFileException);
    EXPECT_THROW(ini.WriteInteger("S", "k", 1), EIniFileException);
  }
}

// A read-only Settings.ini in a folder anyone may write to is refused with the same message, for
// a user that the file's permissions bind (nobody, in a child, when the tests run as root).
TEST(IniFile, ReadOnlyFileRaisesWithThePath) {
  TempFolder folder;
  ::chmod(folder.Path().c_str(), 0777);
  const std::string path = folder.File("Settings.ini");
  folder.Write("Settings.ini", "[S]\nk=1\n");
  ASSERT_EQ(::chown(path.c_str(), Test_File_Owner(), Test_File_Group()), 0);
  ::chmod(path.c_str(), 0444);
  const int outcome = Run_As_Nobody([&] {
    TIniFile ini(path);
    try {
      ini.WriteString("S", "k", "2");
      return 0;
    } catch (const EIniFileException& e) {
      return e.Message() == "Unable to write to " + path ? 1 : 2;
    }
  });
  EXPECT_EQ(outcome, 1) << "0: written, 2: another message, 100: could not give up root";
  EXPECT_EQ(folder.Read("Settings.ini"), "[S]\nk=1\n");
}

}  // namespace

namespace {

// A run of writes between BeginUpdate and UpdateFile: every read sees each write at once, the
// file is replaced once at the end, and a refused write leaves the ones before it in the file.
TEST(IniFile, HeldWritesAreReadAtOnceAndStoredTogether) {
  TempFolder folder;
  folder.Write("a.ini", "[S]\nk=0\n");
  TIniFile ini(folder.File("a.ini"));
  ini.BeginUpdate();
  ini.WriteString("S", "k", "1");
  ini.WriteString("T", "j", "2");
  EXPECT_EQ(ini.ReadString("S", "k", ""), "1");
  EXPECT_EQ(TIniFile(folder.File("a.ini")).ReadString("t", "J", ""), "2");
  EXPECT_EQ(folder.Read("a.ini"), "[S]\nk=0\n");
  ini.UpdateFile();
  EXPECT_EQ(folder.Read("a.ini"), "[S]\nk=1\n[T]\nj=2\n");
  // After UpdateFile each write goes at once again.
  ini.WriteString("S", "k", "3");
  EXPECT_EQ(folder.Read("a.ini"), "[S]\nk=3\n[T]\nj=2\n");
}

TEST(IniFile, HeldWritesBeforeARefusalStayInTheFile) {
  TempFolder folder;
  std::filesystem::create_directory(folder.File("dir.ini"));
  {
    TIniFile ini(folder.File("a.ini"));
    TIniFile refused(folder.File("dir.ini"));
    ini.BeginUpdate();
    ini.WriteString("S", "k", "1");
    refused.BeginUpdate();
    EXPECT_THROW(refused.WriteString("S", "k", "1"), EIniFileException);
    ini.WriteString("S", "j", "2");
    // The object goes without UpdateFile: what it holds is stored.
  }
  EXPECT_EQ(folder.Read("a.ini"), "[S]\nk=1\nj=2\n");
}

}  // namespace
