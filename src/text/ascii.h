// Text rules that need no system: the case of ASCII letters, as the title
// match and the file name's extension both read it.
#pragma once

// Lowercases the letters A to Z in place; every other byte stays.
void LowercaseAscii(char* text);
