#include "PhotoGridFeatureViews/PhotoGridView.h"

#include <QPalette>

#include "PeloraStyles/ColorSchemes.h"

namespace pelora {

PhotoGridView::PhotoGridView(Store store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
  setObjectName("photoGrid");
  setAutoFillBackground(true);
  bindings_.observe(store_, this, [](const PhotoGridFeature::State& s) { return s.canvasColor.get(); },
                    [](QWidget* grid, CanvasColor canvasColor) {
                      applyCanvasColor(grid, canvasColor);
                      QPalette palette = grid->palette();
                      palette.setColor(QPalette::Window, color(canvasColor));
                      grid->setPalette(palette);
                    });
}

}  // namespace pelora
