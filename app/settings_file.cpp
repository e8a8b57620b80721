#include "app/settings_file.h"

#include <filesystem>
#include <system_error>

#include "platform/os/user_folders.h"
#include "platform/os/version_info.h"
#include "store/measurement_store.h"

namespace {

const char* const SECTION_CHECK_BOX = "Settings_CheckBox";
const char* const SECTION_EDIT = "Settings_Edit";
const char* const SECTION_COMBO_BOX = "Settings_ComboBox";

// Filled by board discovery at every start, so a stored choice would only name a stale board.
const char* const BOARD_NUMBER_COMBO = "ComboBox_Settings_Board_Number";
// In offset-zero mode these edits show 0; the operator's values already in the file stay.
const char* const ACCOUNT_EDIT_PREFIX = "Edit_Accounts_Channel";

std::string SettingsFolder;
std::string SettingsFile;  // a file named on the command line, whatever its name
std::string ReadOnlyFile;  // the window's file named on the command line, never written

// The user's own settings folder of an installed copy.
const char* const USER_SETTINGS_FOLDER = "kivmar";

}  // namespace

std::string sAbsolute_Path(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  std::error_code error;
  const std::string current = std::filesystem::current_path(error).string();
  if (error || current.empty()) return path;
  if (path == ".") return current;
  return current == "/" ? "/" + path : current + "/" + path;
}

namespace {

// A copy installed for every user (the station package puts it under /usr) is shared and not
// the operator's to write, so each operator keeps settings of their own; a portable copy, such
// as the build folder, keeps them beside the program file.
bool bSettings_Beside_Program(const std::string& program_folder) {
  const bool installed = program_folder == "/usr" || program_folder.starts_with("/usr/");
  return !installed && FolderIsWritable(program_folder);
}

void vLoad_Check_Box(TCheckBox* box, TIniFile& ini) {
  const bool checked = ini.ReadBool(SECTION_CHECK_BOX, box->Name(), box->Checked());
  // A grayed box reads as not checked; a missing value must leave it grayed.
  if (checked != box->Checked()) box->SetChecked(checked);
}

void vLoad_Combo_Box(TComboBox* combo, TIniFile& ini) {
  if (combo->Name() == BOARD_NUMBER_COMBO) return;
  const std::string stored = ini.ReadString(SECTION_COMBO_BOX, combo->Name(), IntToStr(combo->ItemIndex()));
  // A stored value that is not a whole number counts as missing, as for check boxes: a damaged
  // file must not stop the start-up before the boards are found.
  combo->SetItemIndex(StrToIntDef(stored, combo->ItemIndex()));
}

}  // namespace

std::string sSettings_Path() {
  if (!SettingsFile.empty()) return SettingsFile;
  return sSettings_Station_Path();
}

std::string sSettings_Station_Path() {
  std::string folder = SettingsFolder;
  if (folder.empty()) {
    const std::string executable = ExecutablePath();
    const size_t slash = executable.rfind('/');
    folder = slash == std::string::npos ? sAbsolute_Path(".") : executable.substr(0, slash);
    if (!bSettings_Beside_Program(folder)) {
      const std::string user_folder = UserConfigFolder(USER_SETTINGS_FOLDER);
      // Without a home folder the program's own folder is the only place left.
      if (!user_folder.empty()) folder = user_folder;
    }
  }
  return folder + "/Settings.ini";
}

void vSettings_Set_Folder(const std::string& folder) {
  SettingsFolder = sAbsolute_Path(folder);
}

void vSettings_Set_File(const std::string& path) {
  SettingsFile = sAbsolute_Path(path);
}

void vSettings_Set_Read_Only_File(const std::string& path) {
  ReadOnlyFile = sAbsolute_Path(path);
}

const std::string& sSettings_Read_Only_File() {
  return ReadOnlyFile;
}

void vSettings_Load(TForm* form, TIniFile& ini) {
  if (form == nullptr) return;
  for (int i = 0; i < form->ComponentCount(); ++i) {
    TComponent* component = form->Components(i);
    if (auto* box = dynamic_cast<TCheckBox*>(component)) {
      vLoad_Check_Box(box, ini);
    } else if (auto* edit = dynamic_cast<TEdit*>(component)) {
      edit->SetText(ini.ReadString(SECTION_EDIT, edit->Name(), edit->Text()));
    } else if (auto* combo = dynamic_cast<TComboBox*>(component)) {
      vLoad_Combo_Box(combo, ini);
    }
  }
}

void vSettings_Save(TForm* form, TIniFile& ini) {
  if (form == nullptr) return;
  // One replacement of the file for the whole save: each value is still refused at once, and
  // a refusal leaves the values before it in the file.
  ini.BeginUpdate();
  for (int i = 0; i < form->ComponentCount(); ++i) {
    TComponent* component = form->Components(i);
    if (auto* box = dynamic_cast<TCheckBox*>(component)) {
      ini.WriteBool(SECTION_CHECK_BOX, box->Name(), box->Checked());
    } else if (auto* edit = dynamic_cast<TEdit*>(component)) {
      if (MeasurementStore.OffsetZeroMode && edit->Name().find(ACCOUNT_EDIT_PREFIX) != std::string::npos)
        continue;
      ini.WriteString(SECTION_EDIT, edit->Name(), edit->Text());
    } else if (auto* combo = dynamic_cast<TComboBox*>(component)) {
      ini.WriteInteger(SECTION_COMBO_BOX, combo->Name(), combo->ItemIndex());
    }
  }
  ini.UpdateFile();
}
