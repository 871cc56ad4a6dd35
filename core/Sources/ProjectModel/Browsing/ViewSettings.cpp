/*
 * Switches a project window between its modes and steps a single photo's zoom. Crop is a detour:
 * entering it remembers develop or single, and leaving it goes back there and clears the memory.
 * Zoom steps move along the case list of the mode in force, so the order of those lists decides
 * what counts as nearer; fill has no steps and leaves for pixels or inset. The titles are looked
 * up by enumerator value and rely on the same order.
 */
#include "ProjectModel/Browsing/ViewSettings.h"

#include <array>
#include <utility>

namespace pelora {

ProjectMode projectMode(PhotoEditorMode mode) {
  switch (mode) {
    case PhotoEditorMode::crop:
      return ProjectMode::crop;
    case PhotoEditorMode::detail:
      return ProjectMode::develop;
    case PhotoEditorMode::quick:
      return ProjectMode::single;
  }
  return ProjectMode::single;
}

bool isPhotoEditor(ProjectMode mode) { return mode != ProjectMode::grid; }

void NavSession::enterCrop() {
  // Without this return, a second call would remember crop itself, and exitCrop would then lead
  // back into crop.
  if (mode_ == ProjectMode::crop) return;
  previousModeForCrop_ = mode_ == ProjectMode::grid ? std::nullopt : std::optional(mode_);
  mode_ = ProjectMode::crop;
}

void NavSession::exitCrop() {
  // The current mode is not tested: a call in develop with nothing remembered moves to single.
  mode_ = previousModeForCrop_.value_or(ProjectMode::single);
  previousModeForCrop_.reset();
}

WorkingSetScope NavSession::workingSetScope() const {
  return mode_ == ProjectMode::grid ? WorkingSetScope::selected : WorkingSetScope::primary;
}

bool NavSession::isInDevelop() const {
  return mode_ == ProjectMode::develop ||
         (mode_ == ProjectMode::crop && previousModeForCrop_ == ProjectMode::develop);
}

namespace {
// One case towards the start (-1) or the end (+1) of its list; unchanged
// past either end.
template <class E>
E stepped(E value, int direction) {
  // Uses the enumerator's value as its position, so list and declaration must keep the same order.
  // Pixels::actual is 2, and a step of +1 gives index 3, pct150; from pct400 (6) index 7 lies past
  // the end and the value stays.
  const auto& cases = enumTexts<E>();
  int last = static_cast<int>(cases.size()) - 1;
  int index = static_cast<int>(value) + direction;
  if (index < 0 || index > last) return value;
  return cases[static_cast<std::size_t>(index)].first;
}
template <class E>
bool isFirst(E value) {
  return value == enumTexts<E>().front().first;
}
template <class E>
bool isLast(E value) {
  return value == enumTexts<E>().back().first;
}
}  // namespace

bool ZoomSettings::canZoomIn() const {
  switch (mode) {
    case Mode::inset:
      // The small inset, first in the list, leaves the least margin, so no step in remains there.
      return !isFirst(inset);
    case Mode::pixels:
      return !isLast(pixels);
    case Mode::fill:
      return true;
  }
  return false;
}

bool ZoomSettings::canZoomOut() const {
  switch (mode) {
    case Mode::inset:
      return !isLast(inset);
    case Mode::pixels:
      return !isFirst(pixels);
    case Mode::fill:
      return true;
  }
  return false;
}

void ZoomSettings::zoomIn() {
  switch (mode) {
    case Mode::inset:
      inset = stepped(inset, -1);
      break;
    case Mode::pixels:
      pixels = stepped(pixels, +1);
      break;
    case Mode::fill:
      // Fill has no list to walk, so a step in jumps to 1:1 and overwrites the kept magnification,
      // such as pct200.
      zoomToActualPixels();
      break;
  }
}

void ZoomSettings::zoomOut() {
  switch (mode) {
    case Mode::inset:
      inset = stepped(inset, +1);
      break;
    case Mode::pixels:
      pixels = stepped(pixels, -1);
      break;
    case Mode::fill:
      zoomToFit();
      break;
  }
}

void ZoomSettings::toggle() { mode = mode == Mode::inset ? Mode::pixels : Mode::inset; }

std::string_view title(ZoomSettings::Mode mode) {
  static constexpr std::array<std::string_view, 3> titles{"Fit to View", "Pixel Accurate", "Fill Window"};
  return titles[static_cast<std::size_t>(mode)];
}

std::string_view title(ZoomSettings::Inset inset) {
  static constexpr std::array<std::string_view, 3> titles{"Small Inset", "Medium Inset", "Large Inset"};
  return titles[static_cast<std::size_t>(inset)];
}

std::string_view title(ZoomSettings::Pixels pixels) {
  static constexpr std::array<std::string_view, 7> titles{"25%", "50%", "1:1 Pixels", "150%", "200%", "300%", "400%"};
  return titles[static_cast<std::size_t>(pixels)];
}

}  // namespace pelora
