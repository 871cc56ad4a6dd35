// The surround colour behind photos: one of four fixed grays, stored and coded
// as the text of its case. This header is Qt-free; the drawn forms (the fill,
// the modifier that applies it to a widget subtree, the preview) live in the
// style kit.
#pragma once

#include <array>
#include <string_view>

#include "Coding/Coding.h"
#include "Database/EnumColumns.h"

namespace pelora {

enum class CanvasColor { black, darkGray, middleGray, white };
PELORA_ENUM_TEXTS(CanvasColor, {black, "black"}, {darkGray, "darkGray"}, {middleGray, "middleGray"},
                  {white, "white"})

// Every canvas colour, darkest first.
inline constexpr std::array<CanvasColor, 4> kAllCanvasColors = {CanvasColor::black, CanvasColor::darkGray,
                                                                CanvasColor::middleGray, CanvasColor::white};

// The light or dark appearance that content drawn on a surround takes.
enum class ColorScheme { light, dark };

// The display text naming the colour ("Middle Gray").
constexpr std::string_view title(CanvasColor color) {
  switch (color) {
    case CanvasColor::black: return "Black";
    case CanvasColor::darkGray: return "Dark Gray";
    case CanvasColor::middleGray: return "Middle Gray";
    case CanvasColor::white: return "White";
  }
  return {};
}

// The sRGB gray level of the colour (the same value for red, green and blue;
// opacity is always 1).
constexpr double grayLevel(CanvasColor color) {
  switch (color) {
    case CanvasColor::black: return 0.0;
    case CanvasColor::darkGray: return 0.18;
    case CanvasColor::middleGray: return 0.46;
    case CanvasColor::white: return 1.0;
  }
  return 0.46;
}

// Only the white canvas takes light content; the grays and black take dark.
constexpr ColorScheme colorScheme(CanvasColor color) {
  return color == CanvasColor::white ? ColorScheme::light : ColorScheme::dark;
}

}  // namespace pelora

PELORA_TEXT_ENUM_COLUMN(pelora::CanvasColor);
