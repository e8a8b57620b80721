// Starting, running and ending a measurement run, and preparing the store for one.
#pragma once

// Called by every read cycle of a run right after its message processing (in background mode
// too), when set, with ReadIndex at the cycle just stored: what supervises a run from outside
// (the batch mode) reports progress and may stop the run here exactly as "СТОП" does.
extern void (*RunCycleHook)();

class TForm;

// The whole run, inside the start button's click handler: prepare, open the board, then up to
// 32000 paced cycles; ends through vTest_Stop unless a cycle already ended it.
void vTest_Start(TForm* form);

// Ends the run: closes the board, shows the final evaluation, beeps, reports a lowered rate
// and gives the start button back its idle caption.
void vTest_Stop(TForm* form);

// Ends the run as vTest_Stop does, after a read whose failure was shown: the achieved rate is
// not told (the run's rate means nothing), the frequency edit still gets the requested rate back.
void vTest_Stop_After_Read_Failure(TForm* form);

// True once vTest_Stop has ended the run whose loop is on the stack, until that loop returns.
// Unlike StopRequested, no prepare of the store clears it, so "Очистить все" right after a stop
// cannot let the loop go on.
bool bTest_Stopped();

// full: zeroes the series and per-channel values, reloads the expected voltages, gives every
// label the button-face colour, clears StopRequested and ReadIndex. Always: reloads the four
// tolerances and clears RunActive.
void vTest_Prepare(bool full);
