// The line view as a process, on SQLite and on the test's PostgreSQL server: seeded with the
// known line, started on a port of its own, its pages driven by Debian's chromium (the script
// beside this file), and where it listens. Skipped only when chromium is missing and
// KIVMAR_REQUIRE_BROWSER is not set.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "archive/archive_backends.h"
#include "line_view/line_seed.h"

namespace {

using namespace std::chrono_literals;

// A port no one listens on now (the kernel's choice for a socket bound to port 0).
int FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0)
    port = ntohs(a.sin_port);
  close(s);
  return port;
}

bool Connects(const char* address, int port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, address, &a.sin_addr);
  const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

// A program started with its own environment, its standard error into a file; stopped with
// SIGTERM when the object goes.
class Child {
 public:
  Child(const std::vector<std::string>& args, const std::vector<std::string>& env,
        const std::string& err_file) {
    pid_ = fork();
    if (pid_ == 0) {
      for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
      const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int out = open("/dev/null", O_WRONLY);
      dup2(err, 2);
      dup2(out, 1);
      std::vector<char*> argv;
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ~Child() { Stop(); }
  // The exit status once ended, -1 while it runs.
  int Ended() {
    if (pid_ <= 0) return status_;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return -1;
    pid_ = 0;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
  }
  int Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
      pid_ = 0;
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return status_;
  }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

std::string FileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) out += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
  return out + "\"";
}

class LineViewBrowser : public ArchiveTest {
 protected:
  std::vector<std::string> Environment() const {
    return {"TZ=UTC",         "HOME=" + folder_, "QT_QPA_PLATFORM=offscreen",
            "LANG=C.UTF-8",   "LC_ALL=C.UTF-8",  "XDG_RUNTIME_DIR=" + folder_,
            "KIVMAR_ARCHIVE="};
  }
  // Starts the view; false when it never answered (its standard error in the failure).
  bool StartView(std::unique_ptr<Child>& view, const std::vector<std::string>& extra, const char* address,
                 int port) {
    std::vector<std::string> args = {KIVMAR_LINE_VIEW_PROGRAM, "--archive", url_};
    args.insert(args.end(), extra.begin(), extra.end());
    view = std::make_unique<Child>(args, Environment(), folder_ + "/view.err");
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < until) {
      if (Connects(address, port)) return true;
      if (view->Ended() >= 0) break;
      std::this_thread::sleep_for(20ms);
    }
    ADD_FAILURE() << "the view did not answer: " << FileText(folder_ + "/view.err");
    return false;
  }
};

TEST_P(LineViewBrowser, PagesInChromium) {
  if (access("/usr/bin/chromium", X_OK) != 0) {
    if (std::getenv("KIVMAR_REQUIRE_BROWSER"))
      FAIL() << "KIVMAR_REQUIRE_BROWSER is set and /usr/bin/chromium is missing";
    GTEST_SKIP()
        << "Debian's chromium is not installed (apt-get install chromium); the browser test is skipped";
  }
  const std::string modules = std::string(KIVMAR_BROWSER_DIR) + "/node_modules/playwright-core";
  ASSERT_EQ(access(modules.c_str(), R_OK), 0) << "playwright-core is not installed in " << KIVMAR_BROWSER_DIR
                                              << " (the line_view_browser_setup test installs it)";
  {
    auto archive = Open();
    ASSERT_TRUE(archive);
    std::string error;
    ASSERT_TRUE(bSeed_Archive(*archive, sSeed_Today_Utc(), error)) << error;
  }
  const int port = FreePort();
  ASSERT_NE(port, 0);
  std::unique_ptr<Child> view;
  ASSERT_TRUE(StartView(view, {"--listen", "127.0.0.1:" + std::to_string(port)}, "127.0.0.1", port));

  // A batch run on the simulated board, filed into the same archive while the pages are open.
  const std::string settings = folder_ + "/settings.ini";
  {
    std::ifstream in(std::string(KIVMAR_SOURCE_DIR) + "/docs/examples/simulated-fixture.ini");
    std::ofstream out(settings);
    for (std::string line; std::getline(in, line);) {
      out << line << "\n";
      if (line == "[Settings_CheckBox]") out << "CheckBox_Settings_BackGround=1\n";
    }
    std::ofstream(folder_ + "/healthy.ini") << "[Device0]\n";
  }
  const std::vector<std::string> batch = {"/usr/bin/env", "HOME=" + folder_,
                                          "TZ=UTC",       "QT_QPA_PLATFORM=offscreen",
                                          KIVMAR_PROGRAM, "--batch",
                                          "--settings",   settings,
                                          "--simulation", folder_ + "/healthy.ini",
                                          "--serial",     "SN-LIVE",
                                          "--operator",   "Иванов",
                                          "--out",        folder_ + "/out",
                                          "--archive",    url_};
  std::string batch_json = "[";
  for (size_t i = 0; i < batch.size(); ++i) batch_json += (i ? "," : "") + Quoted(batch[i]);
  batch_json += "]";

  // Node finds playwright-core beside the script it runs: a copy of the script goes there.
  const std::string script = std::string(KIVMAR_BROWSER_DIR) + "/line_view_pages.mjs";
  std::filesystem::copy_file(std::string(KIVMAR_SOURCE_DIR) + "/tests/line_view_browser/line_view_pages.mjs",
                             script, std::filesystem::copy_options::overwrite_existing);
  const std::string shots =
      std::string(KIVMAR_BROWSER_DIR) + "/screenshots/" + (Server() ? "postgresql" : "sqlite");
  const std::string command = "cd " + std::string(KIVMAR_BROWSER_DIR) +
                              " && env LINE_VIEW_URL=http://127.0.0.1:" + std::to_string(port) + " SHOTS='" +
                              shots + "' CHROMIUM=/usr/bin/chromium BATCH_COMMAND='" + batch_json +
                              "' node " + script + " > '" + folder_ + "/browser.out' 2>&1";
  const int status = std::system(command.c_str());
  const std::string out = FileText(folder_ + "/browser.out");
  std::cout << out;
  EXPECT_EQ(status, 0) << out << "\nview: " << FileText(folder_ + "/view.err");
  EXPECT_NE(out.find(" passed, 0 failed"), std::string::npos);
  EXPECT_EQ(view->Stop(), 0) << "the view did not end cleanly on SIGTERM: "
                             << FileText(folder_ + "/view.err");
}

