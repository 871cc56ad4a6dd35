/*
 * Shows the controls of the guide-based perspective modes: a tool bar part that swaps between a
 * hint and the reset and apply buttons, and an interactive part that lays the draggable guides
 * over the photo. Both send actions to the store and redraw from its state. A drag therefore goes
 * to the store first and comes back to the overlay through the observer and refresh(). The sizes
 * and the loupe image are not in the store; they are handed in by setters, which refresh the
 * overlay themselves.
 */
#include "CropEditorFeature/Modes/PerspectiveModesViews.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>

#include "CropEditorFeature/PerspectiveCorrectionOverlayView.h"
#include "FeatureStoreQt/ViewOpacity.h"
#include "PeloraStyles/ChicletButtons.h"

namespace pelora {

namespace {
}  // namespace

// Groups the tools modes as correctionMode() does, with vertical for all the rest, so the hint
// names the correction that applying would solve.
std::string perspectiveModesHint(GeometryEditorToolsMode toolsMode) {
  switch (toolsMode) {
    case GeometryEditorToolsMode::fullPerspective: return "Move Guides for Full Perspective";
    case GeometryEditorToolsMode::horizontalPerspective: return "Move Guides for Horizontal Perspective";
    default: return "Move Guides for Vertical Perspective";
  }
}

PerspectiveModesToolView::PerspectiveModesToolView(PerspectiveModesStore store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
  auto* stack = new QStackedLayout(this);
  // Both layers stay shown on top of each other and their opacity decides which one is seen; in
  // the default stacking mode the layout would show one and hide the other.
  stack->setStackingMode(QStackedLayout::StackAll);
  buttons_ = new QWidget(this);
  auto* row = new QHBoxLayout(buttons_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(5);
  reset_ = new ChicletToolsTextCancellationButton([this] { store_.send(PerspectiveModesFeature::resetButtonTapped{}); },
                                                  "Reset Perspective", buttons_);
  apply_ = new ChicletToolsTextConfirmationButton([this] { store_.send(PerspectiveModesFeature::confirmButtonTapped{}); },
                                                  "Apply Perspective", buttons_);
  reset_->setToolTip("Reset Perspective");
  apply_->setToolTip("Apply Perspective");
  // Together with the stretch added after the buttons, this keeps the pair centred.
  row->addStretch();
  for (QWidget* button : {static_cast<QWidget*>(reset_), static_cast<QWidget*>(apply_)}) {
    button->setFocusPolicy(Qt::NoFocus);
    row->addWidget(button, 0, Qt::AlignVCenter);
  }
  row->addStretch();
  hint_ = new QLabel(this);
  QFont font = hint_->font();
  font.setPixelSize(12);
  font.setWeight(QFont::Medium);
  hint_->setFont(font);
  hint_->setAlignment(Qt::AlignCenter);
  stack->addWidget(buttons_);
  stack->addWidget(hint_);

  tokens_.push_back(store_.observe([](const PerspectiveModesFeature::State& s) { return s.toolsMode.get(); },
                                   [this](GeometryEditorToolsMode mode) {
                                     hint_->setText(QString::fromStdString(perspectiveModesHint(mode)));
                                   }));
  tokens_.push_back(store_.observe(
      [](const PerspectiveModesFeature::State& s) { return s.geometryModel.read([](const GeometryEditorModel& m) {
                                return hasPerspectiveChanges(m);
                              }); },
      [this](bool changes) {
        // Exactly one layer is opaque: the buttons once there is something to apply or reset, the
        // hint before that. The buttons are also disabled, so they cannot be triggered while
        // unseen.
        setViewOpacity(buttons_, changes);
        reset_->setEnabled(changes);
        apply_->setEnabled(changes);
        setViewOpacity(hint_, !changes);
      }));
}

PerspectiveModesInteractiveView::PerspectiveModesInteractiveView(PerspectiveModesStore store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), overlay_(new PerspectiveCorrectionOverlayView(this)) {
  // The dragged point is not stored in this view; index keeps the guide order of quadPointMoved,
  // and the model holds the position.
  overlay_->onDragPointChanged = [this](std::size_t index, Point p) {
    store_.send(PerspectiveModesFeature::quadPointMoved{index, p.x, p.y});
  };
  // The parts of the state that refresh() draws from, gathered so that they can be compared as one
  // value. Anything further that refresh() takes from the store has to be added here too, or a
  // change to it alone would not redraw the overlay.
  struct Shown {
    GeometryEditorToolsMode mode;
    std::vector<Point> guides;
    CropCenter centre;
    CropOrientation orientation;
    double rotation;
    bool operator==(const Shown&) const = default;
  };
  tokens_.push_back(store_.observe(
      [](const PerspectiveModesFeature::State& s) {
        const GeometryEditorToolsMode mode = s.toolsMode.get();
        return s.geometryModel.read([&](const GeometryEditorModel& m) {
          return Shown{mode, m.perspectiveModel().quadPoints().list(), m.cropSettings().center, m.orientation(),
                       m.cropSettings().rotation.radians};
        });
      },
      [this](const Shown&) { refresh(); }));
}

void PerspectiveModesInteractiveView::setSizes(Size fitSize, Size availableSize) {
  fitSize_ = fitSize;
  availableSize_ = availableSize;
  refresh();
}

void PerspectiveModesInteractiveView::setLoupeImage(std::shared_ptr<const QImage> image) {
  loupeImage_ = std::move(image);
  refresh();
}

// The overlay is placed by hand rather than by a layout, so it has to be centred again whenever
// this view changes size.
void PerspectiveModesInteractiveView::resizeEvent(QResizeEvent*) { refresh(); }

void PerspectiveModesInteractiveView::refresh() {
  if (!overlay_) return;
  const PerspectiveModesFeature::State& state = store_.state();
  PerspectiveCorrectionOverlayView::Configuration configuration;
  configuration.mode = correctionMode(state.toolsMode.get());
  state.geometryModel.read([&](const GeometryEditorModel& m) {
    configuration.activePoints = m.perspectiveModel().quadPoints().list();
    configuration.placement = {m.cropSettings().center, m.orientation(), m.cropSettings().rotation.radians, fitSize_,
                               availableSize_};
    // The result is not used; the lambda is there to fill in the configuration while the model is
    // being read.
    return 0;
  });
  configuration.loupeImage = loupeImage_;
  overlay_->setConfiguration(std::move(configuration));
  // Done after the configuration is set, so that the overlay's size at that point is the one
  // centred. In a view 800 wide, an overlay of 600 starts at 100, and one of 1000 starts at -100,
  // reaching past both edges equally.
  overlay_->move((width() - overlay_->width()) / 2, (height() - overlay_->height()) / 2);
}

}  // namespace pelora
