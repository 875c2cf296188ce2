// The rules of file names that differ between the systems pixnab runs on:
// Windows (which the fake desktop models too) and POSIX. Each platform links
// its own: src/platform/windows_file_names.cpp or x11/posix_file_names.cpp.
#pragma once

// Where the file name in path begins: after its last folder separator ('\',
// '/' and a drive's ':' on Windows, '/' on POSIX), or path itself.
const char* FileNameOf(const char* path);
// Whether a file name (as FileNameOf gives it) opens a device in whatever
// folder it stands, as CON, NUL or COM1 do on Windows, also with an
// extension and in any case. No name does on POSIX.
bool IsDeviceName(const char* fileName);
