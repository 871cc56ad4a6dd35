/*
 * Translates a zoom setting into an image view's scale preference and back by looking values up in
 * three constant tables. One row serves both directions, so a case added to a table is at once
 * known to both lookups. The two public functions convert mode, inset and magnification
 * independently of one another.
 */
#include "PhotoDisplayFeature/ZoomProjection.h"

#include <array>
#include <utility>

namespace pelora {

namespace {

using Inset = InsetOfCanvasPreference::Value;
using Magnification = ScaleOfContentPreference::Value;
using Mode = ImageScalePreference::ScaleMode;

// Each table pairs every case of one side with its case on the other.
constexpr std::array<std::pair<ZoomSettings::Mode, Mode>, 3> modes{{
    {ZoomSettings::Mode::inset, Mode::insetOfCanvas},
    {ZoomSettings::Mode::pixels, Mode::scaleOfContent},
    {ZoomSettings::Mode::fill, Mode::fillWindow},
}};
constexpr std::array<std::pair<ZoomSettings::Inset, Inset>, 3> insets{{
    {ZoomSettings::Inset::small, Inset::smallInset},
    {ZoomSettings::Inset::medium, Inset::mediumInset},
    {ZoomSettings::Inset::large, Inset::largeInset},
}};
constexpr std::array<std::pair<ZoomSettings::Pixels, Magnification>, 7> magnifications{{
    {ZoomSettings::Pixels::pct25, Magnification::quarter},
    {ZoomSettings::Pixels::pct50, Magnification::half},
    {ZoomSettings::Pixels::actual, Magnification::contentNative},
    {ZoomSettings::Pixels::pct150, Magnification::x1_5},
    {ZoomSettings::Pixels::pct200, Magnification::x2},
    {ZoomSettings::Pixels::pct300, Magnification::x3},
    {ZoomSettings::Pixels::pct400, Magnification::x4},
}};

template <class A, class B, std::size_t N>
B toPreference(const std::array<std::pair<A, B>, N>& table, A value) {
  for (const auto& [zoom, preference] : table)
    if (zoom == value) return preference;
  // A value without a row gets the first row's partner, so row order matters: a magnification
  // missing from its table would become a quarter, not the content's native scale.
  return table.front().second;
}

template <class A, class B, std::size_t N>
A toZoom(const std::array<std::pair<A, B>, N>& table, B value) {
  for (const auto& [zoom, preference] : table)
    if (preference == value) return zoom;
  return table.front().first;
}

}  // namespace

ImageScalePreference imageScalePreference(const ZoomSettings& zoom) {
  // Inset and magnification are passed on even when the mode does not use them. With fill chosen,
  // a zoom of large inset and 200 % still comes back from zoomSettings with both, so switching
  // modes later finds the earlier choices.
  return ImageScalePreference(toPreference(insets, zoom.inset), toPreference(magnifications, zoom.pixels),
                              toPreference(modes, zoom.mode));
}

ZoomSettings zoomSettings(const ImageScalePreference& preference) {
  ZoomSettings zoom;
  zoom.mode = toZoom(modes, preference.scaleMode);
  zoom.inset = toZoom(insets, preference.insetOfCanvasPreference.current);
  zoom.pixels = toZoom(magnifications, preference.scaleOfContentPreference.current);
  return zoom;
}

}  // namespace pelora
