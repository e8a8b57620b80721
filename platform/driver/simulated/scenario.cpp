/*
 * Turns the text of an INI-style simulation file into a SimScenario, refusing the whole file at
 * its first fault. LoadSimScenarioFile reads the file and hands its text to ParseSimScenario,
 * which walks it line by line and passes each value to DriverKey or DeviceKey. Those return a
 * refusal text, empty when the value was taken, and FileError wraps it with file name and line.
 * Section numbering and keys that depend on each other are checked after the last line; only then
 * is the caller's scenario assigned.
 */
#include "platform/driver/simulated/scenario.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>

namespace {

constexpr size_t kTextRoom = 79;

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The result is a view into the caller's text, not a copy. '\r' counts as a blank so that lines
// ending in CRLF parse like the others.
std::string_view Trim(std::string_view s) {
  const char* blanks = " \t\r\n";
  size_t first = s.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  size_t last = s.find_last_not_of(blanks);
  return s.substr(first, last - first + 1);
}

// Cuts text to at most `room` bytes without splitting a UTF-8 character.
std::string Cut(std::string_view text, size_t room) {
  if (text.size() <= room) return std::string(text);
  // text[n] exists because the text is longer than room. If it is a continuation byte, the cut
  // would fall inside a character, so n steps back to that character's first byte: "aé" cut to 2
  // bytes gives "a".
  size_t n = room;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return std::string(text.substr(0, n));
}

// "Simulation file NAME, line N: REASON", shortening the name so the whole fits the driver's
// 80-byte text buffer; the line and the reason are what a technician needs most.
std::string FileError(std::string_view source, int line, std::string_view reason) {
  std::string head = "Simulation file ";
  std::string tail = line > 0 ? ", line " + std::to_string(line) + ": " : std::string(": ");
  std::string why = Cut(reason, 40);
  size_t fixed = head.size() + tail.size() + why.size();
  size_t room = fixed < kTextRoom ? kTextRoom - fixed : 0;
  std::string name;
  if (source.size() <= room) {
    name = std::string(source);
  } else if (room > 3) {
    name = Cut(source, room - 3) + "...";
  }
  return Cut(head + name + tail + why, kTextRoom);
}

// The whole text must be a number that fits T: "12x" fails, and so does 40000 for an int16_t,
// since from_chars reports overflow instead of wrapping. A failed call may still have written
// value ("12x" stores 12), so callers pass a local.
template <class T>
bool ParseInteger(std::string_view text, T& value) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

bool ParseDouble(std::string_view text, double& value) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// Why a value was refused, or empty when it was taken.
using Refusal = std::string;

Refusal ParseVolts(std::string_view text, std::array<double, SIM_CHANNEL_COUNT>& volts) {
  std::array<double, SIM_CHANNEL_COUNT> read{};
  size_t count = 0;
  while (true) {
    size_t comma = text.find(',');
    std::string_view item = Trim(text.substr(0, comma));
    // Tested before the parse writes read[count], so a 33rd item is refused instead of landing
    // past the array. A comma after the 32nd value already opens such an item.
    if (count == read.size()) return "Volts needs 32 values";
    if (!ParseDouble(item, read[count])) return "Volts: not a number";
    ++count;
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  if (count != read.size()) return "Volts needs 32 values";
  volts = read;
  return {};
}

template <class T>
Refusal IntegerKey(std::string_view key, std::string_view value, T& field) {
  T v{};
  if (!ParseInteger(value, v)) return std::string(key) + ": not a valid number";
  field = v;
  return {};
}

// Keys arrive in lower case. A key added here or in DeviceKey also belongs in KnownKey, or the
// same key with an empty value would be refused as unknown.
Refusal DriverKey(const std::string& key, std::string_view value, SimScenario& s) {
  if (key == "liststatus") return IntegerKey("ListStatus", value, s.ListStatus);
  if (key == "countstatus") return IntegerKey("CountStatus", value, s.CountStatus);
  if (key == "count") {
    int16_t count = 0;
    if (Refusal r = IntegerKey("Count", value, count); !r.empty()) return r;
    s.Count = count;
    return {};
  }
  return "unknown key " + key;
}

// "<Op>FailsFromCall": the call from which that operation fails with its "<Op>Status".
struct FromCallKey {
  const char* Lower;
  const char* Name;
  const char* StatusName;
  int64_t SimDevice::*Field;
  int32_t SimDevice::*Status;
};
// DeviceKey, KnownKey and the final check in ParseSimScenario all go through this table, so a new
// row is enough for a from-call key; its status key still needs its own entry in DeviceKey and
// KnownKey.
constexpr FromCallKey kFromCallKeys[] = {
    {"openfailsfromcall", "OpenFailsFromCall", "OpenStatus", &SimDevice::OpenFailsFromCall,
     &SimDevice::OpenStatus},
    {"featuresfailsfromcall", "FeaturesFailsFromCall", "FeaturesStatus", &SimDevice::FeaturesFailsFromCall,
     &SimDevice::FeaturesStatus},
    {"configfailsfromcall", "ConfigFailsFromCall", "ConfigStatus", &SimDevice::ConfigFailsFromCall,
     &SimDevice::ConfigStatus},
    {"voltagefailsfromcall", "VoltageFailsFromCall", "VoltageStatus", &SimDevice::VoltageFailsFromCall,
     &SimDevice::VoltageStatus},
    {"binaryfailsfromcall", "BinaryFailsFromCall", "BinaryStatus", &SimDevice::BinaryFailsFromCall,
     &SimDevice::BinaryStatus},
    {"closefailsfromcall", "CloseFailsFromCall", "CloseStatus", &SimDevice::CloseFailsFromCall,
     &SimDevice::CloseStatus},
};

Refusal DeviceKey(const std::string& key, std::string_view value, SimDevice& d, bool& name_given) {
  if (key == "number") {
    int32_t number = 0;
    if (!ParseInteger(value, number) || number < 0) return "Number: not a valid number";
    d.Number = static_cast<uint32_t>(number);
    return {};
  }
  if (key == "name") {
    if (value.size() > SIM_NAME_MAX) return "Name longer than 49 bytes";
    d.Name = std::string(value);
    name_given = true;
    return {};
  }
  if (key == "openstatus") return IntegerKey("OpenStatus", value, d.OpenStatus);
  if (key == "featuresstatus") return IntegerKey("FeaturesStatus", value, d.FeaturesStatus);
  if (key == "configstatus") return IntegerKey("ConfigStatus", value, d.ConfigStatus);
  if (key == "voltagestatus") return IntegerKey("VoltageStatus", value, d.VoltageStatus);
  if (key == "binarystatus") return IntegerKey("BinaryStatus", value, d.BinaryStatus);
  if (key == "closestatus") return IntegerKey("CloseStatus", value, d.CloseStatus);
  for (const FromCallKey& k : kFromCallKeys) {
    if (key != k.Lower) continue;
    int64_t call = 0;
    if (!ParseInteger(value, call) || call < 1) return std::string(k.Name) + ": not a valid number";
    d.*k.Field = call;
    return {};
  }
  if (key == "volts") return ParseVolts(value, d.Volts);
  if (key == "noise") {
    double noise = 0.0;
    if (!ParseDouble(value, noise) || noise < 0.0) return "Noise: not a valid number";
    d.Noise = noise;
    return {};
  }
  if (key == "seed") return IntegerKey("Seed", value, d.Seed);
  if (key == "scanmicroseconds") {
    int64_t us = 0;
    if (!ParseInteger(value, us) || us < 0) return "ScanMicroseconds: not a valid number";
    // The text spells the limit out, so constant and message must change together.
    if (us > SIM_SCAN_MICROSECONDS_MAX) return "ScanMicroseconds above 60000000";
    d.ScanMicroseconds = us;
    return {};
  }
  return "unknown key " + key;
}

// The index of a "DeviceN" section name (already lower case), or -1.
long DeviceSectionIndex(const std::string& name) {
  constexpr std::string_view prefix = "device";
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return -1;
  std::string_view digits = std::string_view(name).substr(prefix.size());
  // Without this, "Device01" and "Device1" would be two spellings of one index.
  if (digits.size() > 1 && digits.front() == '0') return -1;
  long index = -1;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  // from_chars also takes a minus sign, so "device-5" yields -5; the caller therefore tests for
  // index >= 0 and not for -1.
  if (ec != std::errc() || end != digits.data() + digits.size() || index > 254) return -1;
  return index;
}

// Asked only about keys with an empty value, which never reach DriverKey or DeviceKey: a
// misspelled "Nosie =" is still refused although it would set nothing.
bool KnownKey(bool driver_section, const std::string& key) {
  static const char* const driver_keys[] = {"liststatus", "countstatus", "count"};
  static const char* const device_keys[] = {
      "number",       "name",        "openstatus", "featuresstatus", "configstatus", "voltagestatus",
      "binarystatus", "closestatus", "volts",      "noise",          "seed",         "scanmicroseconds"};
  if (driver_section)
    return std::find(std::begin(driver_keys), std::end(driver_keys), key) != std::end(driver_keys);
  for (const FromCallKey& k : kFromCallKeys)
    if (key == k.Lower) return true;
  return std::find(std::begin(device_keys), std::end(device_keys), key) != std::end(device_keys);
}

struct DeviceSection {
  SimDevice Device;
  bool NameGiven = false;
  bool NumberGiven = false;
  // Line of the section's header, reported for faults found after the last line is read.
  int Line = 0;
};

}  // namespace

SimDevice DefaultSimDevice(uint32_t index) {
  SimDevice d;
  d.Number = index;
  d.Name = "PCI-1713 BoardID=" + std::to_string(index);
  // Gives each channel a voltage of its own, from 0.15 V on channel 0 to 4.8 V on channel 31.
  for (int ch = 0; ch < SIM_CHANNEL_COUNT; ++ch) d.Volts[ch] = 0.15 * (ch + 1);
  return d;
}

SimScenario DefaultSimScenario() {
  SimScenario s;
  s.Devices.push_back(DefaultSimDevice(0));
  return s;
}

bool ParseSimScenario(std::string_view text, std::string_view source_name, SimScenario& scenario,
                      std::string& error) {
  SimScenario result;
  // Ordered by index, so the sections may stand in any order in the file. A std::map never moves
  // its elements, so current stays valid while later sections are added.
  std::map<long, DeviceSection> devices;
  enum class Where { Nowhere, Driver, Device } where = Where::Nowhere;
  bool driver_seen = false;
  DeviceSection* current = nullptr;
  std::map<std::string, int> keys_in_section;

  // Trim does not take the byte order mark for a blank; left in place, it would hide the '[' of a
  // header on the first line.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  int line_number = 0;
  // Takes line_number as it is at the moment of the call, so the checks after the loop set it to
  // the section's line first.
  auto fail = [&](std::string_view reason) {
    error = FileError(source_name, line_number, reason);
    return false;
  };

  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = std::min(text.find('\n', pos), text.size());
    std::string_view raw = text.substr(pos, eol - pos);
    pos = eol + 1;
    ++line_number;

    // Everything after ';' is a comment, the file's own notes included.
    std::string_view line = Trim(raw.substr(0, raw.find(';')));
    if (line.empty()) continue;

    if (line.front() == '[') {
      // A lone "[" fails here too, so size() - 2 below cannot go under zero.
      if (line.back() != ']') return fail("section name without ']'");
      std::string name = Lower(Trim(line.substr(1, line.size() - 2)));
      keys_in_section.clear();
      if (name == "driver") {
        if (driver_seen) return fail("second [Driver] section");
        driver_seen = true;
        where = Where::Driver;
        current = nullptr;
      } else if (long index = DeviceSectionIndex(name); index >= 0) {
        if (devices.count(index)) return fail("second section of this device");
        current = &devices[index];
        current->Line = line_number;
        current->Device = DefaultSimDevice(static_cast<uint32_t>(index));
        where = Where::Device;
      } else {
        return fail("unknown section");
      }
    } else {
      size_t eq = line.find('=');
      if (eq == std::string_view::npos) return fail("line without '='");
      std::string key = Lower(Trim(line.substr(0, eq)));
      std::string_view value = Trim(line.substr(eq + 1));
      if (key.empty()) return fail("line without a key");
      if (where == Where::Nowhere) return fail("key outside any section");
      // operator[] starts a new key at 0. A key with an empty value counts as well, so "Seed ="
      // followed by "Seed = 5" is refused.
      if (keys_in_section[key]++ > 0) return fail("key given twice: " + key);
      // An empty value keeps the default.
      if (!value.empty()) {
        Refusal refusal;
        if (where == Where::Driver) {
          refusal = DriverKey(key, value, result);
        } else {
          refusal = DeviceKey(key, value, current->Device, current->NameGiven);
          if (key == "number") current->NumberGiven = true;
        }
        if (!refusal.empty()) return fail(refusal);
      } else if (!KnownKey(where == Where::Driver, key)) {
        return fail("unknown key " + key);
      }
    }
  }

