// One zoomable, pannable photo: the display view that draws the model's
// image under every inset, the gesture surface over it, and a small
// spinner at the top left while an image is being produced. The canvas
// follows the widget's size, safe-area insets and device pixel ratio; each
// change of the zoom preference becomes the interaction's scale, and each
// change of the interaction a new layout.
#pragma once

#include <memory>
#include <vector>

#include <QMargins>
#include <QWidget>

#include "Concurrency/ObservationToken.h"
#include "InteractiveImageView/ImageInteractionView.h"
#include "InteractiveImageView/InteractiveImageModel.h"
#include "TiledDisplayView/DisplayImageView.h"
#include "SharedState/SharedReferences.h"

class QVariantAnimation;

namespace pelora {

class DisplayImageView;

class InteractiveImageView : public QWidget {
 public:
  explicit InteractiveImageView(std::shared_ptr<InteractiveImageModel> model, QWidget* parent = nullptr);
  ~InteractiveImageView() override;

  const std::shared_ptr<InteractiveImageModel>& model() const { return model_; }

  // Margins in points kept free of content (under a toolbar, for example);
  // the image is still drawn beneath them.
  QMargins safeAreaInsets() const { return safeAreaInsets_; }
  void setSafeAreaInsets(QMargins insets);
  // The window's backing scale changed.
  void backingPropertiesDidChange();
  // With reduced motion the spinner appears and disappears at once.
  void setReducedMotion(bool reduced) { reducedMotion_ = reduced; }

  DisplayImageView* displayView() const { return displayView_; }
  ImageInteractionView* interactionView() const { return interactionView_; }
  // The loading indicator's opacity: 0 hidden, 1 fully shown.
  double loadingOpacity() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  class LoadingIndicator;
  void updateCanvas();
  void applyPreference();
  void waitingDidChange();

  std::shared_ptr<InteractiveImageModel> model_;
  DisplayImageView* displayView_;
  ImageInteractionView* interactionView_;
  LoadingIndicator* loading_;
  QVariantAnimation* loadingAnimation_;
  QMargins safeAreaInsets_;
  bool appeared_ = false;
  bool reducedMotion_ = false;
  std::vector<ObservationToken> tokens_;
  SharedSubscription preferenceSubscription_;
};

}  // namespace pelora
