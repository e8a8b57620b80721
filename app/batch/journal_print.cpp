#include "app/batch/journal_print.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>

#include "app/archive_station.h"
#include "app/batch/batch_checks.h"
#include "app/journal_source.h"
#include "platform/os/console.h"
#include "records/record_text.h"
#include "records/run_csv.h"
#include "records/run_result.h"
#include "records/utf8_text.h"

namespace {

// --simulated: a simulated run's verdict is ИМИТАЦИЯ whatever its figures say, so each row adds
// what they judged and what failed.
const char kSimulatedColumns[] = ",Итог по показаниям,Каналы вне допуска,Нарушенные допуски";

std::string sSimulated_Columns(const ArchiveEntry& e) {
  std::vector<std::string> channels;
  for (int channel : e.FailedChannels) channels.push_back(std::to_string(channel));
  return "," + sCsv_Field(e.Judgement) + "," + sCsv_Field(sJoined(channels, " ")) + "," +
         sCsv_Field(sJoined(e.FailedTolerances, "; "));
}

// A control character typed into a serial would act on the terminal (a colour, a cleared screen,
// a line that hides the one before): it is printed as an escape. In a CSV row: C0 as "\n", "\r",
// "\t" or "\xHH", DEL and a byte that is no UTF-8 character as "\xHH", a C1 control as "\u00HH",
// and the backslash doubled so that every escape reads back as one. In the JSON, whose own
// escapes cover C0 and the backslash, DEL and C1 as "\u00HH" inside its strings.
std::string sTerminal_Text(const std::string& text, bool json) {
  static const char HEX[] = "0123456789abcdef";
  const auto hex = [&](const char* prefix, unsigned char c) {
    return std::string(prefix) + HEX[c >> 4] + HEX[c & 0xF];
  };
  std::string shown;
  shown.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t code = 0;
    const size_t n = Utf8_Character(text, i, code);
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (n == 2 && code >= 0x80 && code <= 0x9F) {
      shown += hex("\\u00", static_cast<unsigned char>(code));
    } else if (n == 1 && c == 0x7F) {
      shown += hex(json ? "\\u00" : "\\x", 0x7F);
    } else if (json || n > 1 || (n == 1 && c >= 0x20 && c != '\\')) {
      shown.append(text, i, n == 0 ? 1 : n);
    } else if (n == 0) {
      shown += hex("\\x", c);
    } else if (c == '\\') {
      shown += "\\\\";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c == '\t') {
      shown += "\\t";
    } else {
      shown += hex("\\x", c);
    }
    i += n == 0 ? 1 : n;
  }
  return shown;
}

using json = nlohmann::ordered_json;

// The "identity" object of an archived result, read up to its end and no further: the rest of
// the document (the 32 channels' figures) is never parsed, so a long journal lists quickly.
// Null when the document holds none. Its values are plain ones; anything nested is left out.
class TIdentity_Reader : public nlohmann::json_sax<json> {
 public:
  json Identity = nullptr;

  bool null() override { return Value(nullptr); }
  bool boolean(bool value) override { return Value(value); }
  bool number_integer(number_integer_t value) override { return Value(value); }
  bool number_unsigned(number_unsigned_t value) override { return Value(value); }
  bool number_float(number_float_t value, const string_t&) override { return Value(value); }
  bool string(string_t& value) override { return Value(value); }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override {
    if (++depth_ == 2 && wanted_ && !inside_) {
      inside_ = true;
      Identity = json::object();
    }
    return true;
  }
  bool key(string_t& key) override {
    if (depth_ == 1) wanted_ = key == "identity";
    if (inside_ && depth_ == 2) field_ = key;
    return true;
  }
  bool end_object() override { return --depth_ != 1 || !inside_; }  // the identity read: stop
  bool start_array(std::size_t) override { return ++depth_, true; }
  bool end_array() override { return --depth_, true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    Identity = nullptr;
    return false;
  }

 private:
  bool Value(json value) {
    if (inside_ && depth_ == 2) Identity[field_] = std::move(value);
    return true;
  }
  int depth_ = 0;
  bool wanted_ = false, inside_ = false;
  std::string field_;
};

// The identity the archive keeps beside the entry, read by the same reader as the document's own
// (as the "identity" of an object holding it), so that both give the same values; false when the
// archive keeps none that reads as an object, and the document must tell.
bool bKept_Identity(const ArchiveEntry& e, json& identity) {
  if (e.Identity == "null") {
    identity = nullptr;
    return true;
  }
  if (e.Identity.empty()) return false;
  TIdentity_Reader reader;
  json::sax_parse("{\"identity\":" + e.Identity + "}", &reader);
  if (!reader.Identity.is_object()) return false;
  identity = std::move(reader.Identity);
  return true;
}

json Document_Identity(const std::string& document) {
  TIdentity_Reader reader;
  json::sax_parse(document, &reader);
  return std::move(reader.Identity);
}

// An entry as the journal's JSON: its columns, and from its archived result the run's identity
// (as the run wrote it; null when the document holds none) and whether the run was simulated.
json Entry_Json(const ArchiveEntry& e, const json& identity) {
  const bool simulated =
      identity.is_object() && identity.contains("simulated") && identity["simulated"].is_boolean()
          ? identity["simulated"].get<bool>()
          : e.Verdict == VERDICT_SIMULATED;
  return {{"id", e.Id},
          {"time", e.Time},
          {"serial", e.Serial},
          {"operator", e.Operator},
          {"station", e.Station},
          {"board", e.Board},
          {"verdict", e.Verdict},
          {"judgement", e.Judgement},
          {"simulated", simulated},
          {"reasons", e.Reasons},
          {"run_key", e.RunKey},
          {"refers_to", e.RefersTo},
          {"identity", identity},
          {"failed_channels", e.FailedChannels},
          {"failed_tolerances", e.FailedTolerances},
          {"files", e.Files}};
}

