// What the POSIX file calls' stat says, as the Windows calls give it: one
// reading for every platform on a POSIX host.
#pragma once

#include <sys/stat.h>

#include "../platform.h"

namespace host {

// GetFileType's answer for the mode: a plain file or folder is a disk file;
// FILE_TYPE_UNKNOWN for a kind Windows has no name for.
DWORD FileTypeOf(mode_t mode);
// GetFileInformationByHandle's record of the file: size, links, and the
// device and inode as its volume and index.
void FileInformationOf(const struct stat& info, BY_HANDLE_FILE_INFORMATION& out);

}  // namespace host
