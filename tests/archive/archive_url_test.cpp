// Which archive a station uses, and how a server URL is read.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/archive/archive.h"
#include "platform/archive/archive_url.h"

namespace {

TEST(ArchiveUrlChosen, OptionThenEnvironmentThenConfThenDefault) {
  const std::string conf = "# the line's archive\n\n  url = postgresql://kivmar@archive-host/kivmar  \n";
  struct Case {
    const char* name;
    std::string option;
    const char* env;
    std::string conf;
    std::string expected;
  };
  const Case cases[] = {
      {"option first", "/srv/a.sqlite3", "postgresql://e@h/db", conf, "/srv/a.sqlite3"},
      {"environment next", "", "postgresql://e@h/db", conf, "postgresql://e@h/db"},
      {"empty environment counts as unset", "", "", conf, "postgresql://kivmar@archive-host/kivmar"},
      {"unset environment", "", nullptr, conf, "postgresql://kivmar@archive-host/kivmar"},
      {"no conf", "", nullptr, "", "/home/t/Записи/archive.sqlite3"},
      {"conf with only comments", "", nullptr, "# url=postgresql://x@y/z\n",
       "/home/t/Записи/archive.sqlite3"},
      {"conf with an empty url", "", nullptr, "url=\n", "/home/t/Записи/archive.sqlite3"},
      {"the last url line counts", "", nullptr, "url=/a\nother=1\nurl=/b\n", "/b"},
      {"no spaces needed, CRLF lines", "", nullptr, "url=/srv/archive.sqlite3\r\n", "/srv/archive.sqlite3"},
      {"a key that only starts with url", "", nullptr, "urls=/x\n", "/home/t/Записи/archive.sqlite3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ArchiveUrlChosen(c.option, c.env, c.conf, "/home/t/Записи/archive.sqlite3"), c.expected);
  }
}

TEST(ArchiveUrlChosen, TheStationReadsItsEnvironmentAndConfFile) {
  const std::string conf =
      std::filesystem::temp_directory_path() / ("kivmar-archive-conf-" + NewArchiveUid());
  std::ofstream(conf) << "# shared archive of line 3\nurl=postgresql://kivmar@archive-host/kivmar\n";
  const char* saved = std::getenv("KIVMAR_ARCHIVE");
  const std::string saved_value = saved ? saved : "";
  unsetenv("KIVMAR_ARCHIVE");
  EXPECT_EQ(ArchiveUrlForStation("", "/d.sqlite3", conf), "postgresql://kivmar@archive-host/kivmar");
  EXPECT_EQ(ArchiveUrlForStation("", "/d.sqlite3", conf + ".missing"), "/d.sqlite3");
  setenv("KIVMAR_ARCHIVE", "/e.sqlite3", 1);
  EXPECT_EQ(ArchiveUrlForStation("", "/d.sqlite3", conf), "/e.sqlite3");
  EXPECT_EQ(ArchiveUrlForStation("/o.sqlite3", "/d.sqlite3", conf), "/o.sqlite3");
  if (saved)
    setenv("KIVMAR_ARCHIVE", saved_value.c_str(), 1);
  else
    unsetenv("KIVMAR_ARCHIVE");
  std::filesystem::remove(conf);
}

TEST(ArchiveServerUrl, PartsAreReadAsLibpqWouldTakeThem) {
  using Options = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    std::string url;
    ArchiveServerAddress expected;
  };
  const Case cases[] = {
      {"postgresql://kivmar@archive-host/kivmar", {"kivmar", "archive-host", "", "kivmar", {}}},
      {"postgres://kivmar@archive-host:5433/kivmar", {"kivmar", "archive-host", "5433", "kivmar", {}}},
      {"postgresql://user@host:6000/db?host=/socket/dir&sslmode=require",
       {"user", "/socket/dir", "6000", "db", Options{{"sslmode", "require"}}}},
      {"postgresql://u@/db?host=%2Ftmp%2Fkivmar%20pg", {"u", "/tmp/kivmar pg", "", "db", {}}},
      {"postgresql:///db?host=/run/postgresql", {"", "/run/postgresql", "", "db", {}}},
      {"postgresql://?service=line3", {"", "", "", "", Options{{"service", "line3"}}}},
      {"postgresql://[::1]:5432/db", {"", "::1", "5432", "db", {}}},
      {"postgresql://h/db?connect_timeout=2&application_name=kivmar_adc",
       {"", "h", "", "db", Options{{"connect_timeout", "2"}, {"application_name", "kivmar_adc"}}}},
      {"postgresql://h/db?service=line3", {"", "h", "", "db", Options{{"service", "line3"}}}},
      {"postgresql://h?dbname=d&user=u&port=1", {"u", "h", "1", "d", {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    ArchiveServerAddress address;
    std::string error;
    ASSERT_TRUE(ParseServerArchiveUrl(c.url, address, error)) << error;
    EXPECT_EQ(address.User, c.expected.User);
    EXPECT_EQ(address.Host, c.expected.Host);
    EXPECT_EQ(address.Port, c.expected.Port);
    EXPECT_EQ(address.Database, c.expected.Database);
    EXPECT_EQ(address.Options, c.expected.Options);
  }
}

TEST(ArchiveServerUrl, BadOrUnsafeUrlsAreRefusedWithAReason) {
  const char* bad[] = {
      "postgresql://h:port/db",                       // port not a number
      "postgresql://h/db?sslmode=require host=evil",  // a value that would add a keyword of its own
      "postgresql://h/db?sslmode='x'",
      "postgresql://h/db?options=-c%20x",  // keywords beyond the known few
      "postgresql://h/db?host=",
      "postgresql://h/a/b",
      "postgresql://h/db?host=%00",
      "postgresql://h/db?x",
      "postgresql://[::1/db",
      // A server and a database are named, or the URL cannot be right.
      "postgresql:///db",
      "postgresql://",
      "postgresql://h",
      "postgresql://h/",
      "postgresql://kivmar@/db",
      "postgresql://h/?user=kivmar",
      // A name that libpq would read as a connection text of its own.
      "postgresql://h/host=evil%20dbname=x",
      "postgresql://h/db?dbname=postgresql%3A%2F%2Fother%2Fdb",
  };
  for (const char* url : bad) {
    SCOPED_TRACE(url);
    ArchiveServerAddress address;
    std::string error;
    EXPECT_FALSE(ParseServerArchiveUrl(url, address, error));
    EXPECT_NE(error.find("Адрес архива"), std::string::npos) << error;
  }
}

TEST(ArchiveServerUrl, APasswordIsRefusedWithoutRepeatingIt) {
  const char* with_password[] = {
      "postgresql://kivmar:Sekr3t-pw@archive-host/kivmar",
      "postgresql://kivmar:@archive-host/kivmar",
      "postgresql://archive-host/kivmar?password=Sekr3t-pw",
      "postgresql://archive-host/kivmar?user=k&password=Sekr3t-pw&sslmode=require",
      // The same, however it is spelt.
      "postgresql://kivmar%3ASekr3t-pw@archive-host/kivmar",
      "postgresql://kivmar%3aSekr3t-pw@archive-host/kivmar",
      "postgresql://kivmar%3ASekr3t-pw%40archive-host/kivmar",
      "postgresql://archive-host/kivmar?PASSWORD=Sekr3t-pw",
      "postgresql://archive-host/kivmar?Password=Sekr3t-pw",
      "postgresql://archive-host/kivmar?%70assword=Sekr3t-pw",
      "postgresql://archive-host/kivmar?pass%77ord=Sekr3t-pw",
      "postgresql://archive-host/kivmar?%50%41%53%53%57%4F%52%44=Sekr3t-pw",
      "postgresql://archive-host/kivmar?user=kivmar%3ASekr3t-pw",
      "postgresql://archive-host/kivmar?host=kivmar%3ASekr3t-pw%40archive-host",
      "postgresql://archive-host/kivmar?dbname=kivmar%20password%3DSekr3t-pw",
      "postgresql://archive-host/password%3DSekr3t-pw",
      "postgres://kivmar:Sekr3t-pw@archive-host:5432/kivmar?sslmode=require",
  };
  for (const char* url : with_password) {
    SCOPED_TRACE(url);
    ArchiveServerAddress address;
    std::string error;
    EXPECT_FALSE(ParseServerArchiveUrl(url, address, error));
    EXPECT_NE(error.find("~/.pgpass"), std::string::npos) << error;
    EXPECT_EQ(error.find("Sekr3t"), std::string::npos) << error;
    // The check before a run, and opening the archive, say the same, before any connection or
    // spool is made.
    EXPECT_FALSE(ArchiveUrlAccepted(url, error));
    EXPECT_NE(error.find("~/.pgpass"), std::string::npos) << error;
    EXPECT_EQ(error.find("Sekr3t"), std::string::npos) << error;
    auto archive = OpenArchive(url, "/nonexistent/spool.sqlite3", error);
    EXPECT_FALSE(archive);
    EXPECT_NE(error.find("~/.pgpass"), std::string::npos) << error;
    EXPECT_EQ(error.find("Sekr3t"), std::string::npos) << error;
  }
}

// A file archive is a regular file, or one not there yet; nothing that only looks like a path.
class ArchiveUrlAcceptedTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / ("kivmar-archive-path-" + NewArchiveUid());
    std::filesystem::create_directory(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path folder_;
};

TEST_F(ArchiveUrlAcceptedTest, RefusesWhatCannotHoldAnArchiveAndSaysWhy) {
  const std::string file = folder_ / "archive.sqlite3";
  std::ofstream(file) << "";
  std::filesystem::create_symlink(file, folder_ / "link.sqlite3");
  const std::string fifo = folder_ / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string socket_path = folder_ / "socket";
  const int socket_fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
  ASSERT_EQ(bind(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  struct Case {
    std::string url;
    std::string reason;
  };  // reason empty: accepted
  const Case cases[] = {
      {file, ""},
      {folder_ / "link.sqlite3", ""},
      {folder_ / "new.sqlite3", ""},
      {"postgresql://kivmar@archive-host/kivmar", ""},
      {"postgresql://kivmar@/kivmar?host=/run/postgresql", ""},
      {folder_.string(), "это папка, а не файл"},
      {folder_.string() + "/", "это папка, а не файл"},
      {"/dev/null", "это устройство, а не файл"},
      {fifo, "это именованный канал, а не файл"},
      {socket_path, "это сокет, а не файл"},
      {":memory:", "хранится в файле"},
      {"file::memory:?cache=shared", "хранится в файле"},
      {"", "Путь архива не задан"},
      {file + "/inner.sqlite3", "файла быть не может"},
      {"postgresql:///kivmar", "не указан узел сервера"},
      {"postgresql://archive-host", "не указана база данных"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    std::string error = "stale";
    const bool accepted = ArchiveUrlAccepted(c.url, error);
    EXPECT_EQ(accepted, c.reason.empty()) << error;
    if (accepted) {
      EXPECT_EQ(error, "");
      continue;
    }
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    // Opening it says the same and makes nothing: no archive appears in memory or in a folder.
    std::string open_error;
    EXPECT_FALSE(OpenArchive(c.url, (folder_ / "spool.sqlite3").string(), open_error));
    EXPECT_EQ(open_error, error);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "spool.sqlite3"));
  }
  close(socket_fd);
}

TEST(ArchiveUid, UidsAre128RandomBitsInHex) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    std::string uid = NewArchiveUid();
    ASSERT_EQ(uid.size(), 32u);
    EXPECT_EQ(uid.find_first_not_of("0123456789abcdef"), std::string::npos) << uid;
    seen.insert(uid);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

}  // namespace
