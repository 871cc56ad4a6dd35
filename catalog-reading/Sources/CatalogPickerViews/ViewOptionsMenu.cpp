#include "CatalogPickerViews/ViewOptionsMenu.h"

#include <QAction>
#include <QMenu>

#include <utility>

namespace pelora {

using F = PhotoGridOptionsFeature;

ViewOptionsMenu::ViewOptionsMenu(PhotoGridOptionsStore store, QWidget* parent)
    : HeaderMenu("View Options", "square.grid.2x2", parent), store_(std::move(store)) {
  zoomIn_ = content()->addAction(QStringLiteral("Zoom In"));
  zoomOut_ = content()->addAction(QStringLiteral("Zoom Out"));
  content()->addSeparator();
  square_ = content()->addAction(QStringLiteral("Square Photo Grid"));
  square_->setCheckable(true);
  QObject::connect(zoomIn_, &QAction::triggered, this, [this] {
    store_.send(F::zoomInButtonTapped{});
    refresh();
  });
  QObject::connect(zoomOut_, &QAction::triggered, this, [this] {
    store_.send(F::zoomOutButtonTapped{});
    refresh();
  });
  QObject::connect(square_, &QAction::triggered, this, [this](bool checked) {
    store_.send(F::squarePhotoGridChanged{checked});
    refresh();
  });
  QObject::connect(content(), &QMenu::aboutToShow, this, [this] { refresh(); });
  bindings_.observe(store_, this, [](const F::State& s) { return std::make_pair(s.columns.get(), s.isSquare.get()); },
                    [this](auto&&, const auto&) { refresh(); });
  refresh();
}

void ViewOptionsMenu::refresh() {
  if (!store_.isAvailable()) return;
  const auto& state = store_.state();
  const std::int64_t columns = state.columns.get();
  zoomIn_->setEnabled(F::canZoomIn(columns));
  zoomOut_->setEnabled(F::canZoomOut(columns));
  const QSignalBlocker blocker(square_);
  square_->setChecked(state.isSquare.get());
}

}  // namespace pelora
