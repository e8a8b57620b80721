// Cost of the save at close on a large Settings.ini: the 112 writes of the window's settings
// (71 check boxes, 39 edits, 2 combo boxes) into a file that already holds them after a long
// hand-written section, and of the load at start. The figure per iteration is one whole save: Held as the
// save at close makes it (the writes held and the file replaced once), Each_Write with every write replacing
// the file on its own.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/forms/ini_file.h"

namespace {

struct Key {
  const char* Section;
  std::string Name;
};

std::vector<Key> Saved_Keys() {
  std::vector<Key> keys;
  for (int i = 0; i < 71; ++i) keys.push_back({"Settings_CheckBox", "CheckBox_" + std::to_string(i)});
  for (int i = 0; i < 39; ++i) keys.push_back({"Settings_Edit", "Edit_" + std::to_string(i)});
  for (int i = 0; i < 2; ++i) keys.push_back({"Settings_ComboBox", "ComboBox_" + std::to_string(i)});
  return keys;
}

// A Settings.ini in a fresh folder with `megabytes` of notes before the settings.
std::string Write_Notes(const std::filesystem::path& folder, size_t megabytes) {
  const size_t filler_bytes = megabytes << 20;
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "Settings.ini").string();
  {
    std::ofstream out(path, std::ios::binary);
    out << "[Notes]\n";
    for (size_t written = 0, i = 0; written < filler_bytes; ++i) {
      const std::string line =
          "Note" + std::to_string(i) + "=a hand-written line of the technician's notes\n";
      out << line;
      written += line.size();
    }
  }
  return path;
}

std::filesystem::path Bench_Folder() {
  return std::filesystem::temp_directory_path() / ("kivmar_bench_" + std::to_string(::getpid()));
}

void Save_At_Close(benchmark::State& state) {
  const std::filesystem::path folder = Bench_Folder();
  const std::string path = Write_Notes(folder, static_cast<size_t>(state.range(0)));
  const std::vector<Key> keys = Saved_Keys();
  TIniFile ini(path);
  for (const Key& key : keys) ini.WriteString(key.Section, key.Name, "0");
  int round = 0;
  for (auto _ : state) {
    const std::string value = std::to_string(++round % 2);
    if (state.range(1) != 0) ini.BeginUpdate();
    for (const Key& key : keys) ini.WriteString(key.Section, key.Name, value);
    if (state.range(1) != 0) ini.UpdateFile();
  }
  state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);
  std::filesystem::remove_all(folder);
}
// Arguments: megabytes of notes, writes held (1) or each on its own (0).
BENCHMARK(Save_At_Close)
    ->ArgNames({"MB", "held"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({20, 1})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The load at start: one read of each of the 112 keys (111 in the window, the board number not read).
void Load_At_Start(benchmark::State& state) {
  const std::filesystem::path folder = Bench_Folder();
  const std::string path = Write_Notes(folder, static_cast<size_t>(state.range(0)));
  const std::vector<Key> keys = Saved_Keys();
  {
    TIniFile ini(path);
    ini.BeginUpdate();
    for (const Key& key : keys) ini.WriteString(key.Section, key.Name, "1");
    ini.UpdateFile();
  }
  for (auto _ : state) {
    TIniFile ini(path);
    int sum = 0;
    for (const Key& key : keys) sum += ini.ReadInteger(key.Section, key.Name, 0);
    benchmark::DoNotOptimize(sum);
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(Load_At_Start)
    ->ArgName("MB")
    ->Arg(0)
    ->Arg(1)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
