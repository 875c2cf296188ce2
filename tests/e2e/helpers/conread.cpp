// conread: writes what the console it runs in shows, for the end-to-end
// tests to see the characters a program printed there as the user sees them.
//   conread <file>   writes "cp=<output code page>" and then every line of
//                    the console's screen buffer that is not blank, in UTF-8
//                    with the trailing blanks removed. Exit code 0, 1 when
//                    there is no console buffer, 2 when the file can't be
//                    written.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  HANDLE out = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (out == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(out, &info)) return 1;
  FILE* file = fopen(argv[1], "wb");
  if (!file) return 2;
  fprintf(file, "cp=%u\n", GetConsoleOutputCP());
  std::vector<wchar_t> row(info.dwSize.X);
  for (SHORT y = 0; y < info.dwSize.Y; ++y) {
    DWORD read = 0;
    ReadConsoleOutputCharacterW(out, row.data(), info.dwSize.X, COORD{0, y}, &read);
    while (read > 0 && row[read - 1] == L' ') --read;
    if (read == 0) continue;
    int size = WideCharToMultiByte(CP_UTF8, 0, row.data(), static_cast<int>(read), nullptr, 0,
                                   nullptr, nullptr);
    std::string text(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, row.data(), static_cast<int>(read), &text[0], size, nullptr,
                        nullptr);
    fprintf(file, "%s\n", text.c_str());
  }
  fclose(file);
  CloseHandle(out);
  return 0;
}
