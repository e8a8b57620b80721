// Each channel's kept statistics against the same figures worked out from the archived documents
// by a second reckoning (channel_figures_from_documents.py), over random archives on both back
// ends: retests, reprints, simulated runs, offset-zero runs and unjudged channels among them, some
// filed before the archive kept channel sums (built by the upgrade), some after.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

#include <nlohmann/json.hpp>

#include "line/line_figures.h"
#include "line_archive.h"
#include "platform/archive/entry_codec.h"
#include "platform/archive/migrations.h"
#include "records/archive_record.h"
#include "tests/support/pg_test_server.h"

namespace {

const char* const kStations[] = {"st-01", "st-02", "Участок 3"};
const char* const kDays[] = {"2026-11-29", "2026-11-30", "2026-12-01", "2026-12-02"};

// A random run's result as a station makes it: real or simulated, its channels' figures around a
// per-channel bias so that channels differ, a few far beyond the tolerance either way.
class RunMaker {
 public:
  explicit RunMaker(unsigned seed) : random_(seed) {}

  RunResult Next() {
    RunResult r;
    const std::string day = kDays[Pick(4)];
    char time[32];
    std::snprintf(time, sizeof time, "T%02d:%02d:%02d+03:00", Pick(24), Pick(60), Pick(60));
    r.Identity.End = day + time;
    r.Identity.Start = r.Identity.End;
    r.Identity.Station = kStations[Pick(3)];
    r.Identity.BoardName = "PCI-1713 BoardID=0";
    r.Identity.Simulated = Chance(0.15);
    r.Serial = "SN-" + std::to_string(Pick(12));  // few serials: boards tested again
    r.Operator = Chance(0.5) ? "Иванова" : "Petrov";
    r.RunKey = NewArchiveUid();
    r.Tolerances.DeltaAverages = Chance(0.5) ? 0.0138f : 0.01f;
    r.Tolerances.Deltas = Chance(0.5) ? 0.0217f : 0.03f;
    if (Chance(0.05)) r.Tolerances.Deltas = 0;  // judged against nothing: counts nowhere
    r.Tolerances.Inputs = 0.17f;
    r.Choices.OffsetZeroMode = Chance(0.1);
    const bool failed = Chance(0.3);
    r.Judgement = failed ? VERDICT_FAILED : VERDICT_PASSED;
    r.Verdict = r.Identity.Simulated ? VERDICT_SIMULATED : r.Judgement;
    for (int ch = 0; ch < 32; ++ch) {
      ChannelResult c;
      c.Channel = ch;
      c.Measured = !Chance(0.05);
      c.Judged = !Chance(0.15);
      c.Expected = static_cast<float>(-5.0 + 0.4 * ch);
      const double bias = 0.0004 * (ch % 7) - 0.001;
      const double wide = Chance(0.03) ? 0.06 : 0.004;
      c.Average = static_cast<float>(c.Expected + bias + Normal() * wide);
      c.SpreadMax = static_cast<float>(std::fabs(Normal()) * (Chance(0.03) ? 0.08 : 0.008));
      c.SpreadAverage = c.SpreadMax / 2;
      c.Broken[TOLERANCE_DELTAS] = failed && ch == 3;
      r.Channels.push_back(c);
    }
    return r;
  }
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  bool Chance(double p) { return std::bernoulli_distribution(p)(random_); }

 private:
  double Normal() { return std::normal_distribution<double>(0, 1)(random_); }
  std::mt19937 random_;
};

class LineChannelsTest : public LineArchiveTest {
 protected:
  // Files the results as a station does (through the archive, or into the tables of schema 3 as a
  // program before the kept sums did), and now and then the same run once more as its reprint
  // would be filed (the run's own key and document, another serial typed for it).
  void File(Archive* archive, ArchiveConnection* schema3, RunMaker& maker, int runs) {
    std::string error;
    for (int i = 0; i < runs; ++i) {
      RunResult result = maker.Next();
      for (int copy = 0; copy < (maker.Chance(0.15) ? 2 : 1); ++copy) {
        if (copy == 1) result.Serial += "-R";
        ArchiveEntry entry = Archive_Entry_Of(result);
        if (archive) {
          ASSERT_EQ(archive->Add(entry, error), ArchiveWrite::Stored) << error;
        } else {
          ASSERT_TRUE(StoredAtSchema3(*schema3, entry, error)) << error;
        }
        ASSERT_EQ(entry.RefersTo != 0, copy == 1);
      }
    }
  }

  nlohmann::json Reckoned(const LineSpan& span) {
    std::string command = "python3 " KIVMAR_LINE_TEST_DIR "/channel_figures_from_documents.py";
    command += Server() ? " --psql '" + PgTestServer::Shared().Tools() + "/psql' '" + url_ + "'"
                        : " --sqlite '" + url_ + "'";
    if (!span.Since.empty()) command += " --since " + span.Since;
    if (!span.Until.empty()) command += " --until " + span.Until;
    if (!span.Station.empty()) command += " --station '" + span.Station + "'";
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_TRUE(pipe) << command;
    if (!pipe) return {};
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << command;
    return nlohmann::json::parse(out, nullptr, false);
  }

