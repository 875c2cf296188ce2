// The help screen and the two example pages against their golden files,
// and the pause between the pages.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "cli/help.h"
#include "cli/messages.h"
#include "test_support.h"

namespace {

TEST(Help, MatchesItsGoldenFile) {
  std::string printed = test::Output([] { PrintUsage(kBanner); });
  EXPECT_EQ(printed, test::Golden("help.txt"));
}

// With standard input at its end the pause ends at once.
TEST(Examples, MatchTheirGoldenFileWithInputAtItsEnd) {
  test::StdinFrom input("");
  std::string printed = test::Output([] { PrintExamples(kBanner); });
  EXPECT_EQ(printed, test::Golden("examples.txt"));
}

TEST(Examples, PauseTakesExactlyOneCharacter) {
  test::StdinFrom input("\nnext");
  std::string printed = test::Output([] { PrintExamples(kBanner); });
  EXPECT_EQ(printed, test::Golden("examples.txt"));
  EXPECT_EQ(getchar(), 'n');
}

TEST(Help, BannerIsTheCallersText) {
  std::string printed = test::Output([] { PrintUsage("Other v9"); });
  EXPECT_EQ(printed.substr(0, 10), "\nOther v9\n");
  EXPECT_EQ(printed.substr(10), test::Golden("help.txt").substr(strlen("\nPixnab v" PIXNAB_VERSION "\n")));
}

// Reads from fd until `wanted` has arrived or the time is up.
bool ArrivesWithin(int fd, const std::string& wanted, int milliseconds, std::string& seen) {
  pollfd ready = {fd, POLLIN, 0};
  while (seen.find(wanted) == std::string::npos) {
    if (poll(&ready, 1, milliseconds) <= 0) return false;
    char chunk[4096];
    ssize_t count = read(fd, chunk, sizeof chunk);
    if (count <= 0) return false;
    seen.append(chunk, static_cast<size_t>(count));
  }
  return true;
}

// Standard output and input are pipes, as when a script drives the program:
// the prompt must be out before the program waits for its character.
TEST(Examples, PromptIsOutBeforeThePauseWaits) {
  int out[2];
  int in[2];
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(pipe(in), 0);
  fflush(stdout);
  int savedOut = dup(1);
  int savedIn = dup(0);
  dup2(out[1], 1);
  dup2(in[0], 0);
  clearerr(stdin);
  char buffer[BUFSIZ * 4];
  setvbuf(stdout, buffer, _IOFBF, sizeof buffer);  // fully buffered, as a pipe is

  bool prompted = false;
  bool waited = false;
  std::string seen;
  std::thread user([&] {
    prompted = ArrivesWithin(out[0], "<Enter>...", 5000, seen);
    // The second page waits for the key: nothing follows the prompt until
    // the newline is written.
    pollfd more = {out[0], POLLIN, 0};
    waited = prompted && seen.substr(seen.find("<Enter>...") + 10).empty() &&
             poll(&more, 1, 300) == 0;
    if (write(in[1], "\n", 1) != 1) ADD_FAILURE() << "could not answer the pause";
  });
  PrintExamples(kBanner);
  user.join();

  fflush(stdout);
  setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  dup2(savedOut, 1);
  dup2(savedIn, 0);
  clearerr(stdin);
  for (int fd : {savedOut, savedIn, out[0], out[1], in[0], in[1]}) close(fd);
  EXPECT_TRUE(prompted) << "the prompt was still buffered while the pause waited";
  EXPECT_TRUE(waited) << "the second page came before the key: " << seen;
}

}  // namespace
