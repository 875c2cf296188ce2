// The console's output code page for the run. The program's texts (titles,
// arguments, file names, messages) are in its own code page, UTF-8 by its
// manifest; the console is switched to it so that they show as they are, and
// switched back when the run ends, so the user's console stays as it was.
#pragma once

// Switches the console's output code page to the program's; nothing without
// a console or when they agree. With UTF-8, output to the console itself
// goes to it in whole lines, so that no character is split. True when it
// switched the code page, so that there is something to put back.
bool UseProgramCodePage();
// Puts back the code page UseProgramCodePage replaced, once. Safe to call
// from the console's Ctrl+C handler.
void RestoreConsoleCodePage();
