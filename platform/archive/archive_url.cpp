/*
 * Picks the archive a station uses and checks how it is named, either a file path or a server URL
 * taken apart for libpq. A URL is cut at its raw separators first and each piece is
 * percent-decoded afterwards, so an escaped separator is data and not a border. Passwords are
 * looked for in the pieces as they are read and once more in the finished address. Choosing and
 * checking are separate: the choice returns the text as found, and ArchiveUrlAccepted or
 * ParseServerArchiveUrl judges it.
 */
#include "platform/archive/archive_url.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/archive/archive.h"

namespace {

const char kPasswordRefused[] =
    "Адрес архива содержит пароль. Пароль в адресе не принимается: запишите его в ~/.pgpass "
    "(или в файл, названный переменной PGPASSFILE, или в файл служб PostgreSQL).";

std::string Trimmed(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%2F" gives 2 * 16 + 15 = 47, a '/'; a '+' stays as it is. A cut or non-hex escape fails, and so
// does "%00", because libpq takes C strings and a zero byte would cut the name short. On failure
// out holds what was decoded so far.
bool PercentDecoded(const std::string& text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    int high = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
    int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return false;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}

// Values that go into libpq's connection text as they are: no spaces, quotes or separators.
bool PlainOptionValue(const std::string& value) {
  if (value.empty()) return false;
  for (char c : value)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') return false;
  return true;
}

bool AllDigits(const std::string& text) {
  if (text.empty() || text.size() > 5) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

bool Refused(std::string& error, const std::string& why) {
  error = "Адрес архива не понят: " + why + ".";
  return false;
}

bool PasswordRefused(std::string& error) {
  error = kPasswordRefused;
  return false;
}

std::string Lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A password however it is spelt: a user name never holds ':' (libpq would split a password off
// at it), a host never holds '@' (only a user part hidden by escapes does), and a password
// keyword inside a name is a connection text smuggled in.
bool HoldsPassword(const std::string& user, const std::string& host, const std::string& database) {
  // Both signs are needed: a database named "passwords" is accepted, "x password=y" is not.
  const auto keyword = [](const std::string& name) {
    return name.find('=') != std::string::npos && Lowered(name).find("password") != std::string::npos;
  };
  return user.find(':') != std::string::npos || host.find('@') != std::string::npos || keyword(user) ||
         keyword(database);
}

// libpq reads a database name holding '=' or a URL as a whole connection text of its own.
bool ConnectionTextInName(const std::string& name) {
  return name.find('=') != std::string::npos || name.find("://") != std::string::npos;
}

// A file archive's path: a regular file (links followed), or one not there yet, whose folder the
// opening checks. SQLite's own names (":memory:", "file:" addresses, an empty name) may keep
// nothing once the program ends.
bool FileArchivePathAccepted(const std::string& path, std::string& error) {
  if (path.empty()) {
    error = "Путь архива не задан.";
    return false;
  }
  if (path == ":memory:" || path.rfind("file:", 0) == 0) {
    error = "Архив \"" + path + "\" не принимается: архив проверок хранится в файле, укажите путь к нему.";
    return false;
  }
  struct stat info;
  if (stat(path.c_str(), &info) == 0) {
    if (S_ISREG(info.st_mode)) return true;
    const char* what = S_ISDIR(info.st_mode)    ? "папка"
                       : S_ISFIFO(info.st_mode) ? "именованный канал"
                       : S_ISSOCK(info.st_mode) ? "сокет"
                                                : "устройство";
    error = "Архив " + path + " не принимается: это " + what + ", а не файл.";
    return false;
  }
  // A new file, or one behind a folder this user may not enter: opening it says what is wrong.
  if (errno != ENOENT && errno != EACCES) {
    error = "Архив " + path + " не принимается: по этому пути файла быть не может.";
    return false;
  }
  return true;
}

}  // namespace

bool IsServerArchiveUrl(const std::string& url) {
  return url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0;
}

bool ParseServerArchiveUrl(const std::string& url, ArchiveServerAddress& address, std::string& error) {
  address = ArchiveServerAddress{};
  if (!IsServerArchiveUrl(url)) return Refused(error, "ожидается postgresql://");
  std::string rest = url.substr(url.find("://") + 3);
  std::string query;
  if (size_t q = rest.find('?'); q != std::string::npos) {
    query = rest.substr(q + 1);
    rest.resize(q);
  }
  std::string path;
  if (size_t slash = rest.find('/'); slash != std::string::npos) {
    path = rest.substr(slash + 1);
    rest.resize(slash);
  }
  // The user part ends at the last '@': a host never holds one.
  if (size_t at = rest.rfind('@'); at != std::string::npos) {
    // Taking the last '@' keeps a password that itself holds one on the user's side: "u:p@q@db"
    // gives "u:p@q", and the ':' refuses it.
    std::string user = rest.substr(0, at);
    rest = rest.substr(at + 1);
    // Tested raw and again decoded: the first gives the password message even when an escape after
    // the ':' is broken, the second catches "%3A".
    if (user.find(':') != std::string::npos) return PasswordRefused(error);
    if (!PercentDecoded(user, address.User)) return Refused(error, "имя пользователя");
    if (address.User.find(':') != std::string::npos) return PasswordRefused(error);
    if (address.User.empty()) return Refused(error, "имя пользователя");
  }
  std::string host = rest, port;
  if (!host.empty() && host[0] == '[') {
    size_t close = host.find(']');
    if (close == std::string::npos) return Refused(error, "адрес узла в скобках не закрыт");
    // In "[::1]:5432" the bracket closes at 4, so the port text is ":5432" and the host is the 3
    // characters "::1". The port is cut first because the next line overwrites host.
    port = host.substr(close + 1);
    host = host.substr(1, close - 1);
    if (!port.empty() && port[0] != ':') return Refused(error, "после адреса узла");
    if (!port.empty()) port.erase(0, 1);
  } else if (size_t colon = host.find(':'); colon != std::string::npos) {
    // An IPv6 address without brackets ends up here as well: "::1" splits into an empty host and
    // the port ":1", which the digit test refuses.
    port = host.substr(colon + 1);
    host.resize(colon);
  }
  if (!PercentDecoded(host, address.Host)) return Refused(error, "адрес узла");
  if (address.Host.find('@') != std::string::npos) return PasswordRefused(error);
  if (!port.empty() && !AllDigits(port)) return Refused(error, "номер порта");
  address.Port = port;
  if (!PercentDecoded(path, address.Database) || address.Database.find('/') != std::string::npos)
    return Refused(error, "имя базы данных");

  size_t start = 0;
  while (start < query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    std::string pair = query.substr(start, end - start);
    start = end + 1;
    if (pair.empty()) continue;
    size_t eq = pair.find('=');
    std::string key, value;
    if (eq == std::string::npos || !PercentDecoded(pair.substr(0, eq), key) ||
        !PercentDecoded(pair.substr(eq + 1), value))
      return Refused(error, "параметр запроса");
    // libpq's keywords have one spelling, but a password under another is still a password.
    if (Lowered(key).find("password") != std::string::npos) return PasswordRefused(error);
    // The value is tested in the role its key gives it, the other roles staying empty. Done before
    // the branches, so a hidden password gets its own message rather than a complaint about the
    // value.
    if (HoldsPassword(key == "user" ? value : "", key == "host" ? value : "", key == "dbname" ? value : ""))
      return PasswordRefused(error);
    if (key == "host") {
      if (value.empty()) return Refused(error, "пустой host");
      // The query wins over the part before it, and a later host over an earlier one; port, user
      // and dbname work the same way.
      address.Host = value;
    } else if (key == "port") {
      if (!AllDigits(value)) return Refused(error, "номер порта");
      address.Port = value;
    } else if (key == "user") {
      if (value.empty()) return Refused(error, "пустое имя пользователя");
      address.User = value;
    } else if (key == "dbname") {
      if (value.empty()) return Refused(error, "пустое имя базы данных");
      address.Database = value;
    } else if (key == "sslmode" || key == "connect_timeout" || key == "service" ||
               key == "application_name") {
      if (!PlainOptionValue(value)) return Refused(error, "значение параметра " + key);
      address.Options.emplace_back(key, value);
    } else {
      // An unknown key is refused instead of dropped, so a misspelt sslmode cannot quietly leave
      // the connection without it.
      return Refused(error, "неизвестный параметр " + key);
    }
  }
  // The database from the path, and an '=' in the user part, have not been tested for a password
  // until now. This has to precede the two name tests, which would refuse the same text with a
  // different message.
  if (HoldsPassword(address.User, address.Host, address.Database)) return PasswordRefused(error);
  if (ConnectionTextInName(address.User)) return Refused(error, "имя пользователя");
  if (ConnectionTextInName(address.Database)) return Refused(error, "имя базы данных");
  // A service of libpq's service file may give both; otherwise the URL must name them itself.
  const bool service = std::any_of(address.Options.begin(), address.Options.end(),
                                   [](const auto& option) { return option.first == "service"; });
  if (!service && address.Host.empty()) return Refused(error, "не указан узел сервера");
  if (!service && address.Database.empty()) return Refused(error, "не указана база данных");
  return true;
}

bool ArchiveUrlAccepted(const std::string& url, std::string& error) {
  error.clear();
  if (!IsServerArchiveUrl(url)) return FileArchivePathAccepted(url, error);
  ArchiveServerAddress address;
  return ParseServerArchiveUrl(url, address, error);
}

std::string ArchiveUrlFromConf(const std::string& conf_text) {
  std::string url;
  size_t start = 0;
  while (start <= conf_text.size()) {
    size_t end = conf_text.find('\n', start);
    if (end == std::string::npos) end = conf_text.size();
    std::string line = Trimmed(conf_text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == '#') continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (Trimmed(line.substr(0, eq)) == "url") url = Trimmed(line.substr(eq + 1));
  }
  return url;
}

// An empty option or variable counts as not given, and the first non-empty source wins. Nothing is
// checked here, so a bad option does not fall through to the configuration.
std::string ArchiveUrlChosen(const std::string& option, const char* env_value, const std::string& conf_text,
                             const std::string& default_path) {
  if (!option.empty()) return option;
  if (env_value != nullptr && env_value[0] != '\0') return env_value;
  std::string from_conf = ArchiveUrlFromConf(conf_text);
  if (!from_conf.empty()) return from_conf;
  return default_path;
}

const char kArchiveConfPath[] = "/etc/kivmar/archive.conf";

std::string ArchiveUrlForStation(const std::string& option, const std::string& default_path,
                                 const std::string& conf_path) {
  // A file that cannot be opened leaves this empty, which acts like a file without a url line: the
  // default path is used unless the option or the variable names an archive.
  std::string conf_text;
  if (std::ifstream conf{conf_path}) {
    std::stringstream text;
    text << conf.rdbuf();
    conf_text = text.str();
  }
  return ArchiveUrlChosen(option, std::getenv("KIVMAR_ARCHIVE"), conf_text, default_path);
}