  // Devices come in list order by their section index, which must run 0, 1, 2, ... .
  long expected = 0;
  for (auto& [index, section] : devices) {
    // With sections 0 and 2 but no 1, this fails at index 2 and reports the line of [Device2].
    if (index != expected) {
      line_number = section.Line;
      return fail("Device sections not numbered 0, 1, 2...");
    }
    ++expected;
    // A failing call needs the status it fails with.
    for (const FromCallKey& k : kFromCallKeys) {
      // A from-call of 1 passes with a zero status, while OpenFailsFromCall = 3 with OpenStatus 0
      // is refused. The test waits until here because the two keys may come in either order.
      if (section.Device.*k.Field != 1 && section.Device.*k.Status == 0) {
        line_number = section.Line;
        return fail(std::string(k.Name) + " needs " + k.StatusName);
      }
    }
    if (section.NumberGiven && !section.NameGiven) {
      // Otherwise [Device0] with Number = 3 and no Name would keep the default name ending in
      // BoardID=0.
      section.Device.Name = "PCI-1713 BoardID=" + std::to_string(section.Device.Number);
    }
    result.Devices.push_back(section.Device);
  }
  scenario = std::move(result);
  error.clear();
  return true;
}

bool LoadSimScenarioFile(const std::string& path, SimScenario& scenario, std::string& error) {
  size_t slash = path.find_last_of('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::error_code ec;
  std::ifstream in;
  // The error_code form keeps a failed lookup from throwing. A directory or a missing file leaves
  // the stream closed, which the test below reports; an empty file opens and reaches the parser as
  // empty text.
  if (std::filesystem::is_regular_file(path, ec)) in.open(path, std::ios::binary);
  std::string text;
  if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in.is_open() || in.bad()) {
    error = FileError(base, 0, "cannot be read");
    return false;
  }
  return ParseSimScenario(text, base, scenario, error);
}
