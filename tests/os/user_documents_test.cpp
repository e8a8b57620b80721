// The operator's documents folder as the desktop's user-dirs.dirs names it.
#include "platform/os/user_documents.h"

#include <gtest/gtest.h>

namespace {

// Checks the folder taken from whole user-dirs.dirs texts, with /home/op passed in as the home.
TEST(UserDocuments, TheDocumentsLineOfUserDirs) {
  const struct {
    const char* Text;
    // Empty where no folder is expected: a relative value, no documents line, or empty text.
    // Indentation and a CRLF ending must not change the result.
    const char* Folder;
  } cases[] = {
      {"XDG_DESKTOP_DIR=\"$HOME/Рабочий стол\"\nXDG_DOCUMENTS_DIR=\"$HOME/Документы\"\n",
       "/home/op/Документы"},
      {"# comment\n  XDG_DOCUMENTS_DIR=\"/srv/docs\"\r\n", "/srv/docs"},
      {"XDG_DOCUMENTS_DIR=\"relative\"\n", ""},
      {"XDG_MUSIC_DIR=\"$HOME/Music\"\n", ""},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(sDocuments_Dir_From_User_Dirs(c.Text, "/home/op"), c.Folder) << c.Text;
}

}  // namespace
