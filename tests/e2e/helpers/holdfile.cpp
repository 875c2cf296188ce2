// holdfile: keeps a file open, as a picture viewer or an editor does, until
// its standard input ends, so that the end-to-end tests can write over a
// picture that another program holds.
//   holdfile <path> <access> <share>
//     access: r (GENERIC_READ), w (GENERIC_WRITE) or rw
//     share:  any of r, w, d (FILE_SHARE_READ, _WRITE, _DELETE), or - for none
// Opens an existing file, prints "held" once it is open, or "failed <code>"
// with GetLastError and exit code 1.
#include <windows.h>

#include <cstdio>
#include <cstring>

static DWORD Flags(const char* letters, const char* known, const DWORD* values) {
  DWORD flags = 0;
  for (const char* at = letters; *at != '\0'; ++at) {
    const char* found = strchr(known, *at);
    if (found != nullptr) flags |= values[found - known];
  }
  return flags;
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: holdfile <path> <access> <share>\n");
    return 2;
  }
  const DWORD accessValues[] = {GENERIC_READ, GENERIC_WRITE};
  const DWORD shareValues[] = {FILE_SHARE_READ, FILE_SHARE_WRITE, FILE_SHARE_DELETE};
  HANDLE file = CreateFileA(argv[1], Flags(argv[2], "rw", accessValues),
                            Flags(argv[3], "rwd", shareValues), nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    printf("failed %lu\n", static_cast<unsigned long>(GetLastError()));
    fflush(stdout);
    return 1;
  }
  printf("held\n");
  fflush(stdout);
  while (getchar() != EOF) {
  }
  CloseHandle(file);
  return 0;
}
