// Ctrl+C during a capture run. One that comes while a picture is being
// written lets that write finish, with its rename, or remove its temporary
// file, and then the run ends; one that comes at any other moment ends the
// process at once. A write that hangs (a stalled network or FUSE file) is
// given up by a second Ctrl+C, or when it has not finished a few seconds
// after the first: the file on its way is removed, one line on standard
// error says so, and the process ends. The exit code is 0 either way, and
// no file is left half written. Closing the
// console (and logoff and shutdown) is taken the same way: the system ends
// the process once the handler returns, so the handler waits for the write
// on its way (the same few seconds at most).
//
// The handler may run on a thread of its own (the Windows console starts
// one for each Ctrl+C, the native program one for each signal) or
// interrupt the program's one thread (a POSIX signal handler, the fake
// desktop), so it never takes a lock the writer holds: one atomic state
// says whether a write is on its way, and the handler either ends the
// process or leaves the ending to the writer. Only on a thread of its own
// does it wait for the write.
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

// What an end that gives a write up tells (null: nothing), with the name
// the write was for. It runs on the thread that gives up, right before the
// process ends: it must not wait for the program.
void SetWriteGivenUpAction(void (*action)(const char* target));

// Around each file write, for the file `target`. BeginWrite is false when a
// Ctrl+C is ending the process right now: nothing is to be written then.
bool BeginWrite(const char* target);
void EndWrite();
// Between them, the file the write has made and not yet put in its place
// (its temporary file, or the target being written in place): an end that
// gives the write up removes it. Null: none (any more).
void NoteFileOnItsWay(const char* path);
// The picture is in its place: an end now gives up nothing and tells
// nothing.
void NoteFileInPlace();

// Whether a Ctrl+C came during a write: the run ends after that picture.
bool InterruptRequested();
