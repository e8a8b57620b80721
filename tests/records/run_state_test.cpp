// The run state the window, the records and the batch mode ask: each situation of the engine's
// flags gives one state, and in a real run the state agrees with what the start button shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/run_state.h"
#include "records_fixture.h"
#include "store/run_loop.h"

namespace {

// One row of the table: the flags to set and the state they must give. Rows are filled by
// position, and neighbouring bools swapped by mistake would still compile.
struct FlagsCase {
  const char* Situation;
  bool RunActive;
  // Stays set after a stopped run, so alone it does not mean Stopping: with the loop gone and
  // nothing stored the state is Idle.
  bool StopRequested;
  bool OnStack;
  // With the loop still on the stack this gives Stopping even when the stop request has been
  // cleared.
  bool Stopped;
  // A stored result gives Ended even while the loop is still on the stack, but an active store
  // outranks it and gives Running.
  bool RunStored;
  RunState Expected;
};

const FlagsCase kFlagsCases[] = {
    {"program start", false, false, false, false, false, RunState::Idle},
    {"range pass, before the store is active", false, false, true, false, false, RunState::Running},
    {"cycles going", true, false, true, false, false, RunState::Running},
    {"\"Очистить все\" during the run", false, false, true, false, false, RunState::Running},
    {"\"СТОП\" asked, its stop under way", false, true, true, false, false, RunState::Stopping},
    {"stopped, the loop yet to return", false, true, true, true, false, RunState::Stopping},
    {"stopped, then \"Очистить все\" in the same processing", false, false, true, true, false,
     RunState::Stopping},
    {"closed during the run: the close took the result", false, true, true, true, true, RunState::Ended},
    {"the loop has returned, result not yet taken", false, true, false, false, false, RunState::Idle},
    {"run ended and stored", false, true, false, false, true, RunState::Ended},
    {"\"Очистить все\" after the run", false, false, false, false, false, RunState::Idle},
    {"active store outside a loop", true, false, false, false, true, RunState::Running},
};

// The cases write straight into global flags, so the fixture saves them first and puts them back,
// or later tests in the same program would start from an invented state.
class RunStateFlags : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_store_active_ = MeasurementStore.RunActive;
    saved_store_stop_ = MeasurementStore.StopRequested;
    saved_loop_ = RunLoop;
    saved_stored_ = RunRecord.RunStored;
  }
  void TearDown() override {
    MeasurementStore.RunActive = saved_store_active_;
    MeasurementStore.StopRequested = saved_store_stop_;
    RunLoop = saved_loop_;
    RunRecord.RunStored = saved_stored_;
  }

 private:
  bool saved_store_active_ = false;
  bool saved_store_stop_ = false;
  RunLoopData saved_loop_;
  bool saved_stored_ = false;
};

TEST_F(RunStateFlags, EachSituationOfTheEngineGivesItsState) {
  for (const FlagsCase& c : kFlagsCases) {
    // Every flag is set anew on each pass, so no row depends on the one before it.
    MeasurementStore.RunActive = c.RunActive;
    MeasurementStore.StopRequested = c.StopRequested;
    RunLoop = RunLoopData{c.OnStack, c.Stopped};
    RunRecord.RunStored = c.RunStored;
    // Comparing names makes a failure print words such as "running" instead of enum numbers. It
    // relies on the names being distinct, which the next test checks.
    EXPECT_STREQ(sRun_State_Name(eRun_State()), sRun_State_Name(c.Expected)) << c.Situation;
  }
}

TEST(RunStateNames, EachStateHasItsOwnName) {
  // Held as std::string so that the comparison is by text, not by pointer.
  const std::vector<std::string> names = {sRun_State_Name(RunState::Idle), sRun_State_Name(RunState::Running),
                                          sRun_State_Name(RunState::Stopping),
                                          sRun_State_Name(RunState::Ended)};
  EXPECT_EQ(names, (std::vector<std::string>{"idle", "running", "stopping", "ended"}));
}

// A real run on the simulated board, the state asked at each step the operator can take.
class RunStateInARun : public RecordsFixture {
 protected:
  struct Seen {
    std::string At;
    RunState State;
    std::string Caption;
  };

  // Notes the state and the button's caption together at one moment; they are compared after the
  // run, when all the steps are in.
  void vSee(const std::string& at) {
    seen_.push_back({at, eRun_State(), Form->Button_Settings_Start_Stop->Caption()});
  }

  std::vector<Seen> seen_;
};

TEST_F(RunStateInARun, TheStateFollowsTheRunAsTheStartButtonShowsIt) {
  vOpen_On(DefaultSimScenario());
  vSee("before the run");
  // The callback runs inside the loop, so what it sees is the state with the loop still on the
  // stack.
  vRun_With([&](int cycle) {
    if (cycle == 10) vSee("cycle 10");
    if (cycle == 20) {
      // Clearing must not end the run: the state noted next is still Running.
      Form->Button_Settings_Delete_Values->Click();
      vSee("\"Очистить все\" during the run");
    }
    if (cycle == 30) {
      // The click only asks for the stop; the loop can return only after this callback does, hence
      // Stopping and not Ended.
      Form->Button_Settings_Start_Stop->Click();
      vSee("\"СТОП\", the loop yet to return");
      // Clearing now must neither revive the run nor make it look idle: the state stays Stopping.
      Form->Button_Settings_Delete_Values->Click();
      vSee("\"Очистить все\" after \"СТОП\" in the same processing");
    }
  });
  vSee("after the run");
  // Clearing after the loop has returned drops the ended run, so the state goes from Ended back to
  // Idle.
  Form->Button_Settings_Delete_Values->Click();
  vSee("\"Очистить все\" after the run");

  // One state for each vSee call, in call order; a step added above needs its entry here.
  const std::vector<RunState> expected = {RunState::Idle,     RunState::Running,  RunState::Running,
                                          RunState::Stopping, RunState::Stopping, RunState::Ended,
                                          RunState::Idle};
  // The loop below indexes both lists together, so a step that was never reached, such as cycle
  // 30, must stop the test here.
  ASSERT_EQ(seen_.size(), expected.size());
  for (size_t i = 0; i < seen_.size(); ++i) {
    EXPECT_STREQ(sRun_State_Name(seen_[i].State), sRun_State_Name(expected[i])) << seen_[i].At;
    // "СТОП" shows exactly while a run goes on: the state never needs the caption to know it.
    EXPECT_EQ(seen_[i].Caption == "СТОП", seen_[i].State == RunState::Running) << seen_[i].At;
  }
}

}  // namespace
