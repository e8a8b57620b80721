// The main window with its run records: runs made as the technician makes them, files read back.
#pragma once

#include <charconv>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "records/run_record.h"
#include "support/app_fixture.h"

class RecordsFixture : public AppFixture {
 protected:
  void SetUp() override {
    // RunRecord is shared between tests, so a result left by an earlier one is dropped before the
    // application is set up.
    RunRecord = RunRecordData{};
    AppFixture::SetUp();
  }

  void vOpen_On(const SimScenario& scenario) {
    InstallScenario(scenario);
    RunStage2();
    ASSERT_TRUE(Backend->Boxes.empty());
  }

  TMenuItem& Item(const std::string& name) {
    TMenuItem* item = Form->MainMenu_Main ? Form->MainMenu_Main->Find(name) : nullptr;
    if (!item) throw std::runtime_error("no menu item " + name);
    return *item;
  }

  // Starts a run in which `on_cycle` runs at each message processing, numbered from 1.
  void vRun_With(const std::function<void(int)>& on_cycle) {
    int cycles = 0;
    // The callback holds references to `cycles` and `on_cycle`, so it must be removed before this
    // method returns.
    Backend->OnProcessMessages = [&] { on_cycle(++cycles); };
    Form->Button_Settings_Start_Stop->Click();
    Backend->OnProcessMessages = nullptr;
  }

  // A run stopped by "СТОП" during its cycle `stop_at` (1-based).
  void vRun_Stopped_At(int stop_at) {
    vRun_With([&](int cycle) {
      if (cycle == stop_at) Form->Button_Settings_Start_Stop->Click();
    });
  }

  static std::string sFile_Text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  static std::vector<std::vector<std::string>> vCsv_Rows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
      std::vector<std::string> fields;
      std::string field;
      std::istringstream cells(line);
      while (std::getline(cells, field, ',')) fields.push_back(field);
      // getline reports no empty field after a final comma: "a," yields only "a", and this adds
      // the missing "".
      if (!line.empty() && line.back() == ',') fields.push_back("");
      rows.push_back(fields);
    }
    return rows;
  }

  // The records of a CSV text as a spreadsheet reads them: quoted fields unquoted ("" is one
  // quote), separators and line breaks inside quotes kept; a byte-order mark stays in the first.
  static std::vector<std::vector<std::string>> vCsv_Records(const std::string& text) {
    std::vector<std::vector<std::string>> records(1);
    std::string field;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (quoted) {
        if (c != '"')
          field += c;
        else if (i + 1 < text.size() && text[i + 1] == '"')
          field += text[++i];
        else
          quoted = false;
      } else if (c == '"') {
        quoted = true;
      } else if (c == ',') {
        records.back().push_back(field);
        field.clear();
      } else if (c == '\n') {
        records.back().push_back(field);
        field.clear();
        records.emplace_back();
      } else {
        field += c;
      }
    }
    if (records.back().empty() && field.empty())
      records.pop_back();
    else
      records.back().push_back(field);
    return records;
  }

  static float fParse(const std::string& text) {
    float value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
      throw std::runtime_error("not a number: " + text);
    return value;
  }
};
