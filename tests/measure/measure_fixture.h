// The real window on the headless backend, found boards, and helpers to act during a run.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "measure/evaluation.h"
#include "support/app_fixture.h"

class MeasureFixture : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    RunStage2();
    vEvaluation_Cache_Reset();  // tests may fill the store by hand from here on
    Backend->Boxes.clear();
    Beeps.clear();
    Backend->OnProcessMessages = [this] {
      ++Calls;
      auto it = During.find(Calls);
      if (it != During.end()) it->second();
    };
  }

  // Runs the action inside the message processing of cycle k (the (k+1)-th processing).
  void AtCycle(int k, std::function<void()> action) { During[k + 1] = std::move(action); }

  void Press(const std::string& button) { Get<TButton>(button).Click(); }
  void StartRun() { Press("Button_Settings_Start_Stop"); }

  TLabel& Label(const std::string& prefix, int ch) { return Get<TLabel>(prefix + std::to_string(ch)); }
  TEdit& Frequency() { return Get<TEdit>("Edit_Settings_Board_Frequency"); }

  int BeepsOf(unsigned hz, unsigned ms) const {
    int n = 0;
    for (const auto& b : Beeps) n += (b.Hz == hz && b.Ms == ms) ? 1 : 0;
    return n;
  }

  // Expected voltages equal to the fixture's, so no spread alarm rises by itself.
  void AccountsFromFixture() {
    for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
      Get<TEdit>("Edit_Accounts_Channel" + std::to_string(ch))
          .SetText(FloatToStr(Board->Device(0).Volts[ch]));
    }
  }

  int Calls = 0;
  std::map<int, std::function<void()>> During;
};
