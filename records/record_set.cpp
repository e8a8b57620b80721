#include "records/record_set.h"

#include <sys/stat.h>

#include <array>
#include <memory>

#include "platform/os/file_replace.h"
#include "records/record_names.h"
#include "records/run_summary.h"
#include "records/sinks/record_sinks.h"

namespace {

// Copy numbers tried before the set gives up: far more runs than one second of a line makes.
constexpr int kCopies = 1000;

enum { DATA, SUMMARY, FACTS, REPORT, JSON, FILE_COUNT };
const char* const SINK_NAMES[FILE_COUNT] = {"data-csv", "summary-csv", "facts-csv", "report-pdf", "json"};

std::array<std::string, FILE_COUNT> Names(const RunResult& result, const std::string& folder, int copy) {
  const std::int64_t end = result.Identity.EndSeconds;
  const std::string data = sRecord_File_Path(folder, "run", result.Serial, end, ".csv", copy);
  return {data, sSummary_Path(data), sFacts_Path(data), sRecord_File_Path(folder, "report", result.Serial, end, ".pdf", copy),
          sRecord_File_Path(folder, "result", result.Serial, end, ".json", copy)};
}

bool bAny_Exists(const std::array<std::string, FILE_COUNT>& names) {
  for (const std::string& name : names) {
    struct stat st {};
    if (::lstat(name.c_str(), &st) == 0) return true;
  }
  return false;
}

std::unique_ptr<TFileReplace> pBegun(const std::string& path) {
  return std::make_unique<TFileReplace>(path, TLinkAtTarget::Replace, TModeOfFile::New, TExistingFile::Keep);
}

}  // namespace

std::vector<RecordSetRefusal> vRecord_Set_Write(RunResult& result, const std::string& folder) {
  // The files whose bytes do not hang on the names are written once, then only given names.
  std::array<std::unique_ptr<TFileReplace>, FILE_COUNT> files;
  std::array<std::string, FILE_COUNT> errors;
  const std::array<std::string, FILE_COUNT> first = Names(result, folder, 1);
  for (int i = DATA; i < JSON; ++i) {
    files[i] = pBegun(first[i]);
    Find_Record_Sink(SINK_NAMES[i])->Fill(result, *files[i]);
    if (files[i]->Failed()) {
      errors[i] = files[i]->Error();
      files[i].reset();
    }
  }
  std::array<std::string, FILE_COUNT> names = first;
  bool placed = false;
  for (int copy = 1; copy <= kCopies && !placed; ++copy) {
    names = Names(result, folder, copy);
    if (bAny_Exists(names)) continue;
    bool taken = false;
    for (int i = DATA; i < JSON && !taken; ++i) {
      if (!files[i]) continue;
      switch (files[i]->Place(names[i])) {
        case TFileReplace::TPlace::Placed:
          break;
        case TFileReplace::TPlace::Taken:
          taken = true;
          break;
        case TFileReplace::TPlace::Failed:
          errors[i] = files[i]->Error();
          files[i].reset();
          break;
      }
    }
    if (!taken) {
      // The JSON names the files of the set: written for these names, and last.
      result.Files.clear();
      for (int i = DATA; i < JSON; ++i)
        if (files[i]) result.Files.push_back(names[i]);
      result.Files.push_back(names[JSON]);
      files[JSON] = pBegun(names[JSON]);
      Find_Record_Sink(SINK_NAMES[JSON])->Fill(result, *files[JSON]);
      switch (files[JSON]->Place(names[JSON])) {
        case TFileReplace::TPlace::Placed:
          placed = true;
          break;
        case TFileReplace::TPlace::Taken:
          taken = true;
          break;
        case TFileReplace::TPlace::Failed:
          errors[JSON] = files[JSON]->Error();
          files[JSON].reset();
          result.Files.pop_back();
          placed = true;
          break;
      }
    }
    if (taken) {
      // Another run holds a name of this set since it was looked at: the whole set moves on.
      for (auto& file : files)
        if (file) file->Withdraw();
      files[JSON].reset();
    }
  }
  std::vector<RecordSetRefusal> refusals;
  if (!placed) {
    result.Files.clear();
    for (int i = DATA; i < FILE_COUNT; ++i)
      if (errors[i].empty()) errors[i] = "все имена этого прогона в папке заняты";
  }
  for (int i = DATA; i < FILE_COUNT; ++i) {
    if (placed && files[i]) files[i]->Keep();
    if (!errors[i].empty()) refusals.push_back({names[i], errors[i]});
  }
  return refusals;
}
