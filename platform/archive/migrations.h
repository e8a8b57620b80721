// The archive's schema: numbered migrations per database dialect, kept as .sql files under
// migrations/ and carried in the program; a database records each one applied.
#pragma once

#include <string>
#include <vector>

#include "platform/archive/sql_connection.h"

struct ArchiveMigration {
  const char* Dialect;  // the folder: "sqlite" or "postgresql"
  int Version;
  const char* Name;  // the file's name
  const char* Sql;   // statements, each ending with ';' at the end of a line
};

const std::vector<ArchiveMigration>& ArchiveMigrationsEmbedded();

// The newest version this program knows for the dialect.
int ArchiveNewestSchema(ArchiveDialect dialect);

// The version the database is at (0 for a database without the archive's tables); -1 with a
// reason when it cannot be read.
int ArchiveSchemaVersion(ArchiveConnection& connection, std::string& error);

// Brings the database up to `target` (the newest when negative), each migration in one
// transaction with the version it brings. A database above the newest known version is
// refused and left as it is: nothing is written to it.
bool ArchiveMigrate(ArchiveConnection& connection, std::string& error, int target = -1);

// The statements of one migration, split at lines ending with ';', without comment lines.
std::vector<std::string> ArchiveStatements(const std::string& sql);
