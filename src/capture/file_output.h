// Writing a file so that a reader never sees a half-written one: the bytes go
// to a temporary file in the same folder, which replaces the target only
// after every write and the close have succeeded.
//
// The folder may be shared with people who wish us harm: the temporary file
// is always a new one of our own (made exclusively, under a name with an
// unpredictable part, never through a link), and only plain files are
// written. The replacement keeps what the old file was: its attributes,
// owner and access rights; a file with several names is written in place,
// so that every name shows the new picture.
//
// Two cases get the plain write in place instead, because replacing would
// lose a picture that writing in place still saves: a folder so deep that
// no temporary name beside the target fits the path limit, and a target
// that another program holds open in a way that forbids replacing it but
// allows writing (a viewer sharing read and write, not delete).
#pragma once

#include <cstddef>

#include "platform/platform.h"

// Writes size bytes from data as the file at path. False on any failure,
// with the system's reason (an error code as GetLastError gives it) in
// failure; no temporary file is left, and an existing target is left
// untouched unless it was being written in place. A Ctrl+C during the
// write lets it finish first (interrupt.h); one that is ending the process
// already lets nothing start (false, failure 0).
bool WriteFileWhole(const char* path, const void* data, size_t size, DWORD& failure);

// The system's text for a failure's reason, without its line break, in
// text; "error <code>" when the system has none.
void DescribeFailure(DWORD reason, char* text, size_t size);
