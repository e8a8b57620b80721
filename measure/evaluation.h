// Evaluation of every channel over the stored cycles: the grid's numbers, alarm colours,
// alarm beeps and the stop of a run on an alarm.
#pragma once

class TForm;

constexpr int AVERAGE_SPREAD_FIRST_INDEX = 11;

// Recomputes and shows all 32 channels for cycles 0 to ReadIndex, judges the shown ones
// during a run (or all at the end of a background run), and calls vTest_Stop when an alarm
// asked for it.
void vData_To_Interface(TForm* form);
