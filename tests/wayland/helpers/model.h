// The outputs and the capture protocols of the tests' own compositor
// (toplevel_compositor.cpp has the windows and the command line): what
// its options offer, the pictures it fills the clients' buffers with
// (model_pattern.h), and the failures it gives on request.
#pragma once

#include <cstdint>
#include <string>

struct wl_display;
struct wl_resource;

namespace model {

// Takes an option of the command line: true when `arg` is one of
//   --output=W,H,X,Y[,SCALE[,TRANSFORM]]  an output: its mode W x H, its
//       logical position, its scale (1) and wl_output transform (0)
//   --offer=NAME[,NAME...]  the capture globals to offer: ext-image-copy
//       (the manager and the output sources), ext-toplevel-source,
//       wlr-screencopy
//   --ext-format=xrgb8888|xbgr8888|rgb565  the one shm format of ext
//       sessions
//   --fail=ext|ext-constraints|ext-stopped|ext-huge|wlr  every frame of
//       that protocol fails (failed: unknown, buffer_constraints; the
//       session stops; its buffer's size is 2^30 + 1 pixels wide);
//       ext:output N, ext:window TITLE: that source's frames only;
//       ext-resize: each session of a window says it is 10 pixels wider;
//       ext-first: the first ext frame only; ext-closing: a window closes
//       once a session on it has said its size
//   --unplug=N  the last output goes once N output buffers are filled
// `valid` is false for one of them that can't be read.
bool ReadOption(const std::string& arg, bool& valid);
// The outputs, wl_shm, xdg-output and the offered capture globals.
void CreateGlobals(wl_display* display);

// Writes one line to the journal (toplevel_compositor.cpp).
void Note(const std::string& line);

// A window's picture: its size and its place among the windows, for
// model_pattern.h; false for a resource that is not a window's handle
// (toplevel_compositor.cpp).
bool WindowPicture(wl_resource* handle, int32_t& width, int32_t& height, int& index,
                   std::string& title);
// Closes the window of the handle: the list says so, and it has no picture
// any more (toplevel_compositor.cpp).
void CloseWindow(wl_resource* handle);

}  // namespace model
