// Files and folders as every test suite reads them: whole files, sorted
// folder listings, and temporary folders made and removed without a shell.
#pragma once

#include <string>
#include <vector>

namespace support {

// The bytes of the file; "" when it cannot be read.
std::string ReadFile(const std::string& path);
bool WriteFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
// The names in the folder, sorted; none when it cannot be read.
std::vector<std::string> ListFolder(const std::string& path = ".");
// A new empty folder under $TMPDIR (or /tmp) whose name starts with
// `prefix`; "" when none can be made.
std::string MakeTempFolder(const std::string& prefix);
// Removes the folder and everything in it; false when something stays.
bool RemoveTree(const std::string& path);

}  // namespace support
