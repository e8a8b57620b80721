// One connection to an archive database through Qt SQL, under a name of its own, closed and
// removed with the object. Every statement takes its values as bound parameters; nothing a
// user typed ever becomes part of a statement's text.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/archive/archive_url.h"

enum class ArchiveDialect { Sqlite, Postgresql };

// A bound value: a number, a text, or bytes (Text holding them, bound as a blob).
struct ArchiveValue {
  ArchiveValue(int64_t number) : IsNumber(true), Number(number) {}
  ArchiveValue(std::string text) : Text(std::move(text)) {}
  ArchiveValue(const char* text) : Text(text) {}
  static ArchiveValue Bytes(std::string bytes) {
    ArchiveValue value(std::move(bytes));
    value.IsBytes = true;
    return value;
  }
  bool IsNumber = false;
  bool IsBytes = false;
  int64_t Number = 0;
  std::string Text;
};
// A result row, every value as text ("" for NULL), a blob as its bytes.
using ArchiveRow = std::vector<std::string>;

class ArchiveConnection {
 public:
  // An SQLite file, created when missing (by this program, so the umask gives its mode, and the
  // database's own -wal and -shm files follow that mode); a busy database is waited for up to
  // busy_ms.
  static std::unique_ptr<ArchiveConnection> OpenSqlite(const std::string& path, int busy_ms,
                                                       std::string& error);
  // A server connection whose every statement is abandoned by the server when it runs, or waits
  // for a lock, longer than ArchiveServerWait().
  static std::unique_ptr<ArchiveConnection> OpenServer(const ArchiveServerAddress& address,
                                                       std::string& error);
  ~ArchiveConnection();
  ArchiveConnection(const ArchiveConnection&) = delete;
  ArchiveConnection& operator=(const ArchiveConnection&) = delete;

  ArchiveDialect Dialect() const { return dialect_; }
  const std::string& Where() const { return where_; }

  // Each statement is one; "?" marks the parameters, in order.
  bool Exec(const std::string& sql, const std::vector<ArchiveValue>& params, std::string& error);
  bool Query(const std::string& sql, const std::vector<ArchiveValue>& params, std::vector<ArchiveRow>& rows,
             std::string& error);
  // A write transaction: SQLite takes the write lock at once, so two writers never deadlock on
  // an upgrade from reading to writing.
  bool Begin(std::string& error);
  bool Commit(std::string& error);
  void Rollback();
  // An SQLite file in WAL, so readers go on beside a writer. The switch needs the file to itself:
  // it is tried only while the file is not in WAL yet (a new one, or one of an older program),
  // and a process that finds the file in use goes on in the mode it has, every write waiting for
  // its lock either way. False only when the mode cannot be read.
  bool UseWalWhenFree(std::string& error);
  // The last statement that failed was abandoned for waiting too long (a server's bound, or a
  // busy SQLite file), not refused: the database is there, only taken.
  bool Stalled() const { return stalled_; }

 private:
  ArchiveConnection(ArchiveDialect dialect, std::string name, std::string where);
  bool Run(const std::string& sql, const std::vector<ArchiveValue>& params, std::vector<ArchiveRow>* rows,
           std::string& error);

  struct Prepared;  // the statements with parameters, each prepared once and run again

  ArchiveDialect dialect_;
  std::unique_ptr<Prepared> prepared_;
  std::string name_;   // the Qt connection name, unique per object
  std::string where_;  // for messages
  bool stalled_ = false;
};

int64_t ArchiveNumber(const std::string& text);

// A server as messages name it: its URL without options (a URL never holds a password).
std::string ArchiveServerWhere(const ArchiveServerAddress& address);
// The connection keywords beside the host, port, user and database that every connection to a
// server is made with: connect_timeout (5 s unless the URL gives one) first, then the URL's other
// checked options.
std::vector<std::pair<std::string, std::string>> ArchiveServerOptions(const ArchiveServerAddress& address);

// How long a statement may run or wait on a server before it is abandoned: 10 s, so neither the
// window nor a batch run hangs behind a table another program holds. Tests make it shorter; it
// applies to connections made after it is set.
std::chrono::milliseconds ArchiveServerWait();
void SetArchiveServerWait(std::chrono::milliseconds wait);
