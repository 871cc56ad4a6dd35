#include "PhotoDisplayFeature/ZoomProjection.h"

namespace pelora {

namespace {

using Inset = InsetOfCanvasPreference::Value;
using Magnification = ScaleOfContentPreference::Value;
using Mode = ImageScalePreference::ScaleMode;

Inset inset(ZoomSettings::Inset value) {
  switch (value) {
    case ZoomSettings::Inset::small: return Inset::smallInset;
    case ZoomSettings::Inset::medium: return Inset::mediumInset;
    case ZoomSettings::Inset::large: return Inset::largeInset;
  }
  return Inset::smallInset;
}

ZoomSettings::Inset inset(Inset value) {
  switch (value) {
    case Inset::smallInset: return ZoomSettings::Inset::small;
    case Inset::mediumInset: return ZoomSettings::Inset::medium;
    case Inset::largeInset: return ZoomSettings::Inset::large;
  }
  return ZoomSettings::Inset::small;
}

Magnification magnification(ZoomSettings::Pixels value) {
  switch (value) {
    case ZoomSettings::Pixels::pct25: return Magnification::quarter;
    case ZoomSettings::Pixels::pct50: return Magnification::half;
    case ZoomSettings::Pixels::actual: return Magnification::contentNative;
    case ZoomSettings::Pixels::pct150: return Magnification::x1_5;
    case ZoomSettings::Pixels::pct200: return Magnification::x2;
    case ZoomSettings::Pixels::pct300: return Magnification::x3;
    case ZoomSettings::Pixels::pct400: return Magnification::x4;
  }
  return Magnification::contentNative;
}

ZoomSettings::Pixels pixels(Magnification value) {
  switch (value) {
    case Magnification::quarter: return ZoomSettings::Pixels::pct25;
    case Magnification::half: return ZoomSettings::Pixels::pct50;
    case Magnification::contentNative: return ZoomSettings::Pixels::actual;
    case Magnification::x1_5: return ZoomSettings::Pixels::pct150;
    case Magnification::x2: return ZoomSettings::Pixels::pct200;
    case Magnification::x3: return ZoomSettings::Pixels::pct300;
    case Magnification::x4: return ZoomSettings::Pixels::pct400;
  }
  return ZoomSettings::Pixels::actual;
}

Mode mode(ZoomSettings::Mode value) {
  switch (value) {
    case ZoomSettings::Mode::inset: return Mode::insetOfCanvas;
    case ZoomSettings::Mode::pixels: return Mode::scaleOfContent;
    case ZoomSettings::Mode::fill: return Mode::fillWindow;
  }
  return Mode::insetOfCanvas;
}

ZoomSettings::Mode mode(Mode value) {
  switch (value) {
    case Mode::insetOfCanvas: return ZoomSettings::Mode::inset;
    case Mode::scaleOfContent: return ZoomSettings::Mode::pixels;
    case Mode::fillWindow: return ZoomSettings::Mode::fill;
  }
  return ZoomSettings::Mode::inset;
}

}  // namespace

ImageScalePreference imageScalePreference(const ZoomSettings& zoom) {
  return ImageScalePreference(inset(zoom.inset), magnification(zoom.pixels), mode(zoom.mode));
}

ZoomSettings zoomSettings(const ImageScalePreference& preference) {
  ZoomSettings zoom;
  zoom.mode = mode(preference.scaleMode);
  zoom.inset = inset(preference.insetOfCanvasPreference.current);
  zoom.pixels = pixels(preference.scaleOfContentPreference.current);
  return zoom;
}

}  // namespace pelora
