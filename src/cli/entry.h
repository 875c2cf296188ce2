// The program's run from its arguments to its exit code (always 0).
#pragma once

// argv must be writable: the title search lowercases the window name in place.
int RunPixnab(int argc, char** argv);
