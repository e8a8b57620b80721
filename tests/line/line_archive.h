// The line's tests run over both back ends as one table: an SQLite file in a temporary folder,
// and a fresh database on the test's own PostgreSQL server.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/archive/archive.h"
#include "platform/archive/archive_url.h"
#include "platform/archive/sql_connection.h"
#include "tests/support/pg_test_server.h"

enum class Backend { Sqlite, Postgresql };

inline std::string BackendName(const testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::Sqlite ? "Sqlite" : "Postgresql";
}

class LineArchiveTest : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/kivmar-line-test-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    folder_ = folder;
    if (!Server()) {
      url_ = folder_ + "/archive.sqlite3";
      return;
    }
    PgTestServer& server = PgTestServer::Shared();
    ASSERT_TRUE(server.Ok()) << "the test's PostgreSQL server did not start: " << server.Error();
    std::string error;
    url_ = server.NewDatabase(error);
    ASSERT_FALSE(url_.empty()) << error;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  bool Server() const { return GetParam() == Backend::Postgresql; }

  std::unique_ptr<ArchiveConnection> Raw() {
    std::string error;
    std::unique_ptr<ArchiveConnection> connection;
    if (Server()) {
      ArchiveServerAddress address;
      EXPECT_TRUE(ParseServerArchiveUrl(url_, address, error)) << error;
      connection = ArchiveConnection::OpenServer(address, error);
    } else {
      connection = ArchiveConnection::OpenSqlite(url_, 1000, error);
    }
    EXPECT_TRUE(connection) << error;
    return connection;
  }

  std::unique_ptr<Archive> Open() {
    std::string error;
    auto archive = OpenArchive(url_, Server() ? folder_ + "/spool.sqlite3" : "", error);
    EXPECT_TRUE(archive) << error;
    return archive;
  }

  std::string folder_, url_;
};
