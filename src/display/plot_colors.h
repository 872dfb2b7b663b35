#pragma once

#include "platform/color.h"

namespace quarnix {

// The colours shared by traces, captions, lists and markers of the main window.
constexpr Color kCH1Color = Rgb(255, 0, 0);
constexpr Color kCH2Color = Rgb(0, 0, 255);
constexpr Color kREF1Color = Rgb(255, 128, 128);
constexpr Color kREF2Color = Rgb(128, 128, 255);
constexpr Color kTriggerMarkerColor = Rgb(0, 180, 0);
constexpr Color kCursorColor = Rgb(0, 192, 0);
constexpr Color kGridColor = Rgb(176, 176, 176);
constexpr Color kGridCentreColor = Rgb(112, 112, 112);

constexpr Color ChannelColor(int channel) { return channel == 1 ? kCH1Color : kCH2Color; }
constexpr Color ReferenceColor(int channel) { return channel == 1 ? kREF1Color : kREF2Color; }

}  // namespace quarnix
