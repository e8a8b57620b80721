// The line view's command line: where it listens (127.0.0.1:8080 unless --listen names another
// address) and which archive it shows (--archive, as a station names it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct LineViewOptions {
  std::string Address = "127.0.0.1";
  uint16_t Port = 8080;
  bool ListenNamed = false;  // --listen given
  std::string ArchiveUrl;    // empty: KIVMAR_ARCHIVE, /etc/kivmar/archive.conf, the station's file
  bool Help = false, Version = false;
  std::string Error;  // a refused command line, why
};

LineViewOptions ParseLineViewOptions(const std::vector<std::string>& args);
// "ADDR:PORT" with a numeric IPv4 address, or "[ADDR]:PORT" with an IPv6 one; port 1 to 65535.
bool bListen_Parse(const std::string& text, std::string& address, uint16_t& port, std::string& error);
// 127.0.0.0/8 or ::1.
bool bLoopback_Address(const std::string& address);
std::string sLine_View_Usage();
