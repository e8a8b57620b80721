// Where an archive lives: the choice between the option, the environment, the station's
// configuration file and the default, and the reading of a server URL into what the database
// library takes. A URL never carries a password: those live in libpq's own files.
#pragma once

#include <string>
#include <utility>
#include <vector>

// A PostgreSQL archive's address. Options are libpq connection keywords with checked values
// (sslmode, connect_timeout, service, application_name).
struct ArchiveServerAddress {
  std::string User, Host, Port, Database;
  std::vector<std::pair<std::string, std::string>> Options;
};

// True for "postgresql://..." and "postgres://..."; anything else names an SQLite file.
bool IsServerArchiveUrl(const std::string& url);

// postgresql://[user@][host][:port][/database][?key=value&...], with percent-escapes; the query
// may give host (a socket folder, e.g. host=/run/postgresql), port, user, dbname, sslmode,
// connect_timeout, service and application_name. A host and a database are needed (a service
// may give both). A password is refused however it is written (user:pw@, its ':' or '@'
// percent-escaped, a password keyword in any letter case or escaped, a connection text inside
// a name), and the message never repeats it.
bool ParseServerArchiveUrl(const std::string& url, ArchiveServerAddress& address, std::string& error);

// The url= value of the station's archive configuration text ("# comment" lines, blank lines,
// "url = ..."; the last url line counts). Empty when there is none.
std::string ArchiveUrlFromConf(const std::string& conf_text);
