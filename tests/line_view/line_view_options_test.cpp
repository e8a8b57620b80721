// Where the view listens: loopback unless the administrator names another address.
#include <gtest/gtest.h>

#include "line_view/line_view_options.h"

// Naming only an archive must not change the listening address.
TEST(LineViewOptions, LoopbackPort8080UnlessTold) {
  const LineViewOptions none = ParseLineViewOptions({});
  EXPECT_EQ(none.Error, "");
  EXPECT_EQ(none.Address, "127.0.0.1");
  EXPECT_EQ(none.Port, 8080);
  EXPECT_FALSE(none.ListenNamed);
  const LineViewOptions archive = ParseLineViewOptions({"--archive", "postgresql://view@db/line"});
  EXPECT_EQ(archive.ArchiveUrl, "postgresql://view@db/line");
  EXPECT_EQ(archive.Address, "127.0.0.1");
}

// An IPv6 address needs brackets, since in "::1:8080" nothing tells where the address ends and the
// port begins. Port 65536 is one past the largest, 0 is refused, and text after the digits is not
// ignored.
TEST(LineViewOptions, ListenAddresses) {
  const struct {
    std::string text, address;
    int port;  // 0: refused
  } cases[] = {
      {"0.0.0.0:80", "0.0.0.0", 80},
      {"192.0.2.7:8443", "192.0.2.7", 8443},
      {"[::1]:8080", "::1", 8080},
      {"[::]:9000", "::", 9000},
      {"localhost:8080", "", 0},  // a name is never looked up
      {"127.0.0.1", "", 0},
      {"127.0.0.1:0", "", 0},
      {"127.0.0.1:65536", "", 0},
      {"127.0.0.1:80x", "", 0},
      {"::1:8080", "", 0},
      {"[::1]8080", "", 0},
      {"", "", 0},
  };
  for (const auto& c : cases) {
    const LineViewOptions o = ParseLineViewOptions({"--listen", c.text});
    // For a refused text only the error is checked; address and port are left unexamined.
    if (c.port == 0) {
      EXPECT_NE(o.Error, "") << c.text;
    } else {
      EXPECT_EQ(o.Error, "") << c.text;
      EXPECT_EQ(o.Address, c.address);
      EXPECT_EQ(o.Port, c.port);
      EXPECT_TRUE(o.ListenNamed);
    }
  }
}

// Covers an option without its value, an empty value, an option given twice, an unknown option and
// a stray word. Each list needs at least one item, because the failure message prints the first.
TEST(LineViewOptions, RefusedCommandLines) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--listen"},
                                             {"--archive"},
                                             {"--archive", ""},
                                             {"--listen", "127.0.0.1:1", "--listen", "127.0.0.1:2"},
                                             {"--port", "80"},
                                             {"extra"}})
    EXPECT_NE(ParseLineViewOptions(args).Error, "") << args[0];
}

TEST(LineViewOptions, Loopback) {
  for (const char* yes : {"127.0.0.1", "127.8.9.10", "::1"}) EXPECT_TRUE(bLoopback_Address(yes)) << yes;
  for (const char* no : {"0.0.0.0", "128.0.0.1", "::", "192.0.2.1", "::ffff:127.0.0.1x"})
    EXPECT_FALSE(bLoopback_Address(no)) << no;
}
