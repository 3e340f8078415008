#pragma once

#include <QtGlobal>

// The windowed program lives in its own module, loaded only when a window may be
// needed, so that the headless command line starts without the GUI libraries.
// Both sides of the boundary use only this plain C entry.
extern "C" {
using QuorvaneWindowedMain = int (*)(int *argc, char **argv);
}

#define QUORVANE_WINDOWED_MAIN_SYMBOL "quorvaneWindowedMain"
