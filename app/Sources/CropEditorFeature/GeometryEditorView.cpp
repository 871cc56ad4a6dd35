/*
 * Shows the geometry editor: a canvas with the photo, crop rectangle and guides, and a tool bar
 * with the mode buttons and the tools of the current mode. Both parts observe one store and send
 * their input back as actions, so a button press changes the display by way of the state.
 * `refresh` fits the photo to the canvas and reports the sizes that the renderer and the
 * perspective model work with. `showTools` swaps the panel when the kind of tool changes, and
 * `layoutChildren` places the bar again when its size does.
 */
#include "CropEditorFeature/GeometryEditorView.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

#include "CropEditorFeature/CropEditingView.h"
#include "CropEditorFeature/GeometrySymbols.h"
#include "CropEditorFeature/Internal/CropImageRenderer.h"
#include "CropEditorFeature/Modes/CropModeViews.h"
#include "CropEditorFeature/Modes/PerspectiveModesViews.h"
#include "CropEditorFeature/Modes/SlidersModeViews.h"
#include "CropEditorFeature/Modes/StraightenModeViews.h"
#include "CropModel/PerspectiveWarp.h"
#include "FeatureStoreQt/ViewTask.h"
#include "PeloraStyles/ChicletButtons.h"
#include "PeloraStyles/ChicletTools.h"

