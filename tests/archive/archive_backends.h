// The archive's tests run over both back ends as one table: an SQLite file in a temporary
// folder, and a fresh database on the test's own PostgreSQL server (with the station's spool in
// the temporary folder).
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <memory>
#include <string>
#include <vector>

#include "platform/archive/archive.h"
#include "platform/archive/sql_connection.h"

// The verdicts these tests' entries carry and the figures count, as the program's results spell
// them: the archive itself names none.
inline const ArchiveCounted kCountedVerdicts{"ГОДЕН", "НЕ ГОДЕН"};

enum class Backend { Sqlite, Postgresql };

std::string BackendName(const testing::TestParamInfo<Backend>& info);

class ArchiveTest : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override;
  void TearDown() override;

  bool Server() const { return GetParam() == Backend::Postgresql; }
  // Opens the test's archive; fails the test when it cannot be opened.
  std::unique_ptr<Archive> Open();
  std::unique_ptr<Archive> OpenOrError(std::string& error);
  // A connection of the test's own to its database, under the archive's code (busy_ms: how long
  // an SQLite connection waits on another's lock).
  std::unique_ptr<ArchiveConnection> Raw(int busy_ms = 10000);

  std::string folder_;  // the test's temporary folder
  std::string url_;     // the archive: a file in folder_, or a database on the test server
  std::string spool_;   // the station's spool, in folder_
};

// A filled-in entry: every field set, so a round trip shows every field.
ArchiveEntry SampleEntry(const std::string& serial, const std::string& verdict, const std::string& time);
void ExpectSameEntry(const ArchiveEntry& expected, const ArchiveEntry& actual, bool with_document);
// The archive keeps a JSON document without its indentation (a server may also order its keys):
// the same JSON value comes back; any other text comes back exactly.
void ExpectSameDocument(const std::string& expected, const std::string& actual);

// Runs body in a child process and returns its exit status (the child ends with _exit, never
// running the parent's teardown); body returns the child's exit code.
template <typename Body>
int InChild(Body body) {
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string MakeTempFolder();

// Ends every session on the server database of url that listens for the archive's notices, as
// an administrator's pg_terminate_backend would; fails the test unless there was one.
void EndListeningSessions(const std::string& url);

// A fresh database on the test's own PostgreSQL server, opened as a station opens its archive,
// for the cases that only a server has (its notices of entries filed).
class ServerArchiveTest : public testing::Test {
 protected:
  void SetUp() override;
  // Files an entry over the archive's own connection, as another station would; its id.
  int64_t File(const std::string& serial, const std::string& time = "2027-01-02T03:04:05+03:00");

  std::string url_;
  std::unique_ptr<Archive> archive_;
};
