#include "platform/archive/sql_connection.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <map>

namespace {

QString Q(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::atomic<long long> ServerWaitMs{10000};

std::string Seconds(long long ms) {
  const long long tenths = (ms + 99) / 100;
  return std::to_string(tenths / 10) + (tenths % 10 ? "," + std::to_string(tenths % 10) : "") + " с";
}

// SQLite makes a new database file 0644 whatever the umask; made here first, the file gets the
// mode the umask gives, so a group that shares the folder can write it. A file already there is
// never opened here: closing a descriptor of it would drop every lock this process holds on it,
// those of its other open connections too (the line's view holds several), and another process
// would then take itself for the file's last user and remove its write-ahead log under them. A
// path that cannot be made is left for SQLite to say why.
void CreateWithUmask(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd >= 0) close(fd);
}

bool Abandoned(const QSqlError& error, ArchiveDialect dialect) {
  const std::string native = error.nativeErrorCode().toStdString();
  if (dialect == ArchiveDialect::Sqlite) return (std::atoi(native.c_str()) & 0xff) == 5;
  return native == "57014" || native == "55P03";  // query_canceled (statement_timeout), lock_not_available
}

// Qt replaces an existing connection when a name is added twice, so each object needs its own. The
// atomic counter keeps names distinct even when threads open connections at the same time.
std::string NewConnectionName() {
  static std::atomic<unsigned long> counter{0};
  return "kivmar_archive_" + std::to_string(++counter);
}

// A reason the caller can show: what went wrong in the station's words, then the database's own.
std::string Reason(const QSqlError& error, ArchiveDialect dialect) {
  const std::string native = error.nativeErrorCode().toStdString();
  std::string text = error.text().toUtf8().toStdString();
  if (dialect == ArchiveDialect::Sqlite) {
    const int code = std::atoi(native.c_str()) & 0xff;  // the primary code of an extended one
    const char* why = nullptr;
    switch (code) {
      case 13:
        why = "на диске нет места";
        break;
      case 8:
        why = "архив открыт только для чтения";
        break;
      case 10:
        why = "ошибка записи на диск";
        break;
      case 5:
      case 6:
        why = "архив занят другой программой";
        break;
      case 14:
        why = "файл архива не открывается";
        break;
      case 11:
      case 26:
        why = "файл архива повреждён или не является базой данных";
        break;
      default:
        break;
    }
    if (why != nullptr) return std::string(why) + " (" + text + ")";
  } else if (native.rfind("53", 0) == 0) {  // class 53: insufficient resources
    return "на сервере архива нет места или ресурсов (" + text + ")";
  } else if (native == "57014") {
    return "сервер архива не выполнил запрос за " + Seconds(ServerWaitMs) + " (" + text + ")";
  } else if (native == "55P03") {
    return "таблица архива на сервере занята другой программой дольше " + Seconds(ServerWaitMs) + " (" +
           text + ")";
  } else if (native == "25006") {
    return "сервер архива принимает только чтение (" + text + ")";
  }
  return text;
}

}  // namespace

int64_t ArchiveNumber(const std::string& text) {
  return std::strtoll(text.c_str(), nullptr, 10);
}

std::string ArchiveServerWhere(const ArchiveServerAddress& address) {
  std::string where = "postgresql://";
  if (!address.User.empty()) where += address.User + "@";
  where += address.Host.find('/') == std::string::npos ? address.Host : "";
  where += address.Port.empty() ? "" : ":" + address.Port;
  where += "/" + address.Database;
  if (address.Host.find('/') != std::string::npos) where += "?host=" + address.Host;
  return where;
}

std::vector<std::pair<std::string, std::string>> ArchiveServerOptions(const ArchiveServerAddress& address) {
  // A server that is away must not hold the station up for long; the values were checked to be
  // plain words and numbers when the URL was read.
  std::vector<std::pair<std::string, std::string>> options{{"connect_timeout", "5"}};
  for (const auto& [key, value] : address.Options) {
    if (key == "connect_timeout") options[0].second = value;
  }
  for (const auto& [key, value] : address.Options) {
    if (key != "connect_timeout") options.emplace_back(key, value);
  }
  return options;
}

std::chrono::milliseconds ArchiveServerWait() {
  return std::chrono::milliseconds(ServerWaitMs.load());
}

