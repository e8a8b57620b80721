// The four tolerance judgements of a channel and the first cycle from which the average spread
// is judged: one rule for the grid's colours during a run and for the run's result afterwards.
#pragma once

// The average spread is judged once this cycle index is stored (12 cycles and more).
constexpr int AVERAGE_SPREAD_FIRST_INDEX = 11;

// The tolerances by the grid's column captions, in the order the records list them.
enum TToleranceRule {
  TOLERANCE_OFFSET_ACCOUNTS,
  TOLERANCE_DELTAS,
  TOLERANCE_DELTA_AVERAGES,
  TOLERANCE_INPUTS
};
constexpr int TOLERANCE_RULE_COUNT = 4;
constexpr const char* TOLERANCE_CAPTIONS[TOLERANCE_RULE_COUNT] = {"Uсмещ.расч.", "Uразбр. макс.",
                                                                  "Uразбр.ср.", "Uсчит."};

// Offset-zero mode: the smallest spread, scaled, above its tolerance.
inline bool bOffset_Zero_Broken(float spread_min, float scale, float tolerance) {
  return spread_min * scale > tolerance;
}

// The average spread above its tolerance, once last_index (the latest stored cycle) reaches
// the first judged one.
inline bool bSpread_Average_Broken(float spread_average, float tolerance, int last_index) {
  return spread_average > tolerance && last_index >= AVERAGE_SPREAD_FIRST_INDEX;
}

// The largest spread above its tolerance.
inline bool bSpread_Max_Broken(float spread_max, float tolerance) {
  return spread_max > tolerance;
}

// The fixture's ladder rises from channel to channel: a reading that falls from the channel
// before by more than the tolerance is out of it (both channels are marked). The drop is taken
// for single readings or for several side by side as vectors.
template <class T>
inline T Input_Drop(T previous_input, T input) {
  return previous_input - input;
}
inline bool bInput_Drop_Beyond(float drop, float tolerance) {
  return drop > tolerance;
}
inline bool bInput_Drop_Broken(float previous_input, float input, float tolerance) {
  return bInput_Drop_Beyond(Input_Drop(previous_input, input), tolerance);
}
