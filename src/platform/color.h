#pragma once

#include <cstdint>

namespace quarnix {

struct Color {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    friend bool operator==(const Color&, const Color&) = default;
};

constexpr Color Rgb(int r, int g, int b) {
    return Color{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
}

// System colours the windows ask for by role; the view maps them to the desktop palette.
constexpr Color kWindowBackground = Rgb(255, 255, 255);
constexpr Color kWindowText = Rgb(0, 0, 0);
constexpr Color kButtonFace = Rgb(240, 240, 240);

}  // namespace quarnix
