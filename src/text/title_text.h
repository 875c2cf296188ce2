// What a window's title may show: any program chooses its title's bytes,
// and a terminal acts on control characters among them (it sets its own
// title, its colours, or starts a line that a script would take for
// another window). The title is shown as text only.
#pragma once

#include <cstddef>

// Copies UTF-8 text into out (size bytes, NUL included), every ill-formed
// sequence replaced by U+FFFD, one for each maximal part of a sequence that
// was begun (as Unicode recommends): no surrogates, overlong forms or
// values above U+10FFFF pass. What does not fit whole is left off.
void RepairUtf8(const char* text, char* out, size_t size);

// Shows the C0 control characters and DEL as '?', in place, so that the text
// stays one line that prints as it reads.
void ShowControlsAsQuestionMarks(char* text);
