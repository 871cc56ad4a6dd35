// The develop stage as the sittings look at it: which display is the stage,
// and whether it has painted the newest picture it was given.
#pragma once

#include <QWidget>

#include "InteractiveImageView/InteractiveImageView.h"
#include "TiledDisplayView/DisplayImageView.h"

namespace pelora::journey {

// The stage: the widest display on screen.
inline InteractiveImageView* stageOf(QWidget* window) {
  InteractiveImageView* stage = nullptr;
  for (QWidget* child : window->findChildren<QWidget*>())
    if (auto* view = dynamic_cast<InteractiveImageView*>(child);
        view && child->isVisible() && child->width() > 300 && (!stage || child->width() > stage->width()))
      stage = view;
  return stage;
}

// Whether the stage has painted the newest picture it was given, a picture
// other than `before`'s (none: any), with nothing still on its way.
inline bool showsAPictureOtherThan(InteractiveImageView* stage, const DisplayImageGeneratorPtr& before) {
  if (!stage) return false;
  const auto& drawer = stage->model()->drawer;
  const DisplayImageGeneratorService& service = *drawer->service;
  const DisplayImageGeneratorPtr shown = service.generator.get();
  if (!shown || (before && shown->identity() == before->identity())) return false;
  return stage->model()->didRenderToView() && !drawer->hasFramesInFlight() &&
         stage->displayView()->paintedGeneration() == service.generatorGeneration();
}

}  // namespace pelora::journey
