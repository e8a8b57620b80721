/*
 * Exercises reading and writing of INI files through GetPrivateProfileStringA and
 * WritePrivateProfileStringA on real files in a TempFolder. Reads go through Get, which also
 * checks the returned length and the terminator. Writes are judged by the bytes of the whole file
 * afterwards, so line ends and untouched lines count as much as the changed key. Each table row
 * works in a folder of its own, so no row sees the file of another.
 */
#include "platform/forms/profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "forms/as_nobody.h"
#include "forms/temp_folder.h"

namespace {

// Size counts the terminator, so the returned length n must stay below it; the text handed back is
// the first n characters.
std::string Get(const std::string& path, const char* section, const char* key, const char* def,
                size_t size = PROFILE_VALUE_BUFFER) {
  // Filled with a visible character, so that the terminator check below passes only if the call
  // itself wrote the zero at position n.
  std::string buffer(size, '#');
  const size_t n = GetPrivateProfileStringA(section, key, def, buffer.data(), size, path.c_str());
  EXPECT_LT(n, size);
  EXPECT_EQ(buffer[n], '\0');
  return buffer.substr(0, n);
}

// The default differs from the stored value in each row, so a value read from the file can't be
// mistaken for the fallback; the rows that expect "d" are those where the key must not be found.
TEST(ProfileRead, ValueTable) {
  struct Case {
    const char* name;
    const char* content;
    const char* section;
    const char* key;
    const char* def;
    const char* expected;
  };
  // Quotes go only as a matching pair: a quoted " v " keeps its inner blanks, while an opening
  // double quote closed by a single one stays whole. With duplicates the first match ends the
  // search, so k=1 wins over k=2 and over the k=3 of a repeated [S].
  const Case cases[] = {
      {"exact", "[S]\nk=v\n", "S", "k", "d", "v"},
      {"section_case", "[settings_edit]\nk=v\n", "Settings_Edit", "k", "d", "v"},
      {"key_case", "[S]\nEDIT_ONE=v\n", "S", "edit_one", "d", "v"},
      {"blanks_around_names_and_value", "[ S ]\n  k  =   v w  \n", "S", "k", "d", "v w"},
      {"caller_blanks_around_names", "[S]\nk=v\n", " S ", " k ", "d", "v"},
      {"double_quotes_removed", "[S]\nk=\" v \"\n", "S", "k", "d", " v "},
      {"single_quotes_removed", "[S]\nk='v'\n", "S", "k", "d", "v"},
      {"unmatched_quotes_kept", "[S]\nk=\"v'\n", "S", "k", "d", "\"v'"},
      {"lone_quote_kept", "[S]\nk=\"\n", "S", "k", "d", "\""},
      {"empty_value_is_a_value", "[S]\nk=\n", "S", "k", "d", ""},
      {"equals_inside_value", "[S]\nk=a=b\n", "S", "k", "d", "a=b"},
      {"missing_key", "[S]\nk=v\n", "S", "other", "d", "d"},
      {"missing_section", "[S]\nk=v\n", "T", "k", "d", "d"},
      {"key_of_another_section", "[S]\nk=v\n[T]\nj=w\n", "T", "k", "d", "d"},
      {"key_in_later_section", "[S]\nk=v\n[T]\nk=w\n", "T", "k", "d", "w"},
      {"first_duplicate_wins", "[S]\nk=1\nk=2\n[S]\nk=3\n", "S", "k", "d", "1"},
      {"key_before_any_section_ignored", "k=x\n[S]\nj=1\n", "S", "k", "d", "d"},
      {"crlf_lines", "[S]\r\nk=v\r\nj=w\r\n", "S", "k", "d", "v"},
      {"no_final_line_end", "[S]\nk=v", "S", "k", "d", "v"},
      {"default_trailing_blanks_dropped", "[S]\n", "S", "k", "d  ", "d"},
      {"cyrillic_value", "[S]\nk=\xD0\x9A\xD0\xB8\n", "S", "k", "d", "\xD0\x9A\xD0\xB8"},
      {"empty_file", "", "S", "k", "d", "d"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    folder.Write("a.ini", c.content);
    EXPECT_EQ(Get(folder.File("a.ini"), c.section, c.key, c.def), c.expected) << c.name;
  }
}

// None of these is an error to the caller: the default comes back, and a null default counts as an
// empty one.
TEST(ProfileRead, MissingOrUnreadableFileGivesTheDefault) {
  TempFolder folder;
  EXPECT_EQ(Get(folder.File("none.ini"), "S", "k", "def"), "def");
  EXPECT_EQ(Get(folder.Path(), "S", "k", "def"), "def");  // a folder is no file
  EXPECT_EQ(Get(folder.File("none.ini"), "S", "k", nullptr), "");
}

// The cut leaves room for the terminator: 2047 characters for the default buffer, 3 for a size of
// 4, and an empty string for a size of 1.
TEST(ProfileRead, ValueIsCutToTheBuffer) {
  TempFolder folder;
  const std::string long_value(3000, 'x');
  folder.Write("a.ini", "[S]\nk=" + long_value + "\n");
  EXPECT_EQ(Get(folder.File("a.ini"), "S", "k", ""), std::string(2047, 'x'));
  EXPECT_EQ(Get(folder.File("a.ini"), "S", "k", "", 4), "xxx");
  EXPECT_EQ(Get(folder.File("a.ini"), "S", "k", "", 1), "");
  // The default is cut the same way.
  EXPECT_EQ(Get(folder.File("a.ini"), "S", "none", "abcdef", 4), "abc");
}

TEST(ProfileWrite, FileContentTable) {
  struct Case {
    const char* name;
    const char* before;  // nullptr: no file
    const char* section;
    const char* key;
    const char* value;
    const char* after;
  };
  // A replaced line is written anew with the caller's spelling, so "K = old" becomes "k=new" while
  // the header [s] stays as it was. A new key goes straight after the last key of its section,
  // before the blank line that separates the next one.
  const Case cases[] = {
      {"creates_missing_file", nullptr, "S", "k", "v", "[S]\nk=v\n"},
      {"replaces_in_place", "[S]\na=1\nk=old\nb=2\n", "S", "k", "new", "[S]\na=1\nk=new\nb=2\n"},
      {"replaces_key_in_other_case", "[s]\nK = old\n", "S", "k", "new", "[s]\nk=new\n"},
      {"appends_after_last_key_of_section", "[S]\na=1\n\n[T]\nb=2\n", "S", "k", "v",
       "[S]\na=1\nk=v\n\n[T]\nb=2\n"},
      {"appends_to_empty_section", "[S]\n[T]\nb=2\n", "S", "k", "v", "[S]\nk=v\n[T]\nb=2\n"},
      {"appends_missing_section_at_end", "[S]\na=1\n", "T", "k", "v", "[S]\na=1\n[T]\nk=v\n"},
      {"completes_last_line", "[S]\na=1", "S", "k", "v", "[S]\na=1\nk=v\n"},
      {"keeps_crlf_file_crlf", "[S]\r\na=1\r\n", "S", "k", "v", "[S]\r\na=1\r\nk=v\r\n"},
      {"empty_value", "[S]\nk=v\n", "S", "k", "", "[S]\nk=\n"},
      {"keeps_other_lines", "; note\n[S]\nk=1\n", "S", "k", "2", "; note\n[S]\nk=2\n"},
      {"null_value_deletes_key", "[S]\na=1\nk=v\n", "S", "k", nullptr, "[S]\na=1\n"},
      {"null_key_deletes_section", "[S]\na=1\n[T]\nb=2\n", "S", nullptr, nullptr, "[T]\nb=2\n"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    if (c.before != nullptr) folder.Write("a.ini", c.before);
    EXPECT_TRUE(WritePrivateProfileStringA(c.section, c.key, c.value, folder.File("a.ini").c_str()))
        << c.name;
    EXPECT_EQ(folder.Read("a.ini"), c.after) << c.name;
  }
}

// Keys written one after another come back in writing order, section by section, and read back.
TEST(ProfileWrite, SuccessiveWritesBuildSectionsInOrder) {
  TempFolder folder;
  const std::string path = folder.File("s.ini");
  ASSERT_TRUE(WritePrivateProfileStringA("A", "one", "1", path.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("B", "two", "2", path.c_str()));
  // Section "a" matches the existing [A], so the key joins that section after "one" instead of
  // opening a third section at the end.
  ASSERT_TRUE(WritePrivateProfileStringA("a", "three", "3", path.c_str()));
  // "ONE" matches "one" and replaces it in place, taking the new spelling, which is why ONE=4
  // still stands before three=3.
  ASSERT_TRUE(WritePrivateProfileStringA("A", "ONE", "4", path.c_str()));
  EXPECT_EQ(folder.Read("s.ini"), "[A]\nONE=4\nthree=3\n[B]\ntwo=2\n");
  EXPECT_EQ(Get(path, "a", "one", ""), "4");
}

TEST(ProfileWrite, RefusedPathsChangeNothing) {
  TempFolder folder;
  folder.Write("plain", "x");
  std::filesystem::create_directory(folder.File("dir.ini"));
  // A folder as the target, a path below a plain file, and a path in a folder that does not exist:
  // a write may create a missing file but not a missing folder.
  const std::string refused[] = {folder.File("dir.ini"), folder.File("plain") + "/a.ini",
                                 folder.File("no_such_folder") + "/a.ini"};
  for (const std::string& path : refused) {
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", path.c_str())) << path;
  }
  // A refusal must leave no trace either, neither changed bytes in the plain file nor a new entry
  // in the folder.
  EXPECT_EQ(folder.Read("plain"), "x");
  EXPECT_TRUE(std::filesystem::is_empty(folder.File("dir.ini")));
}

// Run as an unprivileged user, since permissions do not bind root.
TEST(ProfileWrite, ReadOnlyFileIsRefused) {
  TempFolder folder;
  folder.Write("ro.ini", "[S]\nk=1\n");
  ASSERT_EQ(::chown(folder.File("ro.ini").c_str(), Test_File_Owner(), Test_File_Group()), 0);
  // Only the owner's read bit is left, so the mode grants writing to nobody, the owner included.
  std::filesystem::permissions(folder.File("ro.ini"), std::filesystem::perms::owner_read);
  const std::string path = folder.File("ro.ini");
  // The callback turns a refused write into 1 and a successful one into 0, so the expected 1 means
  // that the write was refused.
  EXPECT_EQ(Run_As_Nobody([&] { return WritePrivateProfileStringA("S", "k", "2", path.c_str()) ? 0 : 1; }),
            1);
  EXPECT_EQ(folder.Read("ro.ini"), "[S]\nk=1\n");
}

}  // namespace
