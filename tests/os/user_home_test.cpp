// The user's home with HOME unset or relative: the password database's, so a script or service
// run without HOME still finds the user's settings and documents folders.
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/os/user_folders.h"

namespace {

// Sets or unsets one variable for the test's length, restoring it after.
class EnvironmentVariable {
 public:
  EnvironmentVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~EnvironmentVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

std::string PasswordHome() {
  const passwd* entry = getpwuid(getuid());
  return entry && entry->pw_dir ? entry->pw_dir : "";
}

TEST(UserHome, AnAbsoluteHomeIsTheHome) {
  EnvironmentVariable home("HOME", "/srv/station");
  EXPECT_EQ(UserHomeFolder(), "/srv/station");
}

TEST(UserHome, WithHomeUnsetOrRelativeThePasswordDatabaseGivesIt) {
  const std::string expected = PasswordHome();
  ASSERT_FALSE(expected.empty()) << "this user has a home in the password database";
  for (const char* value : {static_cast<const char*>(nullptr), "", "relative/home"}) {
    EnvironmentVariable home("HOME", value);
    EXPECT_EQ(UserHomeFolder(), expected) << (value ? value : "unset");
  }
}

// The settings folder follows: with neither XDG_CONFIG_HOME nor HOME it is below the user's home
// from the password database, not empty (which once put a script's settings nowhere).
TEST(UserHome, TheSettingsFolderIsFoundWithHomeUnset) {
  const std::string program = "kivmar-home-test-" + std::to_string(getpid());
  const std::filesystem::path expected = std::filesystem::path(PasswordHome()) / ".config" / program;
  EnvironmentVariable xdg("XDG_CONFIG_HOME", nullptr);
  EnvironmentVariable home("HOME", nullptr);
  EXPECT_EQ(UserConfigFolder(program), expected.string());
  std::error_code ignored;
  std::filesystem::remove(expected, ignored);  // only the empty folder this test made
}

}  // namespace
