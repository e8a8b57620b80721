// Tests of the comedi board over the real libcomedi, whose system calls on /dev/comediN reach the
// preloaded stand-in of the kernel's comedi core (stand_in/comedi_kernel.cpp). Each test
// describes its rig in COMEDI_KERNEL; the run tag makes every test's rig a new one.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

// The rig of one test: which device files exist and what their boards' inputs carry.
class ComediKernelRig {
 public:
  ComediKernelRig& Boards(const std::string& numbers) { return Set("boards", numbers); }
  ComediKernelRig& Refused(const std::string& numbers) { return Set("refused", numbers); }
  ComediKernelRig& Volts(int device, const std::vector<double>& volts) {
    std::ostringstream text;
    text.precision(17);
    for (size_t i = 0; i < volts.size(); ++i) text << (i ? "," : "") << volts[i];
    return Set("volts" + std::to_string(device), text.str());
  }
  ComediKernelRig& RemoveAfterScans(int device, int scans) {
    return Set("remove" + std::to_string(device), std::to_string(scans));
  }
  // Puts the rig in place: the stand-in reads it at its next call.
  void Apply() const {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    setenv("COMEDI_KERNEL", ("run=" + std::string(test->name()) + text_).c_str(), 1);
  }

 private:
  ComediKernelRig& Set(const std::string& key, const std::string& value) {
    text_ += ";" + key + "=" + value;
    return *this;
  }
  std::string text_;
};

// Fails the test at once when the program runs without the stand-in: the real library would
// then reach the machine's own /dev/comedi files.
inline void RequireComediKernelStandIn() {
  ASSERT_NE(dlsym(RTLD_DEFAULT, "comedi_kernel_stand_in"), nullptr)
      << "the kernel's stand-in is not preloaded: run through ctest (LD_PRELOAD)";
}