void SetArchiveServerWait(std::chrono::milliseconds wait) {
  ServerWaitMs = wait.count() > 0 ? wait.count() : 1;
}

// Prepared once per connection, so that a server parses each statement once and every later
// run of it is one round trip, not a PREPARE, an EXECUTE and a DEALLOCATE. Statements whose text
// grows with their rows (one mark list per failure) are few; past kMost the cache starts again.
struct ArchiveConnection::Prepared {
  static constexpr size_t kMost = 200;
  std::map<std::string, std::unique_ptr<QSqlQuery>> BySql;
};

ArchiveConnection::ArchiveConnection(ArchiveDialect dialect, std::string name, std::string where)
    : dialect_(dialect), prepared_(new Prepared), name_(std::move(name)), where_(std::move(where)) {}

ArchiveConnection::~ArchiveConnection() {
  prepared_.reset();  // before the connection they run on goes
  {
    QSqlDatabase db = QSqlDatabase::database(Q(name_), false);
    if (db.isOpen()) db.close();
  }
  QSqlDatabase::removeDatabase(Q(name_));
}

std::unique_ptr<ArchiveConnection> ArchiveConnection::OpenSqlite(const std::string& path, int busy_ms,
                                                                 std::string& error) {
  std::unique_ptr<ArchiveConnection> connection(
      new ArchiveConnection(ArchiveDialect::Sqlite, NewConnectionName(), path));
  QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", Q(connection->name_));
  if (!db.isValid()) {
    error = "Нет драйвера SQLite для Qt (пакет libqt6sql6-sqlite).";
    return nullptr;
  }
  CreateWithUmask(path);
  db.setDatabaseName(Q(path));
  db.setConnectOptions(QString("QSQLITE_BUSY_TIMEOUT=%1").arg(busy_ms));
  if (!db.open()) {
    error = "Архив " + path + " не открывается: " + Reason(db.lastError(), ArchiveDialect::Sqlite);
    return nullptr;
  }
  return connection;
}

std::unique_ptr<ArchiveConnection> ArchiveConnection::OpenServer(const ArchiveServerAddress& address,
                                                                 std::string& error) {
  const std::string where = ArchiveServerWhere(address);
  std::unique_ptr<ArchiveConnection> connection(
      new ArchiveConnection(ArchiveDialect::Postgresql, NewConnectionName(), where));
  QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", Q(connection->name_));
  if (!db.isValid()) {
    error = "Нет драйвера PostgreSQL для Qt (пакет libqt6sql6-psql).";
    return nullptr;
  }
  db.setHostName(Q(address.Host));
  db.setDatabaseName(Q(address.Database));
  db.setUserName(Q(address.User));
  if (!address.Port.empty()) db.setPort(std::atoi(address.Port.c_str()));
  std::string options;
  for (const auto& [key, value] : ArchiveServerOptions(address))
    options += (options.empty() ? "" : ";") + key + "=" + value;
  db.setConnectOptions(Q(options));
  if (!db.open()) {
    error = "Сервер архива " + where + " недоступен: " + Reason(db.lastError(), ArchiveDialect::Postgresql);
    return nullptr;
  }
  // The server itself abandons a statement that runs or waits for a lock too long; the connection
  // stays usable for the next one. Set once the session is there rather than in the start-up
  // packet, which a connection pooler in front of the server may refuse.
  // Statements are prepared once and run again; each run is still planned for its own values, as
  // a serial's part or a span of days changes which index answers best.
  const std::string wait = std::to_string(ServerWaitMs.load());
  std::vector<ArchiveRow> rows;
  if (!connection->Query(
          "SELECT set_config('statement_timeout', ?, false), set_config('lock_timeout', ?, false), "
          "set_config('plan_cache_mode', 'force_custom_plan', false)",
          {wait, wait}, rows, error)) {
    error = "Сервер архива " + where + " недоступен: " + error;
    return nullptr;
  }
  return connection;
}