namespace pelora {

namespace {


// What the canvas shows of the state.
struct CanvasState {
  // Empty while the photo has no pipeline option to give a size; the canvas then hides its
  // content.
  std::optional<Size> photo;
  GeometryComponent component;
  GeometryEditorToolsMode mode = GeometryEditorToolsMode::crop;
  CropOverlayType overlay = CropOverlayType::thirds;
  bool operator==(const CanvasState&) const = default;
};

// Gathers the values `refresh` lays the canvas out from, so that the observer compares these and
// not the whole state.
CanvasState canvasState(const GeometryEditorFeature::State& s) {
  return {originalOrientedNativeSize(s.editableItem.get()),
          s.model.read([](const GeometryEditorModel& m) { return m.component(); }), s.toolsMode.get(),
          s.cropOverlayType.get()};
}

// Names the guide view a mode needs. The three guided perspective modes share one name, so
// switching between them keeps the view; the crop and manual modes have no guides and give an
// empty name.
std::string overlayIdentity(GeometryEditorToolsMode mode) {
  switch (mode) {
    case GeometryEditorToolsMode::straighten: return "straighten";
    case GeometryEditorToolsMode::fullPerspective:
    case GeometryEditorToolsMode::horizontalPerspective:
    case GeometryEditorToolsMode::verticalPerspective: return "perspective";
    default: return {};
  }
}

// The resets the context menu offers, and whether each has something to reset.
struct ResetStates {
  bool all = false, crop = false, straighten = false, perspective = false;
  bool isAutoCrop = true;
  bool operator==(const ResetStates&) const = default;
};

ResetStates resetStates(const GeometryEditorFeature::State& s) {
  return s.model.read([](const GeometryEditorModel& m) {
    const PerspectiveViewModel& guides = m.perspectiveModel();
    // The rotation is part of the crop settings, but the straighten and perspective resets look at
    // it too. A photo turned by 2 degrees and otherwise at its defaults therefore enables all four
    // resets.
    const bool turned = !(m.cropSettings().rotation == CropRotation::zero());
    ResetStates r;
    r.all = m.isModified();
    r.crop = !(m.cropSettings() == Crop::defaultSettings()) || m.orientation() != CropOrientation::up;
    // Guide points that were moved count as something to reset even when the photo is not turned.
    r.straighten = turned || !(guides.rotationPoints() == guides.defaultRotationPoints());
    r.perspective = !(m.perspective() == Perspective::defaultSettings()) || turned || guides.hasMovedQuadPoints();
    r.isAutoCrop = m.isAutoCrop();
    return r;
  });
}

struct ModeButtonEntry {
  // Empty for the button that resets and does not choose a mode.
  std::optional<GeometryEditorToolsMode> mode;
  const char* symbol;
  const char* help;
};
// The tool bar relies on this order: `modeButtons_` is filled in step with it, and the last entry
// must stay "Reset All", since `modeButtons_.back()` is enabled by that reset's state.
const ModeButtonEntry kModeButtons[] = {
    {GeometryEditorToolsMode::crop, "aspectratio", "Aspect Ratio"},
    {GeometryEditorToolsMode::straighten, "sun.horizon", "Straighten"},
    {GeometryEditorToolsMode::verticalPerspective, "trapezoid.and.line.vertical", "Vertical Perspective"},
    {GeometryEditorToolsMode::horizontalPerspective, "trapezoid.and.line.horizontal", "Horizontal Perspective"},
    {GeometryEditorToolsMode::fullPerspective, "perspective", "Full Perspective"},
    {GeometryEditorToolsMode::manualPerspective, "slider.horizontal.3", "Manual Perspective"},
    {std::nullopt, "arrow.counterclockwise", "Reset All"},
};

}  // namespace

// Gives the fitted size along the photo's own sides, before the turn. A 6000 by 4000 photo turned
// right shows as 4000 by 6000. In 800 by 600 with an inset of 1 the scale is min(0.2, 0.1) = 0.1,
// and the result is 600 by 400, which covers 400 by 600 once turned.
std::optional<Size> geometryFitSize(Size photo, CropOrientation orientation, Size available, double insetPct) {
  // Written as a negated comparison so that a NaN side is refused along with zero and negative
  // ones.
  if (!(photo.width > 0) || !(photo.height > 0)) return std::nullopt;
  const Size shown = orientation.orientedSize(photo);
  const double scale = insetPct * std::min(available.width / shown.width, available.height / shown.height);
  const Size fit{photo.width * scale, photo.height * scale};
  // A fit under 10 on either side counts as no fit. The same photo in a canvas 12 high gives 8 by
  // 12 as shown, so nothing is drawn.
  if (!(fit.width >= 10) || !(fit.height >= 10)) return std::nullopt;
  return fit;
}

// -- Canvas ---------------------------------------------------------------------

GeometryInteractionView::GeometryInteractionView(GeometryEditorStore store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), composite_(new QWidget(this)), editing_(new CropEditingView(composite_)) {
  // The editing view reads the crop from the model when it needs it and hands its edits back as
  // actions, which leaves the store as the one place that holds the crop.
  editing_->readEffectiveCrop = [this] {
    return store_.state().model.read([](const GeometryEditorModel& m) { return m.effectiveCrop(); });
  };
  editing_->writeEffectiveCrop = [this](const EffectiveCrop& crop) { store_.send(GeometryEditorFeature::effectiveCropChanged{crop}); };
  composite_->hide();
  tokens_.push_back(store_.observe(&canvasState, [this](const CanvasState&) { refresh(); }));
  if (const auto& renderer = store_.state().renderer.renderer) {
    // Held weakly, so this callback does not keep the renderer alive and finds nothing to show
    // once it has gone.
    std::weak_ptr<CropImageRenderer> weak = renderer;
    const auto showImage = [this, weak] {
      const auto renderer = weak.lock();
      if (!renderer) return;
      const std::shared_ptr<const QImage> image = renderer->currentImage.get();
      editing_->setContent(image);
      // With no overlay, or one of the other kind, the cast gives null, so at most one of these
      // two lines acts.
      if (auto* straighten = dynamic_cast<StraightenModeInteractiveView*>(overlay_)) straighten->setLoupeImage(image);
      if (auto* perspective = dynamic_cast<PerspectiveModesInteractiveView*>(overlay_))
        perspective->setLoupeImage(image);
    };
    tokens_.push_back(renderer->currentImage.observe(showImage));
    // Shows an image the renderer may already have, without waiting for the next one.
    showImage();
  }
  attachTask(this, store_, GeometryEditorFeature::Action{GeometryEditorFeature::task{}});
}

// The observations end first, so none of them can reach a canvas whose members and children are
// being destroyed.
GeometryInteractionView::~GeometryInteractionView() { tokens_.clear(); }

// Asks about visibility relative to the canvas, so the answer depends on whether the photo fits
// and not on whether the window is on screen.
CropEditingView* GeometryInteractionView::editingView() const { return composite_->isVisibleTo(this) ? editing_ : nullptr; }

void GeometryInteractionView::resizeEvent(QResizeEvent*) {
  isLaidOut_ = true;
  refresh();
}

void GeometryInteractionView::refresh() {
  // Nothing is measured, or reported, before the canvas has its size.
  if (!isLaidOut_) return;
  const GeometryEditorFeature::State& state = store_.state();
  const CanvasState shown = canvasState(state);
  const Size available{static_cast<double>(width()), static_cast<double>(height())};
  const CropOrientation orientation = shown.component.orientation.settings.value;
  const std::optional<Size> fit = shown.photo ? geometryFitSize(*shown.photo, orientation, available) : std::nullopt;
  composite_->setVisible(fit.has_value());
  // Without a fit the last guides and reported sizes stay as they are, hidden with the composite.
  if (!fit) return;
  composite_->setGeometry(rect());
  editing_->setGeometry(composite_->rect());

  CropEditingView::Configuration configuration;
  configuration.isCropRectVisible = shown.mode == GeometryEditorToolsMode::crop || shown.mode == GeometryEditorToolsMode::manualPerspective;
  configuration.size = *fit;
  configuration.orientation = orientation;
  configuration.overlayType = shown.overlay;
  // The outline of the warped photo is passed on just while auto crop is on; otherwise the
  // configuration keeps its default corners.
  if (shown.component.isAutoCrop) {
    const auto corners = PerspectiveWarp::outline(shown.component.perspective.settings.value, *fit);
    configuration.perspectiveCorners = std::vector<Point>(corners.begin(), corners.end());
  }
  editing_->setConfiguration(std::move(configuration));

  // The guides of the mode, kept while their identity stays.
  const std::string identity = overlayIdentity(shown.mode);
  // A refresh runs for each change of the component, so rebuilding the guides here without this
  // check would destroy the view the user is dragging in.
  if (identity != overlayIdentity_) {
    delete overlay_;
    overlay_ = nullptr;
    overlayIdentity_ = identity;
    // A new overlay is given the current image directly, because the image observer speaks again
    // just when the image changes.
    const std::shared_ptr<const QImage> image =
        state.renderer.renderer ? state.renderer.renderer->currentImage.get() : nullptr;
    if (identity == "straighten") {
      auto* view = new StraightenModeInteractiveView(store_.scope(&GeometryEditorFeature::State::straightenMode, &GeometryEditorFeature::straightenMode::action),
                                                     composite_);
      view->setLoupeImage(image);
      overlay_ = view;
    } else if (identity == "perspective") {
      auto* view = new PerspectiveModesInteractiveView(
          store_.scope(&GeometryEditorFeature::State::perspectiveMode, &GeometryEditorFeature::perspectiveMode::action), composite_);
      view->setLoupeImage(image);
      overlay_ = view;
    }
    // Qt leaves a child hidden when it is added to a parent that is already visible, so it has to
    // be shown explicitly.
    if (overlay_) overlay_->show();
  }
  // Done on every refresh that has a fit, since an overlay that was kept still needs the new
  // sizes.
  if (auto* straighten = dynamic_cast<StraightenModeInteractiveView*>(overlay_)) straighten->setSizes(*fit, available);
  if (auto* perspective = dynamic_cast<PerspectiveModesInteractiveView*>(overlay_))
    perspective->setSizes(*fit, available);
  if (overlay_) overlay_->setGeometry(composite_->rect());

  const Reported now{available, *fit};
  // Changes of the crop alone leave both sizes equal and send nothing. The new sizes are stored
  // before the action is sent, so a refresh that the action sets off does not report them again.
  if (reported_ != now) {
    reported_ = now;
    store_.send(GeometryEditorFeature::viewSizeChanged{devicePixelRatioF(), *fit, available});
  }
}

// -- Tool bar -------------------------------------------------------------------------

GeometryToolsView::GeometryToolsView(GeometryEditorStore store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  container_ = new ChicletToolsContainer(this);
  column->addWidget(container_, 0, Qt::AlignHCenter);
  column->addSpacing(4);
  auto* box = new ChicletToolsModeBox(this);
  for (const ModeButtonEntry& entry : kModeButtons) {
    ChicletToolsModeButton* button = box->addButton(false, geometrySymbol(entry.symbol), [this, mode = entry.mode] {
      if (mode)
        store_.send(GeometryEditorFeature::toolsModePickerButtonTapped{*mode});
      else
        store_.send(GeometryEditorFeature::resetButtonTapped{});
    });
    // A click on a mode button must not take the keyboard focus by itself; giving up a text
    // field's focus is left to `eventFilter`.
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(entry.help);
    modeButtons_.push_back(button);
  }
  column->addWidget(box, 0, Qt::AlignHCenter);
  column->addSpacing(6);

  tokens_.push_back(store_.observe([](const GeometryEditorFeature::State& s) { return s.toolsMode.get(); },
                                   [this](GeometryEditorToolsMode mode) {
                                     // The reset entry has no mode, and an empty optional equals
                                     // no mode, so that button never shows as active.
                                     for (std::size_t i = 0; i < modeButtons_.size(); ++i)
                                       modeButtons_[i]->setActive(kModeButtons[i].mode == mode);
                                     showTools(mode);
                                   }));
  tokens_.push_back(store_.observe(&resetStates,
                                   [this](const ResetStates& r) { modeButtons_.back()->setEnabled(r.all); }));
  // Installed on the application, because presses on the bar's child widgets go to those children
  // and not to the bar.
  qApp->installEventFilter(this);
}

// Taken off before the members that `eventFilter` reads are destroyed.
GeometryToolsView::~GeometryToolsView() { qApp->removeEventFilter(this); }

CropModeToolsView* GeometryToolsView::cropTools() const { return dynamic_cast<CropModeToolsView*>(tools_); }

// Shows the tools for a mode, treating the three guided perspective modes as one group. Vertical
// to horizontal keeps the panel and just records the mode; crop to straighten builds a new one.
void GeometryToolsView::showTools(GeometryEditorToolsMode mode) {
  const auto group = [](GeometryEditorToolsMode m) {
    switch (m) {
      case GeometryEditorToolsMode::fullPerspective:
      case GeometryEditorToolsMode::horizontalPerspective:
      case GeometryEditorToolsMode::verticalPerspective: return GeometryEditorToolsMode::fullPerspective;
      default: return m;
    }
  };
  // `toolsMode_` is empty on the first call, so that call goes on to build a panel.
  if (toolsMode_ && group(*toolsMode_) == group(mode)) {
    toolsMode_ = mode;
    return;
  }
  toolsMode_ = mode;
  // The focused field belongs to the panel being replaced.
  focus_.reset();
  // Gone once the event that switched the mode is over.
  if (tools_) {
    // Hidden at once, because `deleteLater` leaves the old panel in place until control returns to
    // the event loop, and it would show beside the new one.
    tools_->hide();
    tools_->deleteLater();
  }
  const auto onFocus = [this](std::optional<GeometryEditorFocus> focus) { focus_ = focus; };
  switch (group(mode)) {
    case GeometryEditorToolsMode::crop: {
      auto* view = new CropModeToolsView(store_.scope(&GeometryEditorFeature::State::cropMode, &GeometryEditorFeature::cropMode::action), container_);
      view->onFocusChanged = onFocus;
      tools_ = view;
      break;
    }
    case GeometryEditorToolsMode::straighten: {
      auto* view =
          new StraightenModeToolView(store_.scope(&GeometryEditorFeature::State::straightenMode, &GeometryEditorFeature::straightenMode::action), container_);
      view->input()->onFocusChanged = onFocus;
      tools_ = view;
      break;
    }
    case GeometryEditorToolsMode::manualPerspective:
      tools_ = new SlidersModeToolView(store_.scope(&GeometryEditorFeature::State::slidersMode, &GeometryEditorFeature::slidersMode::action), container_);
      break;
    default:
      tools_ = new PerspectiveModesToolView(store_.scope(&GeometryEditorFeature::State::perspectiveMode, &GeometryEditorFeature::perspectiveMode::action),
                                            container_);
      break;
  }
  // The cast holds because the constructor makes `container_` a `ChicletToolsContainer`.
  static_cast<ChicletToolsContainer*>(container_)->addWidget(tools_);
  tools_->show();
}

// The current panel is of one kind, so at most one of the casts succeeds. The perspective and
// slider panels report no focus, and for them just the record is cleared.
void GeometryToolsView::clearFocus() {
  if (auto* crop = cropTools()) crop->setFocus(std::nullopt);
  if (auto* straighten = dynamic_cast<StraightenModeToolView*>(tools_)) straighten->input()->setFocused(false);
  focus_.reset();
}

bool GeometryToolsView::eventFilter(QObject* watched, QEvent* event) {
  // A press on the bar outside a text field gives the focus up.
  if (event->type() == QEvent::MouseButtonPress && focus_) {
    // The filter sees events of the whole application, including objects that are not widgets, for
    // which this gives null.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && (widget == this || isAncestorOf(widget)) && !qobject_cast<QLineEdit*>(widget)) clearFocus();
  }
  // The press is not consumed, so a button pressed to leave a field still gets its click.
  return QWidget::eventFilter(watched, event);
}

std::unique_ptr<QMenu> GeometryToolsView::contextMenu() {
  auto menu = std::make_unique<QMenu>();
  // A snapshot: the entries keep the enabled state they had when the menu was built.
  const ResetStates r = resetStates(store_.state());
  const auto item = [&](const char* title, bool enabled, GeometryEditorFeature::Action action) {
    QAction* a = menu->addAction(title);
    a->setEnabled(enabled);
    // The connection is tied to this view and holds a copy of the action, as the arguments of
    // `item` are gone when the entry is chosen.
    connect(a, &QAction::triggered, this, [this, action] { store_.send(action); });
  };
  item("Reset All", r.all, GeometryEditorFeature::resetButtonTapped{});
  menu->addSeparator();
  // Goes through the mode's own action, so its reducer does the reset and `reduceOwn` then commits
  // it under that button's undo name.
  item("Reset Crop", r.crop, GeometryEditorFeature::cropMode{CropModeFeature::resetButtonTapped{}});
  item("Reset Straighten", r.straighten, GeometryEditorFeature::straightenMode{StraightenModeFeature::resetButtonTapped{}});
  item("Reset Perspective", r.perspective, GeometryEditorFeature::perspectiveMode{PerspectiveModesFeature::resetButtonTapped{}});
  menu->addSeparator();
  QAction* autoCrop = menu->addAction("Auto Crop");
  autoCrop->setCheckable(true);
  // Set before the signal is connected; otherwise opening the menu with auto crop on would send an
  // action.
  autoCrop->setChecked(r.isAutoCrop);
  connect(autoCrop, &QAction::toggled, this, [this](bool on) { store_.send(GeometryEditorFeature::autoCropChanged{on}); });
  return menu;
}

void GeometryToolsView::contextMenuEvent(QContextMenuEvent* event) {
  std::unique_ptr<QMenu> menu = contextMenu();
  // Blocks until the menu closes, which is why the local pointer can own it.
  menu->exec(event->globalPos());
}

// -- Editor view ------------------------------------------------------------------------

GeometryEditorView::GeometryEditorView(GeometryEditorStore store, int bottomBarHeight, QWidget* parent)
    : QWidget(parent),
      store_(std::move(store)),
      bottomBarHeight_(bottomBarHeight),
      canvas_(new GeometryInteractionView(store_, this)),
      toolBar_(new GeometryToolsView(store_, this)) {
  setObjectName("GeometryEditorView");
  // The bar hangs over the canvas when it is taller than the strip left for it, so it must lie on
  // top.
  toolBar_->raise();
  // Another mode's tools take another width.
  toolBar_->installEventFilter(this);
}

void GeometryEditorView::resizeEvent(QResizeEvent*) { layoutChildren(); }

bool GeometryEditorView::eventFilter(QObject* watched, QEvent* event) {
  // Qt sends the bar this event when its layout needs another size.
  if (watched == toolBar_ && event->type() == QEvent::LayoutRequest) layoutChildren();
  return QWidget::eventFilter(watched, event);
}

void GeometryEditorView::layoutChildren() {
  // Clamped so that a view shorter than the bottom strip gives an empty canvas and not a negative
  // height.
  canvas_->setGeometry(0, 0, width(), std::max(0, height() - bottomBarHeight_));
  // Centred over the bottom edge, 20 clear of the sides.
  const QSize hint = toolBar_->sizeHint();
  // A bar wanting 600 in a view 1000 wide gets 600 and starts at 200. In a view 500 wide it is cut
  // to 460 and starts at 20, and below 40 its width is 0.
  const int barWidth = std::min(hint.width(), std::max(0, width() - 40));
  toolBar_->setGeometry((width() - barWidth) / 2, height() - hint.height(), barWidth, hint.height());
}

}  // namespace pelora