TEST_P(LineViewBrowser, ListensWhereNamedAndOnLoopbackByDefault) {
  {
    auto archive = Open();
    ASSERT_TRUE(archive);
    std::string error;
    ASSERT_TRUE(bSeed_Archive(*archive, sSeed_Today_Utc(), error)) << error;
  }
  // Named: 127.0.0.2 alone, not every address of the machine.
  const int port = FreePort();
  std::unique_ptr<Child> view;
  ASSERT_TRUE(StartView(view, {"--listen", "127.0.0.2:" + std::to_string(port)}, "127.0.0.2", port));
  EXPECT_FALSE(Connects("127.0.0.1", port));
  view.reset();
  // Not named: 127.0.0.1:8080, and never the wildcard address. Another program may hold 8080 on
  // this machine; the view then says it could not listen there, which names the same address.
  view = std::make_unique<Child>(std::vector<std::string>{KIVMAR_LINE_VIEW_PROGRAM, "--archive", url_},
                                 Environment(), folder_ + "/default.err");
  const auto until = std::chrono::steady_clock::now() + 20s;
  bool listening = false;
  while (std::chrono::steady_clock::now() < until && view->Ended() < 0 && !listening) {
    listening = FileText(folder_ + "/default.err").find("http://127.0.0.1:8080/") != std::string::npos;
    std::this_thread::sleep_for(20ms);
  }
  const std::string said = FileText(folder_ + "/default.err");
  if (listening) {
    // The kernel's own list of listening sockets: 127.0.0.1:8080 (0100007F:1F90), not 0.0.0.0:8080.
    const std::string tcp = FileText("/proc/net/tcp");
    EXPECT_NE(tcp.find("0100007F:1F90 00000000:0000 0A"), std::string::npos);
    EXPECT_EQ(tcp.find(" 00000000:1F90 00000000:0000 0A"), std::string::npos) << "8080 open on every address";
  } else {
    EXPECT_NE(said.find("127.0.0.1:8080"), std::string::npos) << said;
  }
  // A non-loopback address only when named, and a name is never resolved.
  Child refused({KIVMAR_LINE_VIEW_PROGRAM, "--archive", url_, "--listen", "localhost:8080"}, Environment(),
                folder_ + "/refused.err");
  while (refused.Ended() < 0) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(refused.Ended(), 2) << FileText(folder_ + "/refused.err");
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ArchiveTest);
INSTANTIATE_TEST_SUITE_P(Backends, LineViewBrowser, testing::Values(Backend::Sqlite, Backend::Postgresql),
                         BackendName);

}  // namespace
