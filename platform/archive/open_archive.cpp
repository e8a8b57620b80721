#include <unistd.h>

#include <sys/stat.h>
#include <cerrno>

#include "platform/archive/archive.h"
#include "platform/archive/archive_url.h"
#include "platform/archive/migrations.h"
#include "platform/archive/server_archive.h"
#include "platform/archive/sql_archive.h"

namespace {

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Said before SQLite would say it less clearly: a file or folder this user cannot write.
bool Writable(const std::string& path, std::string& error) {
  const std::string folder = FolderOf(path);
  struct stat info;
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    error = "Папки архива " + folder + " нет.";
    return false;
  }
  if (stat(path.c_str(), &info) == 0 && access(path.c_str(), W_OK) != 0) {
    error = "Архив " + path + " доступен только для чтения: записи в него невозможны.";
    return false;
  }
  // The database writes its journal beside itself.
  if (access(folder.c_str(), W_OK) != 0) {
    error = "В папку архива " + folder + " нельзя писать (" +
            (errno == EROFS ? "только для чтения" : "нет прав") + "): записи в архив " + path +
            " невозможны.";
    return false;
  }
  return true;
}

// A reader's archive is one some run has made: an SQLite file that is there and holds something.
bool Existing(const std::string& path, std::string& error) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    error = "Архива " + path + " нет: ни одна проверка в него не внесена, или путь указан неверно.";
    return false;
  }
  if (info.st_size == 0) {
    error = "Файл " + path + " пуст: это не архив проверок.";
    return false;
  }
  return true;
}

std::unique_ptr<Archive> OpenFileArchive(const std::string& path, bool existing_only, std::string& error) {
  if (path.empty()) {
    error = "Путь архива не задан.";
    return nullptr;
  }
  if (existing_only && !Existing(path, error)) return nullptr;
  if (!Writable(path, error)) return nullptr;
  auto connection = ArchiveConnection::OpenSqlite(path, 10000, error);
  if (!connection) return nullptr;
  // The schema first: a database of a newer program is refused before anything is written to it.
  if (!ArchiveMigrate(*connection, error)) return nullptr;
  if (!connection->Exec("PRAGMA synchronous = FULL", {}, error) ||
      !connection->Exec("PRAGMA foreign_keys = ON", {}, error) || !connection->UseWalWhenFree(error)) {
    error = "Архив " + path + " не открывается: " + error;
    return nullptr;
  }
  return std::make_unique<SqlArchive>(std::move(connection));
}

std::unique_ptr<Archive> Opened(const std::string& url, const std::string& spool_path, bool existing_only,
                                std::string& error) {
  error.clear();
  // A path or URL that can never name an archive is refused before anything is made for it.
  if (!ArchiveUrlAccepted(url, error)) return nullptr;
  if (!IsServerArchiveUrl(url)) return OpenFileArchive(url, existing_only, error);
  ArchiveServerAddress address;
  if (!ParseServerArchiveUrl(url, address, error)) return nullptr;
  // The URL holds no secret: one with a password was refused above. The spool is opened when it
  // is needed, so a spool that cannot be opened keeps nobody from a server that is up.
  auto archive = std::make_unique<ServerArchive>(address, url, spool_path);
  if (!archive->Start(error)) return nullptr;
  return archive;
}

}  // namespace

std::unique_ptr<Archive> OpenArchive(const std::string& url, const std::string& spool_path,
                                     std::string& error) {
  return Opened(url, spool_path, false, error);
}

std::unique_ptr<Archive> OpenExistingArchive(const std::string& url, const std::string& spool_path,
                                             std::string& error) {
  return Opened(url, spool_path, true, error);
}
