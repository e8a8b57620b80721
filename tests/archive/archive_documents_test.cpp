// Documents kept compactly: without the writer's indentation, compressed on SQLite, as jsonb on a
// server so that a process engineer's own SQL reaches each channel's figures; an older archive's
// documents are converted by its upgrade; every document comes back as the same JSON value.
#include <nlohmann/json.hpp>

#include "archive_backends.h"
#include "platform/archive/archive_url.h"
#include "platform/archive/entry_codec.h"
#include "platform/archive/migrations.h"
#include "platform/archive/sql_connection.h"

namespace {

// A run's document as the writer lays it out: two spaces of indent, 32 channels of figures.
std::string IndentedDocument(const std::string& serial) {
  nlohmann::ordered_json channels = nlohmann::ordered_json::array();
  for (int ch = 0; ch < 32; ++ch)
    channels.push_back(
        {{"channel", ch}, {"average", 0.15625 * ch - 2.5}, {"range", "±5 В"}, {"failed", ch == 5}});
  const nlohmann::ordered_json document = {
      {"format", "kivmar-run/1"}, {"serial", serial}, {"channels", channels}};
  return document.dump(2) + "\n";
}

class ArchiveDocumentsTest : public ArchiveTest {
 protected:
  // What the database holds for the entry's document: its bytes and, on a server, channel 5's
  // average reached by SQL.
  void Stored(int64_t id, int64_t& bytes, std::string& average) {
    auto raw = Raw();
    ASSERT_TRUE(raw);
    std::vector<ArchiveRow> rows;
    std::string error;
    const char* sql =
        Server() ? "SELECT pg_column_size(document), document->'channels'->5->>'average' "
                   "FROM archive_documents WHERE entry_id = ?"
                 : "SELECT length(CAST(document AS BLOB)), '' FROM archive_documents WHERE entry_id = ?";
    ASSERT_TRUE(raw->Query(sql, {id}, rows, error)) << error;
    ASSERT_EQ(rows.size(), 1u);
    bytes = ArchiveNumber(rows[0][0]);
    average = rows[0][1];
  }
};

TEST_P(ArchiveDocumentsTest, AFiledDocumentIsKeptCompactlyAndComesBackTheSame) {
  auto archive = Open();
  ASSERT_TRUE(archive);
  ArchiveEntry entry = SampleEntry("SN-DOC", "ГОДЕН", "2026-05-01T10:00:00+03:00");
  entry.Document = IndentedDocument(entry.Serial);
  std::string error;
  ASSERT_EQ(archive->Add(entry, error), ArchiveWrite::Stored) << error;
  int64_t bytes = 0;
  std::string average;
  Stored(entry.Id, bytes, average);
  // Compressed on SQLite; the server's jsonb sheds the indentation and TOAST compresses it.
  EXPECT_LT(bytes, static_cast<int64_t>(entry.Document.size()) / (Server() ? 2 : 4));
  if (Server()) {
    EXPECT_DOUBLE_EQ(std::stod(average), 0.15625 * 5 - 2.5);
  }
  ArchiveEntry got;
  ASSERT_TRUE(archive->Get(entry.Id, got, error)) << error;
  EXPECT_EQ(got.Document.find("\n  "), std::string::npos) << "no indentation";
  ExpectSameDocument(entry.Document, got.Document);
}

TEST_P(ArchiveDocumentsTest, TheUpgradeConvertsAnOlderArchivesDocuments) {
  const std::vector<std::string> documents = {IndentedDocument("SN-OLD"), "not JSON {",
                                              "{\"text\": \"a\\qb\"}"};
  std::vector<int64_t> ids;
  {
    auto raw = Raw();
    ASSERT_TRUE(raw);
    std::string error;
    ASSERT_TRUE(ArchiveMigrate(*raw, error, 3)) << error;
    for (size_t i = 0; i < documents.size(); ++i) {
      std::vector<ArchiveRow> rows;
      ASSERT_TRUE(
          raw->Query("INSERT INTO archive_entries (uid, time, time_utc, day, serial, operator, station, "
                     "board, verdict, reasons, failed_channels, failed_tolerances, run_key, refers_to, "
                     "files, judgement) VALUES (?, '2026-05-01T10:00:00+03:00', 1777618800, '2026-05-01', "
                     "'SN-OLD', 'И', 'st', 'b', 'ГОДЕН', '[]', '[]', '[]', ?, 0, '[]', 'ГОДЕН') RETURNING id",
                     {"old" + std::to_string(i), "run" + std::to_string(i)}, rows, error))
          << error;
      ids.push_back(ArchiveNumber(rows[0][0]));
      ASSERT_TRUE(raw->Exec("INSERT INTO archive_documents (entry_id, document) VALUES (?, ?)",
                            {ids.back(), documents[i]}, error))
          << error;
    }
  }
  auto archive = Open();
  ASSERT_TRUE(archive);
  int64_t bytes = 0;
  std::string average;
  Stored(ids[0], bytes, average);
  EXPECT_LT(bytes, static_cast<int64_t>(documents[0].size()) * 3 / 4) << "the indentation is gone";
  if (Server()) {
    EXPECT_DOUBLE_EQ(std::stod(average), 0.15625 * 5 - 2.5);
  }
  std::string error;
  for (size_t i = 0; i < documents.size(); ++i) {
    SCOPED_TRACE(documents[i]);
    ArchiveEntry got;
    ASSERT_TRUE(archive->Get(ids[i], got, error)) << error;
    ExpectSameDocument(documents[i], got.Document);
  }
}

INSTANTIATE_TEST_SUITE_P(Archive, ArchiveDocumentsTest, testing::Values(Backend::Sqlite, Backend::Postgresql),
                         BackendName);

}  // namespace
