/*
 * Keeps the guides and the conversion context in step with the view sizes, crop geometry and warp.
 * The plain setters store a value and rebuild the context with the fit already held; update also
 * recomputes the fit and carries the quad guides from the old context to the new one. A resize
 * takes a simpler path and scales the quad guides by the change of the fit frame.
 */
#include "CropEditorFeature/Internal/PerspectiveViewModel.h"

#include <string>

#include "IssueReporting/IssueReporting.h"

namespace pelora {

PerspectiveQuadPoints PerspectiveQuadPoints::scaled(double sx, double sy) const {
  const auto s = [&](Point p) { return Point{p.x * sx, p.y * sy}; };
  return {s(tl), s(tr), s(br), s(bl)};
}

void PerspectiveViewModel::setIgnoreCrop(bool value) {
  isIgnoreCrop_ = value;
  rebuildContext();
}

void PerspectiveViewModel::setCropCenter(CropCenter value) {
  cropCenter_ = value;
  rebuildContext();
}

void PerspectiveViewModel::setCropOrientation(CropOrientation value) {
  cropOrientation_ = value;
  rebuildContext();
}

void PerspectiveViewModel::setRotationRadians(double value) {
  rotationRadians_ = value;
  rebuildContext();
}

void PerspectiveViewModel::computeFit() {
  // Reads the sizes without a check, so callers make sure that they are set. The result goes into
  // the fields that rebuildContext copies, which is why the fit is computed first wherever both
  // run.
  const PerspectiveWarp::Fit fit =
      PerspectiveWarp::fitScale(PerspectiveWarp::homographyFor(warpSettings_, sizes_->fitSize), sizes_->fitSize);
  scale_ = fit.scale;
  offsetX_ = fit.offset.x;
  offsetY_ = fit.offset.y;
}

void PerspectiveViewModel::rebuildContext() {
  if (!sizes_) {
    context_.reset();
    return;
  }
  context_ = PerspectiveConversionContext{sizes_->availableSize, sizes_->fitSize, cropCenter_,  rotationRadians_,
                                          warpSettings_,         cropOrientation_, scale_,       offsetX_,
                                          offsetY_,              isIgnoreCrop_};
}

void PerspectiveViewModel::update() {
  // Copied before the fit and context are replaced: setWarpSettings leaves the context alone, so
  // this can still describe the warp under which the guides were placed.
  const std::optional<PerspectiveConversionContext> old = context_;
  if (!sizes_) {
    scale_ = 1;
    offsetX_ = offsetY_ = 0;
    context_.reset();
    return;
  }
  computeFit();
  rebuildContext();
  const auto remapped = PerspectiveConversionContext::remapPoints(quadPoints_.list(), old ? *old : *context_, *context_);
  // On failure the new fit and context stay in force; only the guides keep their old positions.
  if (!remapped) return;
  quadPoints_ = {(*remapped)[0], (*remapped)[1], (*remapped)[2], (*remapped)[3]};
}

void PerspectiveViewModel::setSizes(Size availableSize, Size fitSize) {
  const bool hadSizes = sizes_.has_value();
  // Taken before the sizes are overwritten, as the factors below need both frames.
  const Size oldFit = hadSizes ? sizes_->fitSize : Size{};
  sizes_ = PerspectiveViewSizes{availableSize, fitSize};
  computeFit();
  // A side that had no length gives no factor: the guides keep that axis.
  const auto factor = [](double now, double before) { return before > 0 ? now / before : 1.0; };
  // A fit frame going from 400 x 300 to 800 x 450 gives factors 2 and 1.5, so a guide at (-100,
  // -100) moves to (-200, -150). The first sizes have nothing to compare with and leave the guides
  // alone.
  if (hadSizes) quadPoints_ = quadPoints_.scaled(factor(fitSize.width, oldFit.width), factor(fitSize.height, oldFit.height));
  rebuildContext();
}

void PerspectiveViewModel::setQuadPoint(Point point, std::size_t index) {
  switch (index) {
    case 0: quadPoints_.tl = point; return;
    case 1: quadPoints_.tr = point; return;
    case 2: quadPoints_.br = point; return;
    case 3: quadPoints_.bl = point; return;
    default: reportIssue("invalid point " + std::to_string(index));
  }
}

void PerspectiveViewModel::setRotationPoint(Point point, std::size_t index) {
  switch (index) {
    case 0: rotationPoints_.left = point; return;
    case 1: rotationPoints_.right = point; return;
    default: reportIssue("invalid rotation point " + std::to_string(index));
  }
}

void PerspectiveViewModel::resetGuides() {
  quadPoints_ = defaultQuadPoints_;
  rotationPoints_ = defaultRotationPoints_;
}

}  // namespace pelora
