#include "messages.h"

#include <cstdio>

namespace {

constexpr size_t kLineSize = 1024;

// The text of each reason, before and after its argument.
struct NoticeText {
  Notice reason;
  const char* before;
  const char* after;
};

constexpr NoticeText kNoticeTexts[] = {
    {Notice::kInfoOfDesktop, "no single window matches '", "'; the desktop is reported"},
    {Notice::kNothingShown, "no single window matches '", "'; no window was shown"},
    {Notice::kAreaOfDesktop, "no single window matches '",
     "'; the area is taken from the desktop"},
    {Notice::kHidItself, "'", "' hid or minimised itself; the picture shows what lies behind it"},
    {Notice::kNotInFront, "'", "' did not come to the front; the picture shows what covers it"},
    {Notice::kNotResponding, "'", "' is not responding; the picture shows what covers it"},
    {Notice::kEmptyArea, "the area to capture is empty or inverted", ""},
    {Notice::kLostDisplay, "lost the connection to display '", "'"},
    {Notice::kDeviceName, "can't write '", "': the name is a device's, not a file's"},
    {Notice::kXWaylandOnly,
     "this is a Wayland session; through XWayland only X programs can be seen, and the desktop "
     "can't be captured", ""},
    {Notice::kNoCapture, "this compositor lets no program capture the screen", ""},
    {Notice::kNoWindowList, "this compositor tells programs nothing about other windows", ""},
    {Notice::kNoPlaces, "this compositor tells programs nothing about where windows are", ""},
    {Notice::kNoActivation,
     "this compositor lets no program bring windows to the front or maximise them", ""},
    {Notice::kScreenRefused, "the screenshot portal gave no picture", ""},
    {Notice::kNoPicture, "the compositor gave no picture", ""},
};
static_assert(sizeof kNoticeTexts / sizeof kNoticeTexts[0] == static_cast<size_t>(Notice::kCount),
              "every notice has its text");

// What each outcome of bringing the target up other than "in front" says.
struct ActivationNotice {
  ActivationResult result;
  Notice notice;
};

constexpr ActivationNotice kActivationNotices[] = {
    {ActivationResult::kHidItself, Notice::kHidItself},
    {ActivationResult::kNotInFront, Notice::kNotInFront},
    {ActivationResult::kNotResponding, Notice::kNotResponding},
};

bool g_told[static_cast<size_t>(Notice::kCount)] = {};

// One line, written whole: standard output goes first, so that the console
// shows both in the order they were written.
void PrintErrorLine(const char* text) {
  fflush(stdout);
  fprintf(stderr, "pixnab: %s\n", text);
  fflush(stderr);
}

}  // namespace

void PrintMessage(const char* message) { printf("\n%s\n", message); }

void PrintMessageQuoted(const char* message, const char* argument) {
  printf("\n%s'%s'\n", message, argument);
}

void PrintMessageWithSwitch(const char* message, const char* switchText) {
  printf("\n%s%s\n", message, switchText);
}

void PrintWriteFailure(const char* path, DWORD reason) {
  char text[512];
  DescribeFailure(reason, text, sizeof text);
  char line[kLineSize];
  snprintf(line, sizeof line, "can't write '%s': %s", path, text);
  PrintErrorLine(line);
}

// Standard output is not flushed first, and nothing but this one short
// write is made: the line must not hold up the end it tells of. A pipe
// takes it at once while it has room, and a run's own lines are far from
// filling one; only a pipe that others filled and nobody reads could hold
// it, as it would every other line of the run.
void PrintWriteGivenUp(const char* path) {
  fprintf(stderr, "pixnab: can't write '%s': the write did not finish and was given up\n", path);
  fflush(stderr);
}

void PrintNotice(Notice reason, const char* argument) {
  size_t index = static_cast<size_t>(reason);
  if (index >= static_cast<size_t>(Notice::kCount) || g_told[index]) return;
  g_told[index] = true;
  for (const NoticeText& text : kNoticeTexts) {
    if (text.reason != reason) continue;
    char line[kLineSize];
    snprintf(line, sizeof line, "%s%s%s", text.before, argument, text.after);
    PrintErrorLine(line);
  }
}

void ForgetNotices() {
  for (bool& told : g_told) told = false;
}

void NoticeActivation(HWND window, ActivationResult result) {
  for (const ActivationNotice& entry : kActivationNotices) {
    if (entry.result != result) continue;
    TitleBuffers buffers;
    ReadWindowTitle(window, buffers);
    PrintNotice(entry.notice, buffers.title);
  }
}