  // The program's figures against the reckoned ones: counts and bins exactly, the rest to the
  // rounding of sums taken in another order.
  void ExpectSame(const std::vector<LineChannelFigures>& shown, const nlohmann::json& reckoned,
                  int64_t& counted) {
    ASSERT_TRUE(reckoned.is_object());
    ASSERT_EQ(shown.size(), 32u);
    auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b)); };
    for (int ch = 0; ch < 32; ++ch) {
      SCOPED_TRACE("channel " + std::to_string(ch));
      const LineChannelFigures& c = shown[ch];
      const nlohmann::json& r = reckoned["channels"][ch];
      EXPECT_EQ(c.Channel, ch);
      ASSERT_EQ(c.Count, r["count"].get<int64_t>());
      counted += c.Count;
      EXPECT_PRED2(near, c.ErrorMean, r["error_mean"].get<double>());
      EXPECT_PRED2(near, c.ErrorSigma, r["error_sigma"].get<double>());
      EXPECT_PRED2(near, c.SpreadMean, r["spread_mean"].get<double>());
      EXPECT_PRED2(near, c.SpreadSigma, r["spread_sigma"].get<double>());
      EXPECT_EQ(c.CpkKnown, !r["cpk"].is_null());
      if (c.CpkKnown) {
        EXPECT_NEAR(c.Cpk, r["cpk"].get<double>(), 1e-7);
      }
      EXPECT_EQ(c.SpreadCpuKnown, !r["spread_cpu"].is_null());
      if (c.SpreadCpuKnown) {
        EXPECT_NEAR(c.SpreadCpu, r["spread_cpu"].get<double>(), 1e-7);
      }
      for (const auto& [histogram, key] :
           {std::pair{&c.ErrorHistogram, "error_bins"}, std::pair{&c.SpreadHistogram, "spread_bins"}}) {
        SCOPED_TRACE(key);
        std::map<int, int64_t> bins;
        for (const auto& [bin, count] : r[key].items()) bins[std::stoi(bin)] = count.get<int64_t>();
        int64_t total = histogram->Below + histogram->Above;
        EXPECT_EQ(histogram->Below, bins.count(-21) ? bins[-21] : 0);
        EXPECT_EQ(histogram->Above, bins.count(20) ? bins[20] : 0);
        const int first = static_cast<int>(std::lround(histogram->First / histogram->Width));
        for (size_t i = 0; i < histogram->Counts.size(); ++i) {
          const int bin = first + static_cast<int>(i);
          EXPECT_EQ(histogram->Counts[i], bins.count(bin) ? bins[bin] : 0) << "bin " << bin;
          total += histogram->Counts[i];
        }
        EXPECT_EQ(total, c.Count);
      }
      EXPECT_PRED2(near, c.Centre, r["centre"].get<double>());
      ASSERT_EQ(c.Chart.size(), r["days"].size());
      for (size_t i = 0; i < c.Chart.size(); ++i) {
        const nlohmann::json& d = r["days"][i];
        EXPECT_EQ(c.Chart[i].Day, d["day"].get<std::string>());
        EXPECT_EQ(c.Chart[i].Count, d["count"].get<int64_t>());
        EXPECT_PRED2(near, c.Chart[i].Mean, d["mean"].get<double>());
        EXPECT_EQ(c.Chart[i].LimitsKnown, d.contains("lower"));
        if (c.Chart[i].LimitsKnown) {
          EXPECT_PRED2(near, c.Chart[i].Lower, d["lower"].get<double>());
          EXPECT_PRED2(near, c.Chart[i].Upper, d["upper"].get<double>());
        }
      }
    }
  }

  void ExpectSpansAgree(Archive& archive) {
    const LineSpan spans[] = {
        {"", "", ""},                        // everything
        {kDays[0], kDays[3], ""},            // the whole span, named
        {kDays[1], kDays[2], ""},            // across the month's end
        {kDays[2], kDays[2], kStations[2]},  // one day, one station
        {kDays[0], kDays[1], kStations[0]},
        {"2026-12-05", "2026-12-09", ""},  // nothing filed
    };
    int64_t counted_everything = 0;
    for (const LineSpan& span : spans) {
      SCOPED_TRACE("span " + span.Since + ".." + span.Until + " " + span.Station);
      std::vector<LineChannelFigures> shown;
      std::string error;
      ASSERT_TRUE(LineChannelsOf(archive, span, shown, error)) << error;
      int64_t counted = 0;
      ExpectSame(shown, Reckoned(span), counted);
      if (span.Since.empty()) counted_everything = counted;
    }
    // The random archive has something to count, and leaves something out.
    EXPECT_GT(counted_everything, 500);
  }
};

TEST_P(LineChannelsTest, KeptFiguresAgreeWithTheDocuments) {
  std::string error;
  auto archive = OpenArchive(url_, Server() ? folder_ + "/spool.sqlite3" : "", error);
  ASSERT_TRUE(archive) << error;
  RunMaker maker(31);
  File(archive.get(), nullptr, maker, 60);
  ExpectSpansAgree(*archive);
}

// An archive filed before the channel sums were kept, upgraded: the upgrade builds the sums from
// the stored documents, and the entries filed after it add to them.
TEST_P(LineChannelsTest, AnUpgradeBuildsTheFiguresFromTheDocuments) {
  RunMaker maker(7);
  {
    auto raw = Raw();
    ASSERT_TRUE(raw);
    std::string error;
    ASSERT_TRUE(ArchiveMigrate(*raw, error, 3)) << error;
    File(nullptr, raw.get(), maker, 50);
  }
  std::string error;
  auto archive = OpenArchive(url_, Server() ? folder_ + "/spool.sqlite3" : "", error);
  ASSERT_TRUE(archive) << error;
  File(archive.get(), nullptr, maker, 15);
  ExpectSpansAgree(*archive);
}

INSTANTIATE_TEST_SUITE_P(Line, LineChannelsTest, testing::Values(Backend::Sqlite, Backend::Postgresql),
                         BackendName);

}  // namespace
