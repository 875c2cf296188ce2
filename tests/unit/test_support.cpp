#include "test_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace test {

Args::Args(std::initializer_list<std::string> args)
    : Args(std::vector<std::string>(args)) {}

Args::Args(const std::vector<std::string>& args) {
  storage_.push_back("pixnab.exe");
  storage_.insert(storage_.end(), args.begin(), args.end());
  for (const std::string& text : storage_) {
    texts_.emplace_back(text.begin(), text.end());
    texts_.back().push_back('\0');
  }
  for (std::vector<char>& text : texts_) pointers_.push_back(text.data());
  pointers_.push_back(nullptr);
}

std::string Output(const std::function<void()>& fn) {
  fflush(stdout);
  ::testing::internal::CaptureStdout();
  fn();
  fflush(stdout);
  return ::testing::internal::GetCapturedStdout();
}

StdinFrom::StdinFrom(const std::string& text) {
  char name[] = "/tmp/pixnab-stdin-XXXXXX";
  int fd = mkstemp(name);
  unlink(name);
  if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) abort();
  lseek(fd, 0, SEEK_SET);
  saved_ = dup(0);
  dup2(fd, 0);
  close(fd);
  clearerr(stdin);
}

StdinFrom::~StdinFrom() {
  dup2(saved_, 0);
  close(saved_);
  clearerr(stdin);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool FileExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

std::vector<std::string> ListFolder(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

std::string Golden(const std::string& name) {
  return ReadFile(std::string(PIXNAB_GOLDEN_DIR) + "/" + name);
}

uint32_t Le32(const std::string& bytes, size_t offset) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes.at(offset + i));
  return value;
}

uint16_t Le16(const std::string& bytes, size_t offset) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes.at(offset)) |
                               static_cast<uint8_t>(bytes.at(offset + 1)) << 8);
}

void DesktopTest::SetUp() {
  fake::Reset();
  char cwd[4096];
  previous_ = getcwd(cwd, sizeof cwd) ? cwd : "/tmp";
  char name[] = "/tmp/pixnab-test-XXXXXX";
  folder_ = mkdtemp(name);
  if (chdir(folder_.c_str()) != 0) abort();
}

void DesktopTest::TearDown() {
  if (chdir(previous_.c_str()) != 0) abort();
  std::string command = "rm -rf '" + folder_ + "'";
  if (system(command.c_str()) != 0) ADD_FAILURE() << "could not remove " << folder_;
  fake::Reset();
}

}  // namespace test
