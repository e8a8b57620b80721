// The exit statuses have one table: --help tells each mode's from it, the manual page lists every
// number of it once and no other, and no mode gives one number two meanings.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/exit_status.h"

namespace {

// The distinct numbers of one mode, or of the whole table when no mode is given. A number used by
// several modes appears once.
std::set<int> Table_Values(const std::string& mode = "") {
  std::set<int> values;
  for (const ExitStatusLine& status : kExitStatuses)
    if (mode.empty() || status.Mode == mode) values.insert(status.Value);
  return values;
}

// The numbers a "<Mode> exit status: 0 ..., 1 ..., 2 ... ." sentence of the help lists.
std::vector<int> Help_Values(const std::string& help, const std::string& mode) {
  const std::string head = mode + " exit status: ";
  // A help text without this sentence gives an empty list, which the caller's comparison with the
  // table then reports.
  const size_t start = help.find(head);
  if (start == std::string::npos) return {};
  const size_t end = help.find(".\n", start);
  // Starts one character early, on the space that ends the heading, so the first number also has a
  // space before it. "Batch exit status: 0 done, 1 failed.\n" gives " 0 done, 1 failed".
  std::string sentence = help.substr(start + head.size() - 1, end - start - head.size() + 1);
  // The sentence may wrap; a number at the start of a line then still follows a comma and a space.
  for (char& c : sentence)
    if (c == '\n') c = ' ';
  std::vector<int> values;
  for (size_t at = 0; at + 2 < sentence.size(); ++at) {
    // A digit counts only at the start of the sentence or after a comma, and only with a space
    // behind it, so a number inside an explanation such as "needs 2 boards" is passed over. Only
    // one-digit statuses are recognised.
    const bool after_list = sentence[at] == ' ' && (at == 0 || sentence[at - 1] == ',');
    if (after_list && std::isdigit(static_cast<unsigned char>(sentence[at + 1])) && sentence[at + 2] == ' ')
      values.push_back(sentence[at + 1] - '0');
  }
  return values;
}

TEST(ExitStatus, HelpTellsEachModesStatusesFromTheTable) {
  const std::string help = sCommand_Line_Help();
  for (const std::string mode : {"Batch", "Journal"}) {
    std::vector<int> table;
    for (const ExitStatusLine& status : kExitStatuses) {
      // A status without help text is left out of the help, so it is not expected there.
      if (status.Mode != mode || status.Help == nullptr) continue;
      table.push_back(status.Value);
      EXPECT_NE(help.find(std::to_string(status.Value) + " " + status.Help), std::string::npos)
          << mode << " " << status.Value;
    }
    EXPECT_FALSE(table.empty()) << mode;
    // Both sides are lists, so the order in the help must be the table's order as well.
    EXPECT_EQ(Help_Values(help, mode), table) << mode << ": the help lists these numbers and no other";
  }
}

TEST(ExitStatus, NoModeGivesOneNumberTwoMeanings) {
  // A multiset keeps repeats, which a plain set would silently merge. The same number in two
  // different modes is allowed.
  std::map<std::string, std::multiset<int>> by_mode;
  for (const ExitStatusLine& status : kExitStatuses) by_mode[status.Mode].insert(status.Value);
  for (const auto& [mode, values] : by_mode)
    for (int value : values) EXPECT_EQ(values.count(value), 1u) << mode << " " << value;
  EXPECT_EQ(Table_Values("Window"), (std::set<int>{EXIT_OK, EXIT_NO_DISPLAY, EXIT_USAGE, EXIT_NO_BOARD}));
}

// The numbers of the manual page's EXIT STATUS section: each ".TP" followed by ".B <number>".
std::vector<int> Manual_Values() {
  std::ifstream in(KIVMAR_SOURCE_DIR "/packaging/Kivmar_ADC.1");
  std::vector<int> values;
  std::string line, previous;
  bool in_section = false;
  while (std::getline(in, line)) {
    // Each section heading decides anew, so reading stops counting at the heading after EXIT
    // STATUS.
    if (line.starts_with(".SH")) in_section = line == ".SH EXIT STATUS";
    if (in_section && previous == ".TP" && line.starts_with(".B "))
      values.push_back(std::stoi(line.substr(3)));
    // Updated last, so that the test above sees the line before the current one.
    previous = line;
  }
  return values;
}

TEST(ExitStatus, TheManualPageListsEveryNumberOfTheTableOnceAndNoOther) {
  const std::vector<int> manual = Manual_Values();
  // Also catches a page that could not be opened, since the reader then returns an empty list.
  ASSERT_FALSE(manual.empty()) << "the manual page has its EXIT STATUS section";
  const std::set<int> listed(manual.begin(), manual.end());
  // The set drops repeats, so a number listed twice makes it smaller than the list.
  EXPECT_EQ(listed.size(), manual.size()) << "each number once";
  EXPECT_EQ(listed, Table_Values());
}

}  // namespace
