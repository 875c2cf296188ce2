// The processes above pixnab, for the console rule of both native
// backends: the terminal pixnab was typed in is the program that started
// its shell, or a script run from that shell, so its process is among
// these.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace native {

// The parent of a process, from /proc; 0 when it can't be read.
inline pid_t ParentOf(pid_t process) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(process));
  FILE* file = fopen(path, "re");
  if (file == nullptr) return 0;
  // "pid (name) state ppid ...": the name may hold blanks and parentheses,
  // so the fields after it start after its last ')'.
  char buffer[1024];
  size_t length = fread(buffer, 1, sizeof buffer - 1, file);
  fclose(file);
  buffer[length] = '\0';
  const char* end = strrchr(buffer, ')');
  int parent = 0;
  char state = 0;
  if (end == nullptr || sscanf(end + 1, " %c %d", &state, &parent) != 2) return 0;
  return static_cast<pid_t>(parent);
}

// pixnab's parent, its parent and so on up to init (not init itself).
inline std::vector<pid_t> Ancestors() {
  std::vector<pid_t> found;
  for (pid_t process = getppid(); process > 1 && found.size() < 64; process = ParentOf(process)) {
    found.push_back(process);
  }
  return found;
}

inline bool IsAncestor(const std::vector<pid_t>& ancestors, int64_t process) {
  return process > 1 && std::find(ancestors.begin(), ancestors.end(), process) != ancestors.end();
}

}  // namespace native
