// Ctrl+C during a capture run. One that comes while a picture is being
// written lets that write finish, with its rename, or remove its temporary
// file, and then the run ends; one that comes at any other moment ends the
// process at once. The exit code is 0 either way, and no file is left half
// written. Closing the console (and logoff and shutdown) is taken the same
// way: the system ends the process once the handler returns, so the handler
// waits for the write on its way (a few seconds at most).
//
// The handler may run on a thread of its own (the Windows console starts
// one for each Ctrl+C) or interrupt the program's one thread (a POSIX
// signal), so it never waits for the writer: one atomic state says whether
// a write is on its way, and the handler either ends the process or leaves
// the ending to the writer.
#pragma once

// Installs the handler for Ctrl+C, Ctrl+Break and the closing console (the
// run goes on without it when the console refuses) and forgets an earlier
// Ctrl+C.
void InstallInterruptHandler();
// Forgets an earlier Ctrl+C without installing anything: a process that
// goes on after one (the unit tests) starts anew.
void ForgetInterrupt();

// What a Ctrl+C that ends the process at once does first (null: nothing),
// such as giving the console back what the run changed. It may run on the
// console's own thread: it must not wait for the program.
void SetInterruptEndAction(void (*action)());

// Around each file write. BeginWrite is false when a Ctrl+C is ending the
// process right now: nothing is to be written then.
bool BeginWrite();
void EndWrite();

// Whether a Ctrl+C came during a write: the run ends after that picture.
bool InterruptRequested();
