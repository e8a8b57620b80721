// A PostgreSQL server of the test's own: initdb and pg_ctl in a temporary folder, run as an
// unprivileged user when the test runs as root, listening only on a Unix socket in that folder,
// with trust for the test's role on it. Started once per program, on first use; stopped and
// removed at exit, and by a small guardian process when the program dies any other way.
#pragma once

#include <string>
#include <vector>

class PgTestServer {
 public:
  // The program's one server, started on the first call. durable: fsync on, as a real server
  // (for timings); the tests run without it.
  static PgTestServer& Shared(bool durable = false);
  ~PgTestServer();

  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }

  // A new empty database owned by the test's role; its URL, or empty with a reason (why the
  // server did not start, too).
  std::string NewDatabase(std::string& error);
  // Stops and starts the same server, as an administrator would.
  bool Stop(std::string& error);
  bool Start(std::string& error);
  const std::string& Folder() const { return folder_; }
  // The server's own tool folder (psql and the rest), found as the server's binaries were.
  const std::string& Tools() const { return bin_; }
  static const char* Role() { return "kivmar_test"; }

 private:
  explicit PgTestServer(bool durable);
  bool Run(const std::string& what, const std::vector<std::string>& args, bool as_server_user,
           std::string& error);
  bool Psql(const std::string& sql, std::string& error);
  void StartGuardian();

  std::string bin_, folder_, error_;
  int guardian_pipe_ = -1;
  int guardian_pid_ = -1;
  unsigned server_uid_ = 0, server_gid_ = 0;
  bool running_ = false;
  int databases_ = 0;
};
