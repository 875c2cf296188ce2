/*
 * Swaps a standard descriptor for an unlinked temporary file and later restores it from a
 * duplicate. Working on descriptors catches both stdio and direct writes, but stdio's buffers must
 * be flushed at each swap.
 */
#include "redirect.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace support {

namespace {

// An unnamed temporary file, open for reading and writing.
int AnonymousFile() {
  char name[] = "/tmp/pixnab-redirect-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) abort();
  // The open descriptor keeps the file alive, and closing the last one frees it.
  unlink(name);
  return fd;
}

void FlushStdio() {
  fflush(stdout);
  fflush(stderr);
}

}  // namespace

Redirect::Redirect(int fd) : fd_(fd) {
  // Text printed earlier must leave the buffers first, or it would land in the capture.
  FlushStdio();
  file_ = AnonymousFile();
  saved_ = dup(fd_);
  if (saved_ < 0 || dup2(file_, fd_) < 0) abort();
}

Redirect::~Redirect() { Take(); }

std::string Redirect::Take() {
  // A second call returns "", so the destructor does nothing after an explicit Take().
  if (saved_ < 0) return "";
  FlushStdio();
  dup2(saved_, fd_);
  close(saved_);
  saved_ = -1;
  struct stat info;
  std::string bytes;
  if (fstat(file_, &info) == 0 && info.st_size > 0) {
    bytes.resize(static_cast<size_t>(info.st_size));
    // Writes moved the offset that both descriptors share, so reading names offset 0.
    if (pread(file_, &bytes[0], bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) abort();
  }
  close(file_);
  file_ = -1;
  return bytes;
}

std::string StdoutOf(const std::function<void()>& fn) {
  Redirect out(STDOUT_FILENO);
  fn();
  return out.Take();
}

std::string StderrOf(const std::function<void()>& fn) {
  Redirect errors(STDERR_FILENO);
  fn();
  return errors.Take();
}

StdinFrom::StdinFrom(const std::string& text) {
  const int fd = AnonymousFile();
  if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) abort();
  lseek(fd, 0, SEEK_SET);
  saved_ = dup(STDIN_FILENO);
  dup2(fd, STDIN_FILENO);
  close(fd);
  // An end of input seen earlier would otherwise stick to stdin.
  clearerr(stdin);
}

StdinFrom::~StdinFrom() {
  dup2(saved_, STDIN_FILENO);
  close(saved_);
  clearerr(stdin);
}

}  // namespace support
