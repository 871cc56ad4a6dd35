/*
 * Two fixed tables carry the presets, and each enumerator's number is the index of its entry.
 * Reading a scale out looks up the entry for the active mode; writing one searches the tables for
 * an exactly equal number and stores the index found as the enumerator. A scale produced by
 * imageScale() is therefore accepted by setImageScale() and restores the same mode and preset.
 */
#include "InteractiveImageView/ImageScalePreference.h"

#include <array>

#include "IssueReporting/IssueReporting.h"

namespace pelora {

namespace {

// Must keep the order of InsetOfCanvasPreference::Value: mediumInset is 1 and reads 0.2.
constexpr std::array<double, 3> insetAmounts{0.1, 0.2, 0.5};
// Same rule for ScaleOfContentPreference::Value: x1_5 is 3 and reads 1.5.
constexpr std::array<double, 7> contentScales{0.25, 0.5, 1, 1.5, 2, 3, 4};

}  // namespace

// at() throws std::out_of_range for a value outside the enumeration.
double InsetOfCanvasPreference::amount(Value value) { return insetAmounts.at(static_cast<std::size_t>(value)); }

double ScaleOfContentPreference::scale(Value value) { return contentScales.at(static_cast<std::size_t>(value)); }

ImageScalePreference::ImageScalePreference(const ImageScale& scale) { setImageScale(scale); }

ImageScale ImageScalePreference::imageScale() const {
  using Amount = ImageScale::InsetOfCanvasAmount;
  switch (scaleMode) {
    // Leaves the switch for the return below it.
    case ScaleMode::insetOfCanvas:
      break;
    case ScaleMode::scaleOfContent:
      return ImageScale::scaleOfContent(ScaleOfContentPreference::scale(scaleOfContentPreference.current));
    case ScaleMode::fillWindow:
      return ImageScale::insetOfCanvas(Amount::abs(0), ImageScale::ContentMode::fill);
  }
  return ImageScale::insetOfCanvas(Amount::pct(InsetOfCanvasPreference::amount(insetOfCanvasPreference.current)),
                                   ImageScale::ContentMode::fit);
}

void ImageScalePreference::setImageScale(const ImageScale& scale) {
  if (scale.isInsetOfCanvas()) {
    const ImageScale::InsetOfCanvas& inset = scale.insetOfCanvasValue();
    // The amount is dropped here: a pct(0.2) fill reads back as an abs(0) fill.
    if (inset.mode == ImageScale::ContentMode::fill) {
      scaleMode = ScaleMode::fillWindow;
      return;
    }
    // An abs amount with fit never matches, not even abs(0), and ends in the report.
    if (inset.amount.kind == ImageScale::InsetOfCanvasAmount::Kind::pct) {
      for (std::size_t i = 0; i < insetAmounts.size(); ++i) {
        if (inset.amount.value == insetAmounts[i]) {
          insetOfCanvasPreference.current = static_cast<InsetOfCanvasPreference::Value>(i);
          scaleMode = ScaleMode::insetOfCanvas;
          return;
        }
      }
    }
    reportIssue("No inset preference matches " + scale.description());
    return;
  }
  const double raw = scale.scaleOfContentValue().rawValue;
  for (std::size_t i = 0; i < contentScales.size(); ++i) {
    if (raw == contentScales[i]) {
      scaleOfContentPreference.current = static_cast<ScaleOfContentPreference::Value>(i);
      scaleMode = ScaleMode::scaleOfContent;
      return;
    }
  }
  reportIssue("No scale preference matches " + scale.description());
}

ImageScale ImageScalePreference::toggledImageScale() const {
  // From the fill window the first toggle gives the inset and the second the magnification.
  if (scaleMode == ScaleMode::insetOfCanvas) {
    return ImageScale::scaleOfContent(ScaleOfContentPreference::scale(scaleOfContentPreference.current));
  }
  return ImageScale::insetOfCanvas(
      ImageScale::InsetOfCanvasAmount::pct(InsetOfCanvasPreference::amount(insetOfCanvasPreference.current)),
      ImageScale::ContentMode::fit);
}

}  // namespace pelora
