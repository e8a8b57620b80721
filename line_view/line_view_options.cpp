/*
 * Turns the program's arguments into a LineViewOptions, or into one with Error set that says why
 * they were refused. The listen value goes through bListen_Parse, which lets the platform's
 * inet_pton judge the address, so host names are refused and nothing is looked up.
 * bLoopback_Address classifies an address already accepted.
 */
#include "line_view/line_view_options.h"

#include <arpa/inet.h>

namespace {

bool Ipv4(const std::string& text) {
  in_addr a{};
  return inet_pton(AF_INET, text.c_str(), &a) == 1;
}

bool Ipv6(const std::string& text) {
  in6_addr a{};
  return inet_pton(AF_INET6, text.c_str(), &a) == 1;
}

}  // namespace

bool bListen_Parse(const std::string& text, std::string& address, uint16_t& port, std::string& error) {
  std::string host, digits;
  if (!text.empty() && text[0] == '[') {
    // With "[::1]:8080" the pair is found at 4, so host is the 3 characters from 1, "::1", and
    // digits start at 6, "8080".
    const size_t close = text.find("]:");
    if (close == std::string::npos) {
      error = "--listen: адрес IPv6 в скобках и порт: [::1]:8080";
      return false;
    }
    host = text.substr(1, close - 1);
    digits = text.substr(close + 2);
    if (!Ipv6(host)) {
      error = "--listen: \"" + host + "\" не адрес IPv6";
      return false;
    }
  } else {
    // The last colon splits, so an IPv6 address without brackets leaves colons in host and Ipv4
    // refuses it.
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
      error = "--listen: нужны адрес и порт, например 127.0.0.1:8080";
      return false;
    }
    host = text.substr(0, colon);
    digits = text.substr(colon + 1);
    if (!Ipv4(host)) {
      error = "--listen: \"" + host + "\" не адрес IPv4 (имена не принимаются)";
      return false;
    }
  }
  // The order matters: std::stoi throws on empty or oversized text, so it runs only on one to five
  // digits, at most 99999. The digit test also refuses "+80" and " 80", which std::stoi would
  // take.
  if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos ||
      std::stoi(digits) < 1 || std::stoi(digits) > 65535) {
    error = "--listen: порт от 1 до 65535";
    return false;
  }
  // Written only after every check, so a refused text leaves the caller's address and port as they
  // were.
  address = host;
  port = static_cast<uint16_t>(std::stoi(digits));
  return true;
}

bool bLoopback_Address(const std::string& address) {
  in_addr a4{};
  if (inet_pton(AF_INET, address.c_str(), &a4) == 1) return (ntohl(a4.s_addr) >> 24) == 127;
  in6_addr a6{};
  return inet_pton(AF_INET6, address.c_str(), &a6) == 1 && IN6_IS_ADDR_LOOPBACK(&a6);
}

LineViewOptions ParseLineViewOptions(const std::vector<std::string>& args) {
  LineViewOptions options;
  bool archive_given = false;
  // Stops at the first error, which is the one reported; --help does not stop it, so a bad
  // argument after it is still refused.
  for (size_t i = 0; i < args.size() && options.Error.empty(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      options.Help = true;
    } else if (arg == "--version") {
      options.Version = true;
    } else if (arg == "--listen" || arg == "--archive") {
      if (i + 1 >= args.size()) {
        options.Error = arg + ": нет значения";
        break;
      }
      // Takes the next argument whatever it looks like: "--listen --help" tries "--help" as an
      // address.
      const std::string& value = args[++i];
      if (arg == "--listen") {
        if (options.ListenNamed)
          options.Error = "--listen указан дважды";
        else
          bListen_Parse(value, options.Address, options.Port, options.Error);
        options.ListenNamed = true;
      } else {
        // An empty value is refused because an empty ArchiveUrl means that no archive was named.
        if (archive_given)
          options.Error = "--archive указан дважды";
        else if (value.empty())
          options.Error = "--archive: пустой адрес архива";
        archive_given = true;
        options.ArchiveUrl = value;
      }
    } else {
      options.Error = "неизвестный параметр \"" + arg + "\"";
    }
  }
  return options;
}

std::string sLine_View_Usage() {
  return "Usage: kivmar-line-view [--listen ADDR:PORT] [--archive URL]\n"
         "Serves the line's archive as read-only web pages (Линия, Каналы, Журнал, Плата).\n"
         "  --listen ADDR:PORT  address and port to listen on (default 127.0.0.1:8080; an IPv6\n"
         "                      address in brackets, [::1]:8080); another than loopback only when named\n"
         "  --archive URL       the archive as a station names it: postgresql://user@host/db or an\n"
         "                      SQLite file (default: KIVMAR_ARCHIVE, /etc/kivmar/archive.conf,\n"
         "                      the station's archive.sqlite3)\n"
         "  --help, --version\n";
}
