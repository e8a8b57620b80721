// A run's verdict and its texts, the one table every output, the archive's figures and the
// journal take them from.
#pragma once

#include <string>

enum class Verdict { Passed, Failed, Simulated };
constexpr int VERDICT_COUNT = 3;

// In the enumeration's order; also the order the journal offers them in a filter.
inline constexpr const char* VERDICT_TEXTS[VERDICT_COUNT] = {"ГОДЕН", "НЕ ГОДЕН", "ИМИТАЦИЯ"};

constexpr const char* sVerdict_Text(Verdict verdict) {
  return VERDICT_TEXTS[static_cast<int>(verdict)];
}

inline constexpr const char* VERDICT_PASSED = sVerdict_Text(Verdict::Passed);
inline constexpr const char* VERDICT_FAILED = sVerdict_Text(Verdict::Failed);
// A run on the simulated device library, whatever its figures say.
inline constexpr const char* VERDICT_SIMULATED = sVerdict_Text(Verdict::Simulated);

// True for one of the texts above, spelled exactly.
bool bVerdict_Text(const std::string& text);
