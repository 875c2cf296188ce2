// The native pixnab's pictures on the tests' own compositor
// (helpers/toplevel_compositor), which fills every buffer with a known
// picture (helpers/model_pattern.h): ext-image-copy-capture first,
// wlr-screencopy where ext is not offered or its frame fails, outputs
// placed, turned and scaled, areas, and what pixnab says when no protocol
// gives a picture. Every picture is compared byte for byte.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "helpers/model_pattern.h"
#include "support/files.h"
#include "model_session.h"

namespace wle2e {
namespace {

struct Output {
  int modeWidth, modeHeight, x, y, scale, transform;
  int Width() const { return (transform % 2 != 0 ? modeHeight : modeWidth) / scale; }
  int Height() const { return (transform % 2 != 0 ? modeWidth : modeHeight) / scale; }
  std::string Option() const {
    return "--output=" + std::to_string(modeWidth) + "," + std::to_string(modeHeight) + "," +
           std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(scale) + "," +
           std::to_string(transform);
  }
};

struct Area {
  int left, top, right, bottom;
};

// What the desktop shows in the area: each output's own picture at its
// logical place, black where none is.
Picture Expected(const std::vector<Output>& outputs, const Area& area) {
  Picture picture;
  picture.width = area.right - area.left;
  picture.height = area.bottom - area.top;
  picture.pixels.assign(static_cast<size_t>(picture.width) * picture.height, 0);
  for (size_t i = 0; i < outputs.size(); ++i) {
    const Output& o = outputs[i];
    for (int y = std::max(area.top, o.y); y < std::min(area.bottom, o.y + o.Height()); ++y) {
      for (int x = std::max(area.left, o.x); x < std::min(area.right, o.x + o.Width()); ++x) {
        picture.pixels[static_cast<size_t>(y - area.top) * picture.width + (x - area.left)] =
            model::OutputPixel(static_cast<int>(i), x - o.x, y - o.y);
      }
    }
  }
  return picture;
}

Area DesktopOf(const std::vector<Output>& outputs) {
  Area box = {outputs[0].x, outputs[0].y, outputs[0].x, outputs[0].y};
  for (const Output& o : outputs) {
    box = {std::min(box.left, o.x), std::min(box.top, o.y), std::max(box.right, o.x + o.Width()),
           std::max(box.bottom, o.y + o.Height())};
  }
  return box;
}

// The first pixel where the file differs from the expected picture.
std::string Difference(const std::string& path, const Picture& expected) {
  Picture got;
  if (!ReadBmp(path, got)) return "no picture in " + path;
  if (got.width != expected.width || got.height != expected.height) {
    return "size " + std::to_string(got.width) + "x" + std::to_string(got.height);
  }
  for (int y = 0; y < got.height; ++y) {
    for (int x = 0; x < got.width; ++x) {
      if (got.At(x, y) != expected.At(x, y)) {
        char text[96];
        snprintf(text, sizeof text, "(%d,%d) is %06X, not %06X", x, y, got.At(x, y),
                 expected.At(x, y));
        return text;
      }
    }
  }
  return "";
}

std::vector<std::string> Arguments(const std::vector<Output>& outputs,
                                   const std::vector<std::string>& options) {
  std::vector<std::string> arguments;
  for (const Output& o : outputs) arguments.push_back(o.Option());
  arguments.insert(arguments.end(), options.begin(), options.end());
  arguments.push_back("foot|terminal|a");
  return arguments;
}

// The journal's lines of one protocol ("ext " or "wlr ").
std::vector<std::string> Of(const std::vector<std::string>& requests, const std::string& prefix) {
  std::vector<std::string> lines;
  for (const std::string& line : requests) {
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
  }
  return lines;
}

// An upright output and a scaled one beside it, lower and shorter: the
// desktop is their bounding box, black below the second.
const Output kUpright = {160, 100, 0, 0, 1, 0};
const Output kScaled = {200, 120, 160, 20, 2, 0};

// Every transform of the first output, with the scaled one beside it,
// through each protocol: the same picture.
TEST(Capture, EveryTransformOfTwoOutputsThroughEitherProtocol) {
  struct Protocol {
    const char* offer;
    const char* journals;  // the protocol whose requests copy the outputs
  } protocols[] = {{"--offer=ext-image-copy,wlr-screencopy", "ext "},
                   {"--offer=wlr-screencopy", "wlr "},
                   {"--offer=ext-image-copy", "ext "}};
  for (const Protocol& protocol : protocols) {
    for (int transform = 0; transform < 8; ++transform) {
      SCOPED_TRACE(std::string(protocol.offer) + " transform " + std::to_string(transform));
      Output turned = {160, 100, 0, 0, 1, transform};
      Output beside = kScaled;
      beside.x = turned.Width();
      std::vector<Output> outputs = {turned, beside};
      Model model(Arguments(outputs, {protocol.offer}));
      ASSERT_TRUE(model.Ready());
      RunResult run = model.Pixnab({"-o", "desk.bmp"});
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.errors, "");
      EXPECT_EQ(Difference(model.Path("desk.bmp"), Expected(outputs, DesktopOf(outputs))), "");
      std::string other = std::string(protocol.journals) == "ext " ? "wlr " : "ext ";
      EXPECT_FALSE(Of(model.Requests(), protocol.journals).empty());
      EXPECT_EQ(Of(model.Requests(), other), std::vector<std::string>{});
    }
  }
}

// ext-image-copy-capture: a session per output, its buffer damaged whole.
TEST(Capture, ExtAsksEachOutputWholeWithFullDamage) {
  std::vector<Output> outputs = {kUpright, kScaled};
  Model model(Arguments(outputs, {"--offer=ext-image-copy,wlr-screencopy"}));
  ASSERT_TRUE(model.Ready());
  RunResult run = model.Pixnab({"-o", "desk.bmp"});
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(model.Requests(),
            (std::vector<std::string>{"ext session output 0",
                                      "ext capture output 0 damage 0,0 160x100",
                                      "ext session output 1",
                                      "ext capture output 1 damage 0,0 200x120"}));
}

// An area, in desktop coordinates: across both outputs and into the black
// below the second, and inside the turned one. ext takes whole outputs and
// cuts them; wlr-screencopy asks for the part alone.
TEST(Capture, AreasThroughEitherProtocol) {
  const Output turned = {160, 100, 0, 0, 1, 3};  // 270: 100 x 160
  const Output beside = {200, 120, 100, 20, 2, 0};
  const std::vector<Output> outputs = {turned, beside};
  struct Case {
    Area area;
    const char* offer;
    std::vector<std::string> copies;
  } cases[] = {
      {{90, 10, 130, 100}, "--offer=ext-image-copy",
       {"ext capture output 0 damage 0,0 160x100", "ext capture output 1 damage 0,0 200x120"}},
      {{90, 10, 130, 100}, "--offer=wlr-screencopy",
       {"wlr copy output 0 10,0 140x100", "wlr copy output 1 0,0 60x120"}},
      {{10, 20, 50, 60}, "--offer=ext-image-copy,wlr-screencopy",
       {"ext capture output 0 damage 0,0 160x100"}},
      {{10, 20, 50, 60}, "--offer=wlr-screencopy", {"wlr copy output 0 20,10 120x80"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.offer) + " area " + std::to_string(c.area.left) + "," +
                 std::to_string(c.area.top));
    Model model(Arguments(outputs, {c.offer}));
    ASSERT_TRUE(model.Ready());
    RunResult run = model.Pixnab({"-o", "area.bmp", std::to_string(c.area.left),
                                  std::to_string(c.area.top), std::to_string(c.area.right),
                                  std::to_string(c.area.bottom)});
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(Difference(model.Path("area.bmp"), Expected(outputs, c.area)), "");
    std::vector<std::string> copies = Of(model.Requests(), "ext capture");
    for (const std::string& line : Of(model.Requests(), "wlr copy")) copies.push_back(line);
    EXPECT_EQ(copies, c.copies);
  }
}

// Buffers in the red-first byte order give the same picture.
TEST(Capture, ExtFramesInEitherByteOrder) {
  std::vector<Output> outputs = {kUpright, kScaled};
  for (const char* format : {"--ext-format=xrgb8888", "--ext-format=xbgr8888"}) {
    SCOPED_TRACE(format);
    Model model(Arguments(outputs, {"--offer=ext-image-copy", format}));
    ASSERT_TRUE(model.Ready());
    RunResult run = model.Pixnab({"-o", "desk.bmp"});
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(Difference(model.Path("desk.bmp"), Expected(outputs, DesktopOf(outputs))), "");
  }
}

// A frame ext-image-copy-capture fails (for a reason, with its session
// stopped, of a size whose bytes pass 32 bits, or in no format pixnab
// reads) is taken through wlr-screencopy where the compositor offers
// it; without it no file is written, and standard error says so once
// (standard output has the failed copy's "Error 3 ...", as on Windows).
TEST(Capture, FailedExtFramesFallBackOrGiveNoPicture) {
  const std::vector<Output> outputs = {kUpright, kScaled};
  const std::string none = "pixnab: the compositor gave no picture\n";
  struct Case {
    std::vector<std::string> options;
    std::string out, errors;
    bool written;
  } cases[] = {
      {{"--offer=ext-image-copy,wlr-screencopy", "--fail=ext"}, "", "", true},
      {{"--offer=ext-image-copy", "--fail=ext:output 1"}, "Error 3 ...", none, false},
      {{"--offer=ext-image-copy,wlr-screencopy", "--fail=ext-constraints"}, "", "", true},
      {{"--offer=ext-image-copy,wlr-screencopy", "--fail=ext-stopped"}, "", "", true},
      {{"--offer=ext-image-copy,wlr-screencopy", "--fail=ext-huge"}, "", "", true},
      {{"--offer=ext-image-copy", "--fail=ext-huge"}, "Error 3 ...", none, false},
      // A session whose one shm format is none of 32 bits.
      {{"--offer=ext-image-copy,wlr-screencopy", "--ext-format=rgb565"}, "", "", true},
      {{"--offer=ext-image-copy", "--ext-format=rgb565"}, "Error 3 ...", none, false},
      {{"--offer=ext-image-copy", "--fail=ext"}, "Error 3 ...", none, false},
      {{"--offer=ext-image-copy", "--fail=ext-stopped"}, "Error 3 ...", none, false},
      {{"--offer=wlr-screencopy", "--fail=wlr"}, "Error 3 ...", none, false},
      {{"--offer=ext-image-copy,wlr-screencopy", "--fail=ext", "--fail=wlr"}, "Error 3 ...", none,
       false},
  };
  for (const Case& c : cases) {
    std::string situation;
    for (const std::string& option : c.options) situation += option + " ";
    SCOPED_TRACE(situation);
    Model model(Arguments(outputs, c.options));
    ASSERT_TRUE(model.Ready());
    RunResult run = model.Pixnab({"-o", "desk.bmp"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.errors, c.errors);
    if (c.written) {
      EXPECT_EQ(Difference(model.Path("desk.bmp"), Expected(outputs, DesktopOf(outputs))), "");
    } else {
      EXPECT_FALSE(support::FileExists(model.Path("desk.bmp")));
    }
  }
}

// An output unplugged during a timer run: the next picture is the desktop
// without it, through either protocol, not a failed copy of it.
TEST(Capture, OutputUnpluggedDuringATimerRunLeavesTheDesktop) {
  const std::vector<Output> before = {kUpright, kScaled}, after = {kUpright};
  for (const char* offer : {"--offer=ext-image-copy,wlr-screencopy", "--offer=wlr-screencopy"}) {
    SCOPED_TRACE(offer);
    // Its two buffers of the first picture filled, the scaled one goes.
    Model model(Arguments(before, {offer, "--unplug=2"}));
    ASSERT_TRUE(model.Ready());
    Background run;
    ASSERT_TRUE(run.Start({BuildDir() + "/pixnab", "-t", "1", "-o", "tick"}, model.Environment(),
                          model.Path("")));
    ASSERT_TRUE(WaitForFile(model.Path("tick_0002.bmp"), 20));
    run.Signal(SIGINT);
    EXPECT_EQ(run.Wait(10), 0);
    EXPECT_EQ(Difference(model.Path("tick_0001.bmp"), Expected(before, DesktopOf(before))), "");
    EXPECT_EQ(Difference(model.Path("tick_0002.bmp"), Expected(after, DesktopOf(after))), "");
  }
}

// A timer run whose first picture the compositor does not give says so
// once, writes no file for it, and goes on with the next.
TEST(Capture, ATimerRunGoesOnPastAPictureNotGiven) {
  const std::vector<Output> outputs = {kUpright, kScaled};
  Model model(Arguments(outputs, {"--offer=ext-image-copy", "--fail=ext-first"}));
  ASSERT_TRUE(model.Ready());
  const std::string script = BuildDir() +
                             "/pixnab -o t.bmp -t 1 & p=$!; "
                             "for i in $(seq 400); do [ -f t_0003.bmp ] && break; sleep 0.05; done; "
                             "kill -INT $p; wait $p";
  RunResult run = wle2e::Run({"sh", "-c", script}, model.Environment(), model.Path(""));
  EXPECT_EQ(run.out, "\nHit <Ctrl>+C or <Strg>+C to stop...\nError 3 ...");
  EXPECT_EQ(run.errors, "pixnab: the compositor gave no picture\n");
  EXPECT_FALSE(support::FileExists(model.Path("t_0001.bmp")));
  for (const char* name : {"t_0002.bmp", "t_0003.bmp"}) {
    EXPECT_EQ(Difference(model.Path(name), Expected(outputs, DesktopOf(outputs))), "") << name;
  }
}

// An output whose ext frame fails is asked of wlr-screencopy alone; the
// other keeps its ext frame.
TEST(Capture, OnlyTheFailedOutputFallsBack) {
  const std::vector<Output> outputs = {kUpright, kScaled};
  Model model(Arguments(outputs, {"--offer=ext-image-copy,wlr-screencopy", "--fail=ext:output 1"}));
  ASSERT_TRUE(model.Ready());
  RunResult run = model.Pixnab({"-o", "desk.bmp"});
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(Difference(model.Path("desk.bmp"), Expected(outputs, DesktopOf(outputs))), "");
  std::vector<std::string> copies = Of(model.Requests(), "ext capture");
  for (const std::string& line : Of(model.Requests(), "wlr copy")) copies.push_back(line);
  EXPECT_EQ(copies, (std::vector<std::string>{"ext capture output 0 damage 0,0 160x100",
                                              "ext capture output 1 damage 0,0 200x120",
                                              "wlr copy output 1 0,0 200x120"}));
}

// A window's own picture (a window of ext-foreign-toplevel-list, 120 x 80
// in the tests' compositor) is all there, also where it is larger than the
// desktop; where the compositor fails its frame, stops its session, gives
// a frame of another size than it said before, or the window closes once
// its size is known, no file is written and standard error says so, and
// the screen's pixels do not stand in.
TEST(Capture, WindowsOwnPictures) {
  const std::string none = "pixnab: the compositor gave no picture\n";
  Picture window;
  window.width = 120;
  window.height = 80;
  for (int y = 0; y < window.height; ++y) {
    for (int x = 0; x < window.width; ++x) window.pixels.push_back(model::WindowPixel(1, x, y));
  }
  struct Case {
    const char* output;
    const char* fail;
    std::string out, errors;
    bool written;
  } cases[] = {
      {"--output=640,480,0,0", "--fail=ext:output 0", "", "", true},
      {"--output=100,60,0,0", "--fail=ext:output 0", "", "", true},
      {"--output=640,480,0,0", "--fail=ext:window second", "Error 3 ...", none, false},
      {"--output=640,480,0,0", "--fail=ext-stopped", "Error 3 ...", none, false},
      {"--output=640,480,0,0", "--fail=ext-resize", "Error 3 ...", none, false},
      {"--output=640,480,0,0", "--fail=ext-closing", "Error 3 ...", none, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.output) + " " + c.fail);
    Model model({"--toplevels=ext", c.output,
                 "--offer=ext-image-copy,ext-toplevel-source,wlr-screencopy", c.fail, "foot|first|",
                 "foot|second|"});
    ASSERT_TRUE(model.Ready());
    RunResult run = model.Pixnab({"-o", "w.bmp", "second"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.errors, c.errors);
    if (c.written) {
      EXPECT_EQ(Difference(model.Path("w.bmp"), window), "");
    } else {
      EXPECT_FALSE(support::FileExists(model.Path("w.bmp")));
    }
    EXPECT_EQ(Of(model.Requests(), "wlr "), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace wle2e
