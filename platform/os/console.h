// What a program run from a script needs of its console: termination signals caught as a
// request, and whether standard error is a terminal (for a progress bar drawn in place).
#pragma once

// SIGINT, SIGTERM and SIGHUP from now on only note a request; the program acts on it when it
// looks. The first one noted stays.
void vTermination_Requests_Catch();
// A write to a pipe whose reader has gone fails with EPIPE instead of ending the program, so
// the write's caller reports it and the program ends with its own status.
void vBroken_Pipe_Ignore();
// The signal noted, 0 while none.
int iTermination_Requested();
// Forgets a noted request (tests).
void vTermination_Request_Forget();

bool bStandard_Error_Is_Terminal();
