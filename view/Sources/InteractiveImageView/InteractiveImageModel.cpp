/*
 * Holds the steps between a change of the interaction and what the drawer may draw. Each setter
 * edits a copy of the interaction and writes it back whole, so observers never see it half
 * changed. updateLayouts() then derives both layouts from the stored interaction and passes the
 * flipped one on to the generator service and the render scale. The service's mayRenderToView flag
 * is the gate: it is opened only at the end of an accepted layout.
 */
#include "InteractiveImageView/InteractiveImageModel.h"

#include <algorithm>

#include "IssueReporting/IssueReporting.h"
#include "TiledDisplayView/DisplayImageView.h"

namespace pelora {

namespace {

// Smaller drawing areas (points) and contents (pixels) are not shown.
constexpr double minimumDisplayedSize = 10;

}  // namespace

// Members are initialised in the order of their declaration, so the interaction, declared after
// imageScalePreference, can read its scale from that member. The parameter has been moved from by
// then and must not be used instead.
InteractiveImageModel::InteractiveImageModel(std::optional<ImageContent> content,
                                             Shared<ImageScalePreference> preference, Shared<double> scale,
                                             DisplayImageGeneratorPtr generator)
    : drawer(DisplayImageViewDrawer::make(DisplayImageGeneratorService::make(std::move(generator), false, {0, 0}, 1),
                                               displayColorSpace(), false)),
      imageScalePreference(std::move(preference)),
      renderScale(std::move(scale)),
      interaction(ImageInteraction(std::nullopt, content, ImagePosition::center(),
                                   imageScalePreference.get().imageScale())) {}

InteractionState InteractiveImageModel::interactionState() const {
  const ImageInteraction& i = interaction.get();
  return {i.imagePosition, i.lastTouchedPosition, i.imageScale()};
}

// Uses set() rather than setNotifying(), so restoring a state equal to the current one triggers no
// new layout.
void InteractiveImageModel::setInteractionState(const InteractionState& state) {
  ImageInteraction copy = interaction.get();
  copy.imagePosition = state.imagePosition;
  copy.lastTouchedPosition = state.lastTouchedPosition;
  copy.setImageScale(state.imageScale);
  interaction.set(std::move(copy));
}

void InteractiveImageModel::setContent(std::optional<ImageContent> content) {
  const std::optional<ImageContent>& current = interaction.get().content;
  // The comparison needs the old content, so it comes before the write.
  if (current != content) service().setDidRenderToView(false);
  ImageInteraction copy = interaction.get();
  copy.content = content;
  interaction.setNotifying(std::move(copy));
  // Called directly so that the layout is right even when no view observes the interaction.
  updateLayouts();
}

void InteractiveImageModel::reset() {
  DisplayImageGeneratorService& s = service();
  s.cancel();
  s.setDidRenderToView(false);
  s.generator.set(nullptr);
  s.mayRenderToView.set(false);
  s.setPlaceholder(std::nullopt);
  // Canvas, positions and scale stay, and the next content is laid out with them.
  ImageInteraction copy = interaction.get();
  copy.content.reset();
  interaction.setNotifying(std::move(copy));
}

void InteractiveImageModel::setGenerator(DisplayImageGeneratorPtr generator) {
  service().generator.set(std::move(generator));
}

void InteractiveImageModel::setPlaceholder(ImagePtr image) {
  const std::optional<ImageContent>& content = interaction.get().content;
  if (!image || !content) {
    service().setPlaceholder(std::nullopt);
    return;
  }
  const double width = content->sizeInPixels.width;
  const double height = content->sizeInPixels.height;
  const Rect& extent = image->extent();
  // The larger ratio makes the image cover both sides. Content of 6000 × 4000 with a placeholder
  // of 300 × 150 gives max(20, 26.67) = 26.67, so about 8000 × 4000, which the crop cuts to 6000
  // wide.
  const double s = std::max(width / extent.width, height / extent.height);
  ImagePtr covering = image->transformed(AffineTransform::scale(s, s), false)->croppedTo({0, 0, width, height});
  service().setPlaceholder(DisplayImage{1, std::move(covering)});
}

// Notifies even when the canvas is equal, so the caller has to filter out repeats.
void InteractiveImageModel::setCanvas(std::optional<ImageCanvas> canvas) {
  ImageInteraction copy = interaction.get();
  copy.canvas = canvas;
  interaction.setNotifying(std::move(copy));
}

void InteractiveImageModel::setImageScale(const ImageScale& scale) {
  ImageInteraction copy = interaction.get();
  copy.setImageScale(scale);
  interaction.setNotifying(std::move(copy));
}

bool InteractiveImageModel::didRenderToView() const { return service().didRenderToView().get(); }

bool InteractiveImageModel::hasGenerator() const { return service().generator.get() != nullptr; }

ImagePtr InteractiveImageModel::currentOutputImage() const { return service().currentOutputImage.get(); }

void InteractiveImageModel::updateLayouts() {
  DisplayImageGeneratorService& s = service();
  const ImageInteraction& current = interaction.get();
  const std::optional<ImageLayout> layout = current.layout();
  if (!layout) {
    s.mayRenderToView.set(false);
    return;
  }
  // Example: a 400 × 300 content area without insets, display scale 2, content of 1600 × 800
  // pixels, fit, anchored at the top. The scale is min(400 / 800, 300 / 400) = 0.5. The regular
  // offset is (0, 0) in points; the flipped one is (0, 200), the 100 free points below the image
  // in device pixels.
  const ImageLayout::Calculation regular = layout->regularCalculation();
  const ImageLayout::Calculation flipped = layout->flippedCalculation();
  // Reading canvas and content unchecked relies on layout() having a value only when both are set.
  const Size area = current.canvas->canvasSize();
  const Size& pixels = current.content->sizeInPixels;
  // The area includes the insets, and a side of exactly 10 is rejected. A rejected layout leaves
  // both layouts, offset and scale at their last accepted values.
  if (area.width <= minimumDisplayedSize || area.height <= minimumDisplayedSize ||
      pixels.width <= minimumDisplayedSize || pixels.height <= minimumDisplayedSize) {
    reportIssue("Canvas or content size is too small to display.");
    s.mayRenderToView.set(false);
    return;
  }
  currentRegularLayout.set(regular);
  currentFlippedLayout.set(flipped);
  s.scale.set(flipped.scale);
  s.offset.set(flipped.offset);
  // An unchanged scale is not written, so its observers hear nothing.
  if (renderScale.get() != flipped.scale) renderScale.withLock([&](double& value) { value = flipped.scale; });
  // Comes last, so that drawing is allowed only once offset and scale belong to this layout.
  s.mayRenderToView.set(true);
}

DisplayImageGeneratorService& InteractiveImageModel::service() const { return *drawer->service; }

}  // namespace pelora
