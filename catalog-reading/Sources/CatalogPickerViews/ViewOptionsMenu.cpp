/*
 * Keeps three menu items in step with a shared options store. A click sends an action to the
 * store, and the items are then set from the resulting state, not from the click itself. Opening
 * the menu and observed changes of the column count or the square flag lead to the same refresh.
 */
#include "CatalogPickerViews/ViewOptionsMenu.h"

#include <QAction>
#include <QMenu>

#include <utility>

namespace pelora {


ViewOptionsMenu::ViewOptionsMenu(PhotoGridOptionsStore store, QWidget* parent)
    : HeaderMenu("View Options", "square.grid.2x2", parent), store_(std::move(store)) {
  zoomIn_ = content()->addAction(QStringLiteral("Zoom In"));
  zoomOut_ = content()->addAction(QStringLiteral("Zoom Out"));
  content()->addSeparator();
  square_ = content()->addAction(QStringLiteral("Square Photo Grid"));
  square_->setCheckable(true);
  QObject::connect(zoomIn_, &QAction::triggered, this, [this] {
    store_.send(PhotoGridOptionsFeature::zoomInButtonTapped{});
    refresh();
  });
  QObject::connect(zoomOut_, &QAction::triggered, this, [this] {
    store_.send(PhotoGridOptionsFeature::zoomOutButtonTapped{});
    refresh();
  });
  // Qt has already toggled the item here, so `checked` is the new value; setChecked() in refresh()
  // does not emit `triggered`.
  QObject::connect(square_, &QAction::triggered, this, [this](bool checked) {
    store_.send(PhotoGridOptionsFeature::squarePhotoGridChanged{checked});
    refresh();
  });
  QObject::connect(content(), &QMenu::aboutToShow, this, [this] { refresh(); });
  bindings_.observe(store_, this, [](const PhotoGridOptionsFeature::State& s) { return std::make_pair(s.columns.get(), s.isSquare.get()); },
                    [this](auto&&, const auto&) { refresh(); });
  refresh();
}

void ViewOptionsMenu::refresh() {
  // Without a store the items keep what they last showed.
  if (!store_.isAvailable()) return;
  const auto& state = store_.state();
  const std::int64_t columns = state.columns.get();
  zoomIn_->setEnabled(PhotoGridOptionsFeature::canZoomIn(columns));
  zoomOut_->setEnabled(PhotoGridOptionsFeature::canZoomOut(columns));
  const QSignalBlocker blocker(square_);
  square_->setChecked(state.isSquare.get());
}

}  // namespace pelora
