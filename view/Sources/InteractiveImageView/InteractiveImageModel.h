// The object behind one zoomable, pannable photo view: it owns the
// interaction state, a display-image drawer with its generator service and
// the two current layouts, and turns every change of canvas, content, scale
// or position into a drawing offset and scale for the drawer and a render
// scale for whoever renders the photo. Main thread only.
#pragma once

#include <memory>
#include <optional>

#include "DisplayImage/DisplayImage.h"
#include "InteractiveImageView/ImageInteraction.h"
#include "InteractiveImageView/ImageScalePreference.h"
#include "ObservableValue/ObservableValue.h"
#include "SharedState/Shared.h"

namespace pelora {

// Kept out of this header: it brings the widget toolkit with it, and the
// features that hold an image model have no business with widgets.
class DisplayImageViewDrawer;
class DisplayImageGeneratorService;

// What a photo display keeps per photo to show it again as it was.
struct InteractionState {
  ImagePosition imagePosition;
  ImagePosition lastTouchedPosition;
  ImageScale imageScale;
  // Both positions centred, the small inset fit.
  static InteractionState initial() {
    return {ImagePosition::center(), ImagePosition::center(), ImageScale::InsetOfCanvas::small()};
  }
  bool operator==(const InteractionState&) const = default;
};

class InteractiveImageModel {
 public:
  // The interaction starts without canvas, centred, at the preference's
  // scale; drawing stays off until a layout is accepted.
  InteractiveImageModel(std::optional<ImageContent> content, Shared<ImageScalePreference> imageScalePreference,
                        Shared<double> renderScale, DisplayImageGeneratorPtr generator);
  InteractiveImageModel(const InteractiveImageModel&) = delete;
  InteractiveImageModel& operator=(const InteractiveImageModel&) = delete;

  const std::shared_ptr<DisplayImageViewDrawer> drawer;
  // Handed in by the creator, who also changes it; the view turns each
  // change into the interaction's scale.
  const Shared<ImageScalePreference> imageScalePreference;
  // The flipped scale of every accepted layout, written under its lock.
  const Shared<double> renderScale;

  // Whole writes notify only on change; the in-place changes below always do.
  ObservableValue<ImageInteraction> interaction;
  ObservableValue<ImageLayout::Calculation> currentFlippedLayout;  // device pixels, bottom-left origin
  ObservableValue<ImageLayout::Calculation> currentRegularLayout;  // points, top-left origin

  InteractionState interactionState() const;
  // Both positions replaced, then the scale written by the interaction's rule.
  void setInteractionState(const InteractionState& state);

  // A change of presence or size forgets that anything was shown.
  void setContent(std::optional<ImageContent> content);
  // Cancels generation and forgets generator, placeholder and content;
  // drawing stays off until the next accepted layout.
  void reset();
  void setGenerator(DisplayImageGeneratorPtr generator);
  // Shown until the first generated image: scaled by the larger of W / e.width
  // and H / e.height (no high-quality downsampling) and cropped to the
  // content's pixel grid (0, 0, W, H); nothing without content.
  void setPlaceholder(ImagePtr image);

  // In-place changes of the interaction, made by the view.
  void setCanvas(std::optional<ImageCanvas> canvas);
  void setImageScale(const ImageScale& scale);

  bool didRenderToView() const;
  bool hasGenerator() const;
  ImagePtr currentOutputImage() const;

  // Lays the interaction out. A drawing area or content of at most 10 (points,
  // pixels) on a side is reported and turns drawing off; an accepted layout
  // goes to the layouts, the service's offset and scale and the render scale,
  // and turns drawing on. Without canvas, content or layout drawing is off.
  void updateLayouts();

 private:
  DisplayImageGeneratorService& service() const;
};

}  // namespace pelora
