/*
 * Builds a throwaway PostgreSQL server by running its command-line tools as child processes. The
 * constructor finds the tools, makes the folder, forks the guardian, runs initdb, writes the
 * settings, starts the server and creates the test role; the first step that fails leaves its
 * reason in error_ and ends the setup. NewDatabase checks that reason before it creates a
 * database. The guardian waits on a pipe whose write end the program holds, so the end of the
 * program, however it comes, starts the cleanup.
 */
#include "tests/support/pg_test_server.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

std::string FindBin() {
  // A folder given in the environment is taken as it is, without looking for the tools in it.
  if (const char* given = std::getenv("KIVMAR_PG_BINDIR"); given && *given) return given;
  for (const char* version : {"15", "16", "17", "14", "13"}) {
    std::string bin = std::string("/usr/lib/postgresql/") + version + "/bin";
    if (access((bin + "/initdb").c_str(), X_OK) == 0 && access((bin + "/pg_ctl").c_str(), X_OK) == 0)
      return bin;
  }
  return {};
}

// Gives at most the last 2000 bytes, where a tool's final error stands; a file that cannot be
// opened gives an empty text.
std::string Tail(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  std::string all = text.str();
  return all.size() > 2000 ? all.substr(all.size() - 2000) : all;
}

}  // namespace

PgTestServer& PgTestServer::Shared(bool durable) {
  // Built once, so durable counts only on the first call; later values are ignored.
  static PgTestServer server(durable);
  return server;
}

PgTestServer::PgTestServer(bool durable) {
  bin_ = FindBin();
  if (bin_.empty()) {
    error_ =
        "PostgreSQL server binaries not found under /usr/lib/postgresql/*/bin (install the Debian "
        "package postgresql, e.g. with scripts/install-deps.sh, or set KIVMAR_PG_BINDIR)";
    return;
  }
  char folder[] = "/tmp/kivmar-pg-XXXXXX";
  if (!mkdtemp(folder)) {
    error_ = "cannot make a temporary folder for the server";
    return;
  }
  folder_ = folder;
  // mkdtemp makes the folder accessible to its owner alone; this lets other accounts enter it.
  chmod(folder, 0755);
  if (geteuid() == 0) {
    // The server refuses to run as root: it runs as nobody, in a folder that user owns.
    struct passwd* nobody = getpwnam("nobody");
    if (!nobody) {
      error_ = "no user nobody to run the server as";
      return;
    }
    server_uid_ = nobody->pw_uid;
    server_gid_ = nobody->pw_gid;
    if (chown(folder, server_uid_, server_gid_) != 0) {
      error_ = "cannot give the server's folder to nobody";
      return;
    }
  }
  // Forked after folder_, bin_ and the server's user are set, since the guardian works from its
  // copy of them, and before initdb, so that the data folder is covered from the start.
  StartGuardian();
  std::string why;
  const std::string data = folder_ + "/data";
  if (!Run("initdb",
           {bin_ + "/initdb", "-D", data, "-U", "postgres", "-A", "trust", "-E", "UTF8", "--locale=C",
            "--no-sync"},
           true, why)) {
    error_ = why;
    return;
  }
  // Appended to the file initdb wrote; for a setting given twice PostgreSQL uses the last.
  std::ofstream conf(data + "/postgresql.conf", std::ios::app);
  conf << "listen_addresses = ''\n"
       << "unix_socket_directories = '" << folder_ << "'\n"
       << "max_connections = 40\n"
       << "shared_buffers = 32MB\n"
       << (durable ? "" : "fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n");
  conf.close();
  if (!Start(why) || !Psql(std::string("CREATE ROLE ") + Role() + " LOGIN", why)) error_ = why;
}

