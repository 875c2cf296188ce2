// Programs started by the end-to-end cases, on Windows and under Wine alike:
// CreateProcessW with the standard streams on pipes, every process in a job
// object of its own, so that whatever it starts in turn ends with it (a
// time-out or the end of the object ends the whole job).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace e2e {

// What a finished program left: its standard output as raw bytes, the same
// with CR LF turned into LF, its standard error and its exit code.
struct RunResult {
  std::string raw;
  std::string text;
  std::string errors;
  int exitCode = -1;      // -1 when it did not exit by itself
  bool timedOut = false;
  double seconds = 0;
};

struct RunOptions {
  std::string workDir;        // default: the current case's folder
  std::string input;          // written to standard input, which is then closed
  bool inputFromDevNull = false;
  double timeoutSeconds = 20;
  DWORD creationFlags = 0;    // CREATE_NEW_CONSOLE for a console window of its own
  // How long what the program started may go on after its end before it
  // is ended too.
  double stragglerSeconds = 0;
};

// The command line of a program and its arguments, quoted as the C runtime
// reads it back (backslashes before a quote doubled).
std::wstring CommandLine(const std::string& exe, const std::vector<std::string>& args);
std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);

// Runs the program to its end (or the time-out) with its output collected.
RunResult RunExe(const std::string& exe, const std::vector<std::string>& args,
                 const RunOptions& options = {});

// A program that runs beside the case, its standard output read line by
// line (with errorsToOutput its standard error too; else that goes to the
// cases' own). With inConsole it runs in a console of its own without a
// window, behind the console helper, which presses Ctrl+C there on request.
class Process {
 public:
  Process() = default;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process();
  bool Start(const std::string& exe, const std::vector<std::string>& args,
             const std::string& workDir, bool inConsole = false, bool errorsToOutput = false);
  // The next line without its CR LF; false at the end or after the time-out.
  bool ReadLine(std::string& line, double timeoutSeconds);
  // Ctrl+C in the program's console (a Start with inConsole only).
  bool CtrlC();
  // Ends the program and everything it started.
  void Kill();
  // Waits for the end; the exit code, or -1 after the time-out (when the
  // job is ended).
  int Wait(double timeoutSeconds);
  bool running() const { return process_ != nullptr; }

 private:
  void Close();
  HANDLE job_ = nullptr, process_ = nullptr, out_ = nullptr, in_ = nullptr;
  std::string buffered_;
};

double Now();
// Sleeps while a case waits for something it polls.
void Pause(int milliseconds);

}  // namespace e2e
