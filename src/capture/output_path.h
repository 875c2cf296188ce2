// What the program reads from the output path before it writes anything:
// the extension that picks the format, and a name that is no file at all.
#pragma once

// The '.' that begins the extension: the last '.' of the file name, which
// is what follows the path's last folder separator; null when the file
// name has none. A '.' in a folder's name is no extension.
char* ExtensionOf(char* path);
// Whether the file name opens a device wherever it stands (Windows: CON,
// NUL, COM1, ..., also with an extension).
bool NamesDevice(const char* path);
