// One connection to an archive database through Qt SQL, under a name of its own, closed and
// removed with the object. Every statement takes its values as bound parameters; nothing a
// user typed ever becomes part of a statement's text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/archive/archive_url.h"

enum class ArchiveDialect { Sqlite, Postgresql };

// A bound value: a number or a text.
struct ArchiveValue {
  ArchiveValue(int64_t number) : IsNumber(true), Number(number) {}
  ArchiveValue(std::string text) : Text(std::move(text)) {}
  ArchiveValue(const char* text) : Text(text) {}
  bool IsNumber = false;
  int64_t Number = 0;
  std::string Text;
};
using ArchiveRow = std::vector<std::string>;  // a result row, every value as text ("" for NULL)

class ArchiveConnection {
 public:
  // An SQLite file, created when missing; a busy database is waited for up to busy_ms.
  static std::unique_ptr<ArchiveConnection> OpenSqlite(const std::string& path, int busy_ms, std::string& error);
  static std::unique_ptr<ArchiveConnection> OpenServer(const ArchiveServerAddress& address, std::string& error);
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

 private:
  ArchiveConnection(ArchiveDialect dialect, std::string name, std::string where);
  bool Run(const std::string& sql, const std::vector<ArchiveValue>& params, std::vector<ArchiveRow>* rows,
           std::string& error);

  ArchiveDialect dialect_;
  std::string name_;   // the Qt connection name, unique per object
  std::string where_;  // for messages
};

int64_t ArchiveNumber(const std::string& text);
