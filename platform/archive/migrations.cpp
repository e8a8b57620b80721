/*
 * Compares the version recorded in a database with the newest one embedded for its dialect, then
 * applies the missing migrations in turn. The version is read first before any transaction, to
 * refuse a newer database or pass over what is already there, and again inside each transaction,
 * where the answer decides whether that migration's statements run. The statements and the row
 * recording them commit together, so a failure part way leaves the database at the last whole
 * version and a later run carries on from there.
 */
#include "platform/archive/migrations.h"

#include <sstream>

namespace {

const char* DialectFolder(ArchiveDialect dialect) {
  return dialect == ArchiveDialect::Sqlite ? "sqlite" : "postgresql";
}

// A database without the table gives true with has false; false means the query itself failed. On
// PostgreSQL only the current schema is searched, so a table of that name in another schema does
// not count.
bool HasVersionTable(ArchiveConnection& connection, bool& has, std::string& error) {
  std::vector<ArchiveRow> rows;
  const char* sql = connection.Dialect() == ArchiveDialect::Sqlite
                        ? "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?"
                        : "SELECT COUNT(*) FROM information_schema.tables "
                          "WHERE table_schema = current_schema() AND table_name = ?";
  if (!connection.Query(sql, {std::string("archive_schema_migrations")}, rows, error)) return false;
  has = !rows.empty() && ArchiveNumber(rows[0][0]) > 0;
  return true;
}

// Read inside the caller's transaction, so that two stations upgrading one server at once
// apply each migration once.
int VersionNow(ArchiveConnection& connection, std::string& error) {
  bool has = false;
  if (!HasVersionTable(connection, has, error)) return -1;
  // The table is looked for first because selecting from a missing one is an error, which in
  // PostgreSQL would also abort the caller's transaction.
  if (!has) return 0;
  std::vector<ArchiveRow> rows;
  if (!connection.Query("SELECT COALESCE(MAX(version), 0) FROM archive_schema_migrations", {}, rows, error))
    return -1;
  return rows.empty() ? 0 : static_cast<int>(ArchiveNumber(rows[0][0]));
}

std::string NewerRefused(ArchiveConnection& connection, int version) {
  std::ostringstream text;
  text << "Архив " << connection.Where() << " записан более новой версией программы (схема " << version
       << ", эта программа знает до " << ArchiveNewestSchema(connection.Dialect())
       << "). Архив не изменён; обновите программу на этой станции.";
  return text.str();
}

}  // namespace

int ArchiveNewestSchema(ArchiveDialect dialect) {
  int newest = 0;
  for (const ArchiveMigration& m : ArchiveMigrationsEmbedded())
    if (std::string(m.Dialect) == DialectFolder(dialect) && m.Version > newest) newest = m.Version;
  return newest;
}

int ArchiveSchemaVersion(ArchiveConnection& connection, std::string& error) {
  return VersionNow(connection, error);
}

std::vector<std::string> ArchiveStatements(const std::string& sql) {
  std::vector<std::string> statements;
  std::string current;
  std::istringstream lines(sql);
  std::string line;
  while (std::getline(lines, line)) {
    size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line.compare(first, 2, "--") == 0) continue;
    current += line + "\n";
    size_t last = line.find_last_not_of(" \t\r");
    // Only a ';' that is the line's last character other than blanks ends a statement, so "a; b;"
    // on one line stays one piece. A carriage return after the ';' does not hide it.
    if (line[last] == ';') {
      statements.push_back(current);
      current.clear();
    }
  }
  if (current.find_first_not_of(" \t\r\n") != std::string::npos) statements.push_back(current);
  return statements;
}

bool ArchiveMigrate(ArchiveConnection& connection, std::string& error, int target) {
  const ArchiveDialect dialect = connection.Dialect();
  const int newest = ArchiveNewestSchema(dialect);
  // With newest at 5, both -1 and 9 become 5, while a target of 3 stops after version 3.
  if (target < 0 || target > newest) target = newest;
  // A look before any write: a newer database must not even get the version table.
  const int seen = VersionNow(connection, error);
  if (seen < 0) return false;
  if (seen > newest) {
    error = NewerRefused(connection, seen);
    return false;
  }
  // Versions must rise along the list within a dialect: were 3 met before 2, the database would
  // already be at 3 and 2 would be passed over as done.
  for (const ArchiveMigration& m : ArchiveMigrationsEmbedded()) {
    if (std::string(m.Dialect) != DialectFolder(dialect) || m.Version > target) continue;
    if (m.Version <= seen) continue;
    if (!connection.Begin(error)) return false;
    bool ok = true;
    if (dialect == ArchiveDialect::Postgresql) {
      // Stations upgrading one server at once take turns; one that waits longer than the server's
      // bound gives up and spools. The one that upgrades is not cut short: a migration over a
      // line's whole archive may take longer than any entry.
      ok = connection.Exec("SELECT pg_advisory_xact_lock(7406190001)", {}, error) &&
           connection.Exec("SET LOCAL statement_timeout = 0", {}, error);
    }
    bool has = false;
    ok = ok && HasVersionTable(connection, has, error);
    ok = ok && (has || connection.Exec("CREATE TABLE archive_schema_migrations ("
                                       "version INTEGER PRIMARY KEY, name TEXT NOT NULL)",
                                       {}, error));
    // Two stations may both have seen version 3 and want 4. The second waits its turn, reads 4
    // here, skips the statements and commits with nothing added.
    int now = ok ? VersionNow(connection, error) : -1;
    ok = now >= 0;
    // A station with a newer program may have upgraded the database since the first look.
    if (ok && now > newest) {
      connection.Rollback();
      error = NewerRefused(connection, now);
      return false;
    }
    if (ok && now < m.Version) {
      for (const std::string& statement : ArchiveStatements(m.Sql)) {
        if (!(ok = connection.Exec(statement, {}, error))) break;
      }
      ok = ok && connection.Exec("INSERT INTO archive_schema_migrations (version, name) VALUES (?, ?)",
                                 {int64_t{m.Version}, std::string(m.Name)}, error);
    }
    if (!ok) {
      connection.Rollback();
      error = "Схема архива " + connection.Where() + " не обновлена до " + m.Name + ": " + error;
      return false;
    }
    if (!connection.Commit(error)) {
      error = "Схема архива " + connection.Where() + " не обновлена до " + m.Name + ": " + error;
      return false;
    }
  }
  return true;
}
