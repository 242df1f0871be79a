// What the headless platform layer and the headless control share: fixed font metrics, so that
// columns and lines on screen come out the same on every machine, and the window a control draws
// into, which is only a rectangle that remembers whether it needs painting.
#pragma once

#include "Geometry.h"

namespace kavrel::host::headless {

// Every character is CharWidth pixels wide; a text line is Ascent + Descent pixels high.
constexpr Scintilla::Internal::XYPOSITION CharWidth = 8;
constexpr Scintilla::Internal::XYPOSITION Ascent = 12;
constexpr Scintilla::Internal::XYPOSITION Descent = 4;
constexpr int LineHeight = static_cast<int>(Ascent + Descent);

// What a Scintilla WindowID points to here. An invalidation is a pending paint, as an invalid
// region is on Windows.
struct HeadlessWindow {
    Scintilla::Internal::PRectangle bounds;
    bool needsPaint = false;
};

} // namespace kavrel::host::headless
