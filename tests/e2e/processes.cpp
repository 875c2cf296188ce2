#include "processes.h"

#include "e2e_support.h"

namespace e2e {

double Now() {
  LARGE_INTEGER count, frequency;
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void Pause(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return L"";
  int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], size);
  return wide;
}

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return "";
  int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                 nullptr, nullptr);
  std::string utf8(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &utf8[0], size,
                      nullptr, nullptr);
  return utf8;
}

namespace {

// One argument as the C runtime splits the command line: in quotes when it
// is empty or holds blanks or quotes, a quote escaped, and the backslashes
// in front of a quote (or of the closing quote) doubled.
void AppendQuoted(std::wstring& line, const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

struct Pipe {
  HANDLE read = nullptr, write = nullptr;
  // The end the child gets is inheritable, the other one is not.
  bool Make(bool childReads) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    if (!CreatePipe(&read, &write, &inherit, 0)) return false;
    return SetHandleInformation(childReads ? write : read, HANDLE_FLAG_INHERIT, 0) != 0;
  }
};

void CloseIf(HANDLE& handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  handle = nullptr;
}

// A job that ends its processes when its last handle is closed.
HANDLE MakeJob() {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (job) SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  return job;
}

// Waits until the job has no process left, or the time-out.
void WaitForJob(HANDLE job, double seconds) {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting = {};
  for (double end = Now() + seconds; Now() < end; Sleep(20)) {
    if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting,
                                   sizeof accounting, nullptr) ||
        accounting.ActiveProcesses == 0) {
      return;
    }
  }
}

struct Started {
  HANDLE job = nullptr, process = nullptr;
};

// Starts the program suspended, puts it into a new job and lets it run.
Started StartInJob(const std::wstring& commandLine, const std::string& workDir, HANDLE in,
                   HANDLE out, HANDLE err, DWORD flags) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  // A console of its own gives the program that console's streams.
  startup.dwFlags = flags & CREATE_NEW_CONSOLE ? 0 : STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION info = {};
  std::wstring line = commandLine;
  std::wstring dir = Wide(workDir);
  Started started;
  if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE,
                      flags | CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT, nullptr,
                      dir.empty() ? nullptr : dir.c_str(), &startup, &info)) {
    return started;
  }
  started.job = MakeJob();
  if (started.job) AssignProcessToJobObject(started.job, info.hProcess);
  ResumeThread(info.hThread);
  CloseHandle(info.hThread);
  started.process = info.hProcess;
  return started;
}

HANDLE OpenNul(DWORD access) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  return CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                     0, nullptr);
}

// Moves what the pipe holds now into `into`, without waiting.
bool Drain(HANDLE pipe, std::string& into) {
  DWORD available = 0;
  bool got = false;
  char buffer[65536];
  while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
    DWORD read = 0;
    if (!::ReadFile(pipe, buffer, available < sizeof buffer ? available : sizeof buffer, &read,
                  nullptr) || read == 0) {
      break;
    }
    into.append(buffer, read);
    got = true;
  }
  return got;
}

std::string WithoutCr(const std::string& raw) {
  std::string text;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    text += raw[i];
  }
  return text;
}

}  // namespace

std::wstring CommandLine(const std::string& exe, const std::vector<std::string>& args) {
  std::wstring line;
  AppendQuoted(line, Wide(exe));
  for (const std::string& arg : args) {
    line += L' ';
    AppendQuoted(line, Wide(arg));
  }
  return line;
}

