// Figures read back as typed: a single-precision value is written as its shortest text in the
// CSVs and the JSON, and every reader (a float's, a double's, the archive's reprint) gets the
// same float back, bit for bit.
#include "records/record_numbers.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <bit>
#include <charconv>
#include <map>
#include <string>

#include "records/archive_record.h"
#include "records/run_json.h"
#include "records/run_summary.h"

namespace {

struct TypedCase {
  const char* Name;
  float Value;
  const char* Csv;   // as the CSVs print it
  const char* Json;  // as the JSON prints it: a whole number keeps JSON's ".0"
};

const TypedCase TYPED_CASES[] = {
    {"tolerance of inputs", 0.17f, "0.17", "0.17"},
    {"expected of channel 0", 0.15f, "0.15", "0.15"},
    {"tolerance of offsets", 0.00114f, "0.00114", "0.00114"},
    {"a tenth of a microvolt", 1e-7f, "1e-07", "1e-07"},
    {"a full-scale code", 4095.0f, "4095", "4095.0"},
    {"a negative range's end", -0.625f, "-0.625", "-0.625"},
    {"the default rate", 100000.0f, "100000", "100000.0"},
};

uint32_t uBits(float value) {
  return std::bit_cast<uint32_t>(value);
}

float fAs_Float(const std::string& text) {
  float value = 0;
  const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_TRUE(read.ec == std::errc() && read.ptr == text.data() + text.size()) << text;
  return value;
}

float fAs_Double_Narrowed(const std::string& text) {
  double value = 0;
  const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_TRUE(read.ec == std::errc() && read.ptr == text.data() + text.size()) << text;
  return static_cast<float>(value);
}

// A result whose tolerance of inputs and channel 0's figures are the value.
RunResult Result_Holding(float value) {
  RunResult result;
  result.Tolerances = {value, value, value, value};
  ChannelResult channel;
  channel.Measured = true;
  channel.Judged = true;
  channel.Expected = channel.Average = channel.Minimum = channel.Maximum = value;
  channel.SpreadMax = channel.SpreadAverage = channel.SpreadMin = channel.Scale = value;
  channel.LastInput = channel.LastCode = value;
  channel.Range = "0-10В";
  result.Channels.push_back(channel);
  return result;
}

// The field of the header's label in a one-line table (the summary's channel 0, the facts).
std::string sField(const std::string& csv, size_t row, const std::string& label) {
  std::vector<std::vector<std::string>> records;
  std::string line;
  for (size_t from = 0; from < csv.size();) {
    const size_t end = csv.find('\n', from);
    line = csv.substr(from, end - from);
    std::vector<std::string> fields;
    for (size_t at = 0;;) {
      const size_t comma = line.find(',', at);
      fields.push_back(line.substr(at, comma - at));
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
    records.push_back(fields);
    from = end == std::string::npos ? csv.size() : end + 1;
  }
  for (size_t i = 0; i < records.at(0).size(); ++i)
    if (records[0][i] == label || records[0][i] == "\xEF\xBB\xBF" + label) return records.at(row).at(i);
  ADD_FAILURE() << "no column " << label;
  return "";
}

TEST(RecordNumbers, AFloatIsWrittenAsTypedAndReadsBackBitForBit) {
  for (const TypedCase& c : TYPED_CASES) {
    const std::string text = sRecord_Float(c.Value);
    EXPECT_EQ(text, c.Csv) << c.Name;
    EXPECT_EQ(uBits(fAs_Float(text)), uBits(c.Value)) << c.Name;
    EXPECT_EQ(uBits(fAs_Double_Narrowed(text)), uBits(c.Value)) << c.Name;
    EXPECT_EQ(uBits(static_cast<float>(dRecord_Float(c.Value))), uBits(c.Value)) << c.Name;
  }
}

// The one positive float whose shortest text a double reads as its neighbour's: a reader that
// parses a double and narrows it still gets the float, so its text is the widened value.
TEST(RecordNumbers, AShortestTextThatADoubleMisreadsIsWrittenWide) {
  const float value = fAs_Float("7.038531e-26");
  const std::string text = sRecord_Float(value);
  EXPECT_EQ(uBits(fAs_Double_Narrowed(text)), uBits(value)) << text;
  EXPECT_EQ(uBits(fAs_Float(text)), uBits(value)) << text;
  EXPECT_EQ(uBits(static_cast<float>(dRecord_Float(value))), uBits(value));
}

TEST(RecordNumbers, TheCsvsPrintFiguresAsTyped) {
  for (const TypedCase& c : TYPED_CASES) {
    const RunResult result = Result_Holding(c.Value);
    const std::string summary = sRun_Summary_Csv(result);
    for (const char* label : {"Uрасч.", "Uсчит.ср.", "Uразбр. макс.", "Uразбр.ср.", "Kмасшт.ср.расч."}) {
      EXPECT_EQ(sField(summary, 1, label), c.Csv) << c.Name << ": " << label;
      EXPECT_EQ(uBits(fAs_Double_Narrowed(sField(summary, 1, label))), uBits(c.Value))
          << c.Name << ": " << label;
    }
    const std::string facts = sRun_Facts_Csv(result);
    for (const char* label : {"Допуск Uсмещ.расч. (В)", "Допуск Uразбр.ср. (В)", "Допуск Uразбр. макс. (В)",
                              "Допуск перепада Uсчит. (В)"})
      EXPECT_EQ(sField(facts, 1, label), c.Csv) << c.Name << ": " << label;
  }
}

// `jq '.tolerances.inputs == 0.17'` is true for a tolerance typed as 0.17: the text is the typed
// one, the double it parses to is the double of the typed text, and the archive's reprint reads
// the very float back.
TEST(RecordNumbers, TheJsonPrintsFiguresAsTypedAndTheReprintReadsThemBack) {
  for (const TypedCase& c : TYPED_CASES) {
    const RunResult result = Result_Holding(c.Value);
    const std::string text = sRun_Json(result);
    EXPECT_NE(text.find(std::string("\"inputs\": ") + c.Json + "\n"), std::string::npos) << c.Name << "\n"
                                                                                         << text;
    EXPECT_NE(text.find(std::string("\"expected\": ") + c.Json + ","), std::string::npos) << c.Name;
    EXPECT_NE(text.find(std::string("\"last_code\": ") + c.Json + ","), std::string::npos) << c.Name;
    const nlohmann::json document = nlohmann::json::parse(text);
    EXPECT_EQ(document["tolerances"]["inputs"].get<double>(), std::stod(c.Csv)) << c.Name;
    EXPECT_EQ(uBits(document["channels"][0]["average"].get<float>()), uBits(c.Value)) << c.Name;

    RunResult reprint;
    std::string error;
    ASSERT_TRUE(bRun_Result_From_Json(text, reprint, error)) << error;
    ASSERT_EQ(reprint.Channels.size(), 1u);
    const ChannelResult& channel = reprint.Channels[0];
    for (float figure :
         {reprint.Tolerances.OffsetAccounts, reprint.Tolerances.DeltaAverages, reprint.Tolerances.Deltas,
          reprint.Tolerances.Inputs, channel.Expected, channel.Average, channel.Minimum, channel.Maximum,
          channel.SpreadMax, channel.SpreadAverage, channel.SpreadMin, channel.Scale, channel.LastInput,
          channel.LastCode})
      EXPECT_EQ(uBits(figure), uBits(c.Value)) << c.Name;
    EXPECT_EQ(sRun_Json(reprint), text) << "a reprint's JSON is the run's own: " << c.Name;
  }
}

}  // namespace