PgTestServer::~PgTestServer() {
  std::string ignored;
  // The server is stopped before the pipe closes, so the guardian normally has only the folder to
  // remove.
  if (running_) Stop(ignored);
  if (guardian_pipe_ >= 0) {
    close(guardian_pipe_);  // the guardian removes the folder
    int status;
    // Waits until the guardian is done, so the folder is gone before the program ends.
    waitpid(guardian_pid_, &status, 0);
  } else if (!folder_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
}

void PgTestServer::StartGuardian() {
  int fds[2];
  // Close-on-exec keeps the write end out of the tools started later; a server holding it would
  // keep the guardian waiting after the program died.
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return;
  }
  if (pid == 0) {
    // Its own session, so a signal to the test's process group leaves it to clean up.
    setsid();
    signal(SIGINT, SIG_IGN);
    signal(SIGTERM, SIG_IGN);
    // The guardian's own copy of the write end must go too, or its read would never see the end of
    // the pipe.
    close(fds[1]);
    char byte;
    // Nothing is written to the pipe: read returns 0 once the last write end is closed, and an
    // interrupted read is tried again.
    while (read(fds[0], &byte, 1) != 0) {
    }
    const std::string data = folder_ + "/data";
    // The server keeps this file while it runs, so its presence means that nobody stopped it.
    if (access((data + "/postmaster.pid").c_str(), F_OK) == 0) {
      pid_t stopper = fork();
      if (stopper == 0) {
        // Groups go first and the user last, because after setuid the process may no longer change
        // its groups.
        if (server_uid_ != 0 &&
            (setgroups(0, nullptr) != 0 || setgid(server_gid_) != 0 || setuid(server_uid_) != 0))
          _exit(127);
        execl((bin_ + "/pg_ctl").c_str(), "pg_ctl", "-D", data.c_str(), "-m", "immediate", "-w", "stop",
              static_cast<char*>(nullptr));
        _exit(127);
      }
      int status;
      if (stopper > 0) waitpid(stopper, &status, 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    // Leaves without running the exit handlers and static destructors copied from the test
    // program.
    _exit(0);
  }
  close(fds[0]);
  guardian_pipe_ = fds[1];
  guardian_pid_ = pid;
}

bool PgTestServer::Run(const std::string& what, const std::vector<std::string>& args, bool as_server_user,
                       std::string& error) {
  // Each kind of command has its own output file, overwritten at its next run.
  const std::string log = folder_ + "/" + what + ".out";
  pid_t pid = fork();
  if (pid < 0) {
    error = "cannot fork for " + what;
    return false;
  }
  if (pid == 0) {
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
    }
    if (as_server_user && server_uid_ != 0 &&
        (setgroups(0, nullptr) != 0 || setgid(server_gid_) != 0 || setuid(server_uid_) != 0))
      _exit(127);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // No search through PATH: args[0] has to be the tool's full path.
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  // Only a normal exit with 0 succeeds; death by a signal counts as failure, and 127 means the
  // child could not switch user or start the tool.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  error = what + " failed: " + Tail(log);
  return false;
}

bool PgTestServer::Psql(const std::string& sql, std::string& error) {
  // The folder as host makes psql use the socket there, and -X skips the user's own psql startup
  // file.
  return Run("psql",
             {bin_ + "/psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", folder_, "-U", "postgres", "-d",
              "postgres", "-c", sql},
             false, error);
}

bool PgTestServer::Start(std::string& error) {
  if (!Run("pg_ctl_start",
           {bin_ + "/pg_ctl", "-D", folder_ + "/data", "-l", folder_ + "/server.log", "-w", "-t", "60",
            "start"},
           true, error)) {
    error += Tail(folder_ + "/server.log");
    return false;
  }
  running_ = true;
  return true;
}

bool PgTestServer::Stop(std::string& error) {
  if (!Run("pg_ctl_stop", {bin_ + "/pg_ctl", "-D", folder_ + "/data", "-m", "fast", "-w", "-t", "60", "stop"},
           true, error))
    return false;
  // Reached only on success, so after a failed stop the destructor tries again.
  running_ = false;
  return true;
}

std::string PgTestServer::NewDatabase(std::string& error) {
  if (!Ok()) {
    error = "the test's PostgreSQL server did not start: " + error_;
    return {};
  }
  // Process number and counter keep names apart: process 4321 gets archive_4321_1, then
  // archive_4321_2.
  const std::string name = "archive_" + std::to_string(getpid()) + "_" + std::to_string(++databases_);
  if (!Psql("CREATE DATABASE " + name + " OWNER " + Role(), error)) return {};
  return std::string("postgresql://") + Role() + "@/" + name + "?host=" + folder_;
}
