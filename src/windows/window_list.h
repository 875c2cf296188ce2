// The window list of "-l": the visible top-level windows with a title, with
// their IDs, optionally only those whose title contains a filter text.
#pragma once

// filter is lowercased in place; the empty text lists every window.
void ListWindows(char* filter);