ArchiveFilter Filter_Of(const CommandLine& line) {
  ArchiveFilter filter;
  filter.SerialPart = line.Serial;
  filter.Operator = line.Operator;
  filter.Station = line.Station;
  filter.Verdict = line.Simulated ? std::string(VERDICT_SIMULATED) : line.Verdict;
  filter.Since = line.Since;
  filter.Until = line.Until;
  return filter;
}

// One entry as an element of the listed array, indented as a pretty print of the whole array
// indents it, so that the array written entry by entry reads as the one printed whole. A line
// break is only ever the pretty print's own: a string's own is escaped.
std::string sArray_Element(const json& entry) {
  const std::string text = entry.dump(2, ' ', false, json::error_handler_t::replace);
  std::string element = "  ";
  element.reserve(text.size() + text.size() / 4);
  for (char c : text) {
    element += c;
    if (c == '\n') element += "  ";
  }
  return sTerminal_Text(element, true);
}

std::string sArchive_Unread(const std::string& error) {
  return "Kivmar_ADC: архив проверок не прочитан: " + error + "\n";
}

int iOutput_Refused(std::ostream& err) {
  err << "Kivmar_ADC: журнал не выведен целиком: стандартный вывод не принимает текст\n";
  return JOURNAL_OUTPUT;
}

}  // namespace

int iJournal_Entries_Print(Archive& archive, const CommandLine& line, std::ostream& out, std::ostream& err,
                           int page_size) {
  const ArchiveFilter filter = Filter_Of(line);
  int64_t left = line.Limit.empty() ? INT64_MAX : std::stoll(line.Limit);
  std::string text;  // the page's rows: written at once, so a page is out before the next is asked
  if (line.Json) {
    text = "[";
  } else {
    text = sJournal_Csv_Header().substr(3);  // the terminal needs no byte-order mark
    if (line.Simulated) text.insert(text.size() - 1, kSimulatedColumns);
  }
  // What was read is written before the reason: every entry whole, and a JSON array left open, so
  // a reader that looks only at the text still finds that it was cut.
  const auto cut = [&](const std::string& error) {
    out << text;
    out.flush();
    err << sArchive_Unread(error);
    return JOURNAL_ARCHIVE;
  };
  std::string error;
  bool listed = false;
  ArchiveKey key;  // the empty key: from the newest entry
  while (left > 0) {
    const int asked = static_cast<int>(std::min<int64_t>(page_size, left));
    const std::vector<ArchiveEntry> page = archive.PageAt(filter, key, ArchiveSide::Older, asked, error);
    if (!error.empty()) return cut(error);
    for (const ArchiveEntry& e : page) {
      if (line.Json) {
        json identity;
        if (!bKept_Identity(e, identity)) {
          ArchiveEntry whole;
          if (!archive.Get(e.Id, whole, error)) return cut(error);
          identity = Document_Identity(whole.Document);
        }
        text += listed ? ",\n" : "\n";
        text += sArray_Element(Entry_Json(e, identity));
      } else {
        std::string row = sJournal_Csv_Row(e);
        if (line.Simulated) row.insert(row.size() - 1, sSimulated_Columns(e));
        text += sTerminal_Text(row.substr(0, row.size() - 1), false);
        text += "\n";
      }
      listed = true;
    }
    // A reader that has gone (a closed pipe, a full disk) is heard of here, before the archive is
    // asked for more.
    if (!(out << text).flush()) return iOutput_Refused(err);
    text.clear();
    left -= static_cast<int64_t>(page.size());
    if (static_cast<int>(page.size()) < asked) break;
    key = {page.back().Time, page.back().Id};
  }
  if (line.Json) out << (listed ? "\n]\n" : "]\n");
  return out.flush() ? JOURNAL_PRINTED : iOutput_Refused(err);
}

namespace {

// The entry's archived result as it was stored: the run's kivmar-run/1 document.
int iEntry_Print(Archive& archive, const std::string& id, std::ostream& out, std::ostream& err) {
  ArchiveEntry entry;
  std::string error;
  switch (archive.Find(std::stoll(id), entry, error)) {
    case ArchiveLookup::Found:
      break;
    case ArchiveLookup::Absent:
      err << "Kivmar_ADC: " << error << "\n";
      return JOURNAL_NO_ENTRY;
    case ArchiveLookup::Failed:
      err << sArchive_Unread(error);
      return JOURNAL_ARCHIVE;
  }
  out << sTerminal_Text(entry.Document, true);
  if (!entry.Document.ends_with('\n')) out << "\n";
  return JOURNAL_PRINTED;
}

}  // namespace

int iJournal_Print(const CommandLine& line, std::ostream& out, std::ostream& err) {
  if (!bArchive_Url_Checked(err)) return JOURNAL_USAGE;
  vBroken_Pipe_Ignore();  // a reader that has gone is a status of the journal's own, not a signal
  // Only an archive some run has made: a mistyped path is said to be one, never made empty.
  std::string error;
  std::unique_ptr<Archive> archive = OpenExistingArchive(sArchive_Url(), sArchive_Spool_Path(), error);
  if (!archive) {
    err << "Kivmar_ADC: архив проверок не открыт: " << error << "\n";
    return JOURNAL_ARCHIVE;
  }
  const int status = line.Entry.empty() ? iJournal_Entries_Print(*archive, line, out, err)
                                        : iEntry_Print(*archive, line.Entry, out, err);
  if (status != JOURNAL_PRINTED) return status;
  return out.flush() ? JOURNAL_PRINTED : iOutput_Refused(err);
}
