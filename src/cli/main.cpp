// pixnab: screenshots from the command line.
//
// A run goes through fixed phases: the argument scan (cli/args) sorts and
// checks every argument into RunSettings, switch processing (cli/switches)
// applies the switches in command-line order and may carry out an action
// (window list, show, info, help), and the capture run (cli/capture_run)
// takes the pictures: window services (windows/) find and prepare the
// target, the capture (capture/) copies the screen and writes the file.
// Every Windows call goes through platform/platform.h. Start reading at
// RunPixnab in cli/entry.cpp.
#include "entry.h"

int main(int argc, char** argv) { return RunPixnab(argc, argv); }
