// The reason of a failed POSIX file call as the Windows error code that
// Windows gives for the same failure: one table for every platform that runs
// on a POSIX host (the fake desktop and the native POSIX calls), so that the
// unit tests see the reasons the native build gives.
#pragma once

#include "../platform.h"

namespace host {

// The Windows code for what errno said about path ("" when no path): a
// missing name is ERROR_PATH_NOT_FOUND when its folder is missing too.
DWORD ErrorFor(int error, const char* path);
// MoveFileEx's code: an existing target is ERROR_ALREADY_EXISTS there,
// where CreateFile's is ERROR_FILE_EXISTS.
DWORD MoveErrorFor(int error, const char* path);
// The errno that stands for a Windows code; 0 for none.
int ErrnoFor(DWORD code);
// Whether the folder of path is there (a bare name's is the current one).
bool FolderExists(const char* path);

}  // namespace host