bool ArchiveConnection::Run(const std::string& sql, const std::vector<ArchiveValue>& params,
                            std::vector<ArchiveRow>* rows, std::string& error) {
  QSqlDatabase db = QSqlDatabase::database(Q(name_), false);
  std::unique_ptr<QSqlQuery> once;
  QSqlQuery* query = nullptr;
  bool ok = false;
  if (params.empty()) {  // transaction control and pragmas: run as they are
    once = std::make_unique<QSqlQuery>(db);
    query = once.get();
    query->setForwardOnly(true);
    ok = query->exec(Q(sql));
  } else {
    std::unique_ptr<QSqlQuery>& slot = prepared_->BySql[sql];
    if (!slot) {
      if (prepared_->BySql.size() > Prepared::kMost) {
        prepared_->BySql.clear();
        return Run(sql, params, rows, error);
      }
      slot = std::make_unique<QSqlQuery>(db);
      slot->setForwardOnly(true);
      if (!slot->prepare(Q(sql))) {
        error = Reason(slot->lastError(), dialect_);
        stalled_ = Abandoned(slot->lastError(), dialect_);
        prepared_->BySql.erase(sql);
        return false;
      }
    }
    query = slot.get();
    for (size_t i = 0; i < params.size(); ++i) {
      const ArchiveValue& value = params[i];
      const int at = static_cast<int>(i);
      if (value.IsNumber)
        query->bindValue(at, QVariant(static_cast<qlonglong>(value.Number)));
      else if (value.IsBytes)
        query->bindValue(at,
                         QVariant(QByteArray(value.Text.data(), static_cast<qsizetype>(value.Text.size()))));
      else
        query->bindValue(at, QVariant(Q(value.Text)));
    }
    ok = query->exec();
  }
  stalled_ = false;
  if (ok && rows != nullptr) {
    rows->clear();
    // The record is built anew at each asking, field by field: asked once, not for every row of a
    // result of thousands.
    const int columns = query->record().count();
    while (query->next()) {
      ArchiveRow row;
      row.reserve(static_cast<size_t>(columns));
      for (int i = 0; i < columns; ++i) {
        const QVariant value = query->value(i);
        if (value.typeId() == QMetaType::QByteArray) {
          const QByteArray bytes = value.toByteArray();
          row.emplace_back(bytes.constData(), static_cast<size_t>(bytes.size()));
        } else {
          row.push_back(value.toString().toUtf8().toStdString());
        }
      }
      rows->push_back(std::move(row));
    }
    ok = !query->lastError().isValid();
  }
  if (!ok) {
    error = Reason(query->lastError(), dialect_);
    stalled_ = Abandoned(query->lastError(), dialect_);
  }
  query->finish();                                          // no statement keeps a read open between calls
  if (!ok && !params.empty()) prepared_->BySql.erase(sql);  // prepared again next time, afresh
  return ok;
}

bool ArchiveConnection::Exec(const std::string& sql, const std::vector<ArchiveValue>& params,
                             std::string& error) {
  return Run(sql, params, nullptr, error);
}

bool ArchiveConnection::Query(const std::string& sql, const std::vector<ArchiveValue>& params,
                              std::vector<ArchiveRow>& rows, std::string& error) {
  return Run(sql, params, &rows, error);
}

bool ArchiveConnection::UseWalWhenFree(std::string& error) {
  std::vector<ArchiveRow> rows;
  if (!Query("PRAGMA journal_mode", {}, rows, error)) return false;
  if (!rows.empty() && !rows[0].empty() && rows[0][0] == "wal") return true;
  std::string ignored;
  Query("PRAGMA journal_mode = WAL", {}, rows, ignored);
  return true;
}

bool ArchiveConnection::Begin(std::string& error) {
  // PostgreSQL takes no database-wide write lock at this point, so two stations can be inside
  // transactions together.
  return Exec(dialect_ == ArchiveDialect::Sqlite ? "BEGIN IMMEDIATE" : "BEGIN", {}, error);
}

bool ArchiveConnection::Commit(std::string& error) {
  if (Exec("COMMIT", {}, error)) return true;
  // A failed COMMIT can leave the transaction open, for example when SQLite is busy, and the next
  // Begin would then fail. The error text stays that of the COMMIT.
  Rollback();
  return false;
}

void ArchiveConnection::Rollback() {
  // What made the caller give up stays known.
  const bool stalled = stalled_;
  std::string ignored;
  Exec("ROLLBACK", {}, ignored);
  stalled_ = stalled;
}
