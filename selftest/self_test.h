// The self-test of the fixture's voltage dividers, judged from the readings of the last run.
#pragma once

#include <string>
#include <vector>

// Asks the operator, then reports the spread of the steps between neighbouring channels, every
// step outside 0.1 V to 0.2 V and every channel that strayed more than 0.0574 V from its
// expected voltage, one message box each. Reads the measurement store; changes nothing.
void vBoard_Self_Test();

// The caption of every box of the self-test.
extern const char* const SELF_TEST_CAPTION;
// The question that opens the self-test.
extern const char* const SELF_TEST_QUESTION;
// Shown in place of the spread verdict when every step is 0 V, so no spread can be judged.
extern const char* const SELF_TEST_NO_STEPS_WARNING;

// What the last self-test found, for the run's records: every box it showed after the
// question was answered Yes, in order, with its icon; cleared when a self-test starts.
struct SelfTestFinding {
  std::string Text;
  unsigned Icon = 0;  // MB_ICONERROR, MB_ICONWARNING or 0
};
extern std::vector<SelfTestFinding> SelfTestFindings;
// Whether the last self-test went through to its end (the question answered Yes).
extern bool SelfTestCompleted;