// Processes that the program started may keep the pipes open (a Wine
// service, a program started with "start"), so the end of the program is
// what counts, not the end of the pipes.
RunResult RunExe(const std::string& exe, const std::vector<std::string>& args,
                 const RunOptions& options) {
  RunResult result;
  Pipe out, err, in;
  if (!out.Make(false) || !err.Make(false)) return result;
  bool piped = !options.inputFromDevNull;
  HANDLE nul = nullptr;
  if (piped && !in.Make(true)) return result;
  if (!piped) nul = OpenNul(GENERIC_READ);
  double start = Now();
  Started child = StartInJob(CommandLine(exe, args),
                             options.workDir.empty() ? WorkDir() : options.workDir,
                             piped ? in.read : nul, out.write, err.write, options.creationFlags);
  CloseIf(out.write);
  CloseIf(err.write);
  CloseIf(in.read);
  CloseIf(nul);
  if (child.process) {
    DWORD written = 0;  // small inputs only: they fit the pipe
    if (piped && !options.input.empty()) {
      ::WriteFile(in.write, options.input.data(), static_cast<DWORD>(options.input.size()), &written,
                nullptr);
    }
    CloseIf(in.write);
    double deadline = start + options.timeoutSeconds;
    // Each look at the pipes is a request to the window system's server
    // under Wine: a few a second leave the desktop to the programs.
    while (WaitForSingleObject(child.process, 50) == WAIT_TIMEOUT) {
      Drain(out.read, result.raw);
      Drain(err.read, result.errors);
      if (Now() > deadline) {
        result.timedOut = true;
        TerminateJobObject(child.job, 1);
        WaitForSingleObject(child.process, 5000);
        break;
      }
    }
    // What the program wrote just before its end.
    while (Drain(out.read, result.raw) || Drain(err.read, result.errors)) {
    }
    DWORD code = 0;
    if (!result.timedOut && GetExitCodeProcess(child.process, &code)) {
      result.exitCode = static_cast<int>(code);
    }
    if (!result.timedOut && child.job) WaitForJob(child.job, options.stragglerSeconds);
  }
  CloseIf(in.write);
  CloseIf(out.read);
  CloseIf(err.read);
  CloseIf(child.process);
  CloseIf(child.job);  // and with it any straggler
  result.seconds = Now() - start;
  result.text = WithoutCr(result.raw);
  return result;
}

Process::~Process() {
  Kill();
  Close();
}

void Process::Close() {
  CloseIf(process_);
  CloseIf(out_);
  CloseIf(in_);
  CloseIf(job_);
}

bool Process::Start(const std::string& exe, const std::vector<std::string>& args,
                    const std::string& workDir, bool inConsole, bool errorsToOutput) {
  Kill();
  Close();
  buffered_.clear();
  Pipe out, in;
  if (!out.Make(false) || !in.Make(true)) return false;
  std::wstring line = CommandLine(exe, args);
  DWORD flags = 0;
  if (inConsole) {
    std::vector<std::string> wrapped = {exe};
    wrapped.insert(wrapped.end(), args.begin(), args.end());
    line = CommandLine(HelperExe("inconsole"), wrapped);
    flags = CREATE_NO_WINDOW;
  }
  HANDLE err = errorsToOutput ? out.write : GetStdHandle(STD_ERROR_HANDLE);
  Started child = StartInJob(line, workDir, in.read, out.write, err, flags);
  CloseIf(out.write);
  CloseIf(in.read);
  job_ = child.job;
  process_ = child.process;
  out_ = out.read;
  in_ = in.write;
  if (!process_) Close();
  return process_ != nullptr;
}

bool Process::ReadLine(std::string& line, double timeoutSeconds) {
  double deadline = Now() + timeoutSeconds;
  while (true) {
    size_t end = buffered_.find('\n');
    if (end != std::string::npos) {
      line = buffered_.substr(0, end);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      buffered_.erase(0, end + 1);
      return true;
    }
    if (!out_ || Now() > deadline) return false;
    if (!Drain(out_, buffered_)) {
      DWORD available = 0;
      // A broken pipe: the writers are gone.
      if (!PeekNamedPipe(out_, nullptr, 0, nullptr, &available, nullptr)) return false;
      Sleep(20);
    }
  }
}

bool Process::CtrlC() {
  DWORD written = 0;
  return in_ && ::WriteFile(in_, "c\n", 2, &written, nullptr) && written == 2;
}

void Process::Kill() {
  if (job_) TerminateJobObject(job_, 1);
  if (process_) WaitForSingleObject(process_, 5000);
}

int Process::Wait(double timeoutSeconds) {
  if (!process_) return -1;
  DWORD code = 0;
  bool ended = WaitForSingleObject(process_, static_cast<DWORD>(timeoutSeconds * 1000)) == WAIT_OBJECT_0;
  if (!ended || !GetExitCodeProcess(process_, &code)) {
    Kill();
    Close();
    return -1;
  }
  Close();
  return static_cast<int>(code);
}

}  // namespace e2e
