/*
 * Builds the widget trees of a window's content pane, inspector, stage and lightbox, scoping the
 * primary store down to the part each child view needs. Store observations then drive what
 * changes: the canvas colour, the opacity of the content layers and the request sent to the scopes
 * model, while a destination in the state becomes a window-modal dialog. The pane, stage and
 * lightbox share one canvas-colour wrapper, and zero-size helper views sit at the bottom of it in
 * the pane and the lightbox. Construction order matters, because the observers' callbacks touch
 * child widgets that must exist by then.
 */
#include "ProjectFeatureViews/Primary/PrimaryViews.h"

#include <QDialog>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "AppWindowFeature/AppWindowView.h"
#include "DisplayControlsFeatureViews/CanvasColorPicker.h"
#include "EmptyStateFeatureViews/EmptyStateCatalogPickerModifier.h"
#include "ExportFeature/ExportSelectorFeature.h"
#include "ExportFeatureViews/ExportSelectorView.h"
#include "FeatureStore/IndirectScope.h"
#include "FeatureStoreQt/PresentationHost.h"
#include "FeatureStoreQt/ViewOpacity.h"
#include "FeatureStoreQt/ViewTask.h"
#include "PasteConfigFeatureViews/PasteConfigEditorSheetView.h"
#include "PeloraStyles/ColorSchemes.h"
#include "PhotoDisplayFeature/RenderConfiguration.h"
#include "PhotoEditorFeature/PhotoEditorPanelFeature.h"
#include "PhotoEditorFeatureViews/PhotoEditorPanelView.h"
#include "PhotoInfoFeatureViews/PhotoInfoViews.h"
#include "ProjectFeature/Primary/ManyFeature.h"
#include "ProjectFeature/Primary/ModeFeatures.h"
#include "ProjectFeatureViews/Primary/ManyPhotoView.h"
#include "ProjectFeatureViews/Primary/ModeViews.h"
#include "ScopesFeature/ScopesModel.h"

namespace pelora {

namespace {

using P = PrimaryFeature;

// The inspector's insets (left, top, right, bottom): the panel's and the
// export selector's below it.
constexpr QMargins kPanelPadding(10, 0, 12, 10);
constexpr QMargins kExportSelectorPadding(10, 10, 12, 13);

// Puts the task views (zero-size, never in the way) behind everything else.
void placeBehind(QWidget* widget) {
  // The widget is shrunk and lowered rather than hidden, because the views passed here work only
  // while they are shown. They belong to no layout, so nothing resizes them again.
  widget->setAttribute(Qt::WA_TransparentForMouseEvents);
  widget->setGeometry(0, 0, 0, 0);
  widget->lower();
}

// Layers that all fill the widget, the last added on top.
QWidget* layerStack(QWidget* parent, std::initializer_list<QWidget*> layers) {
  auto* stack = new QWidget(parent);
  auto* layout = new QStackedLayout(stack);
  // The default mode shows only the current widget; this one keeps all layers visible, so opacity
  // alone can decide which is seen.
  layout->setStackingMode(QStackedLayout::StackAll);
  for (QWidget* layer : layers) layout->addWidget(layer);
  // Raising in list order gives the stacking: for {a, b}, b ends above a. The current index is
  // then set to the last layer, since the layout puts its current widget on top.
  for (QWidget* layer : layers) layer->raise();
  layout->setCurrentIndex(layout->count() - 1);
  return stack;
}

// The layout makes `content` a child of the new box, which then owns it. With a null `parent` the
// caller must give the box an owner, as the inspector does by handing it to its scroll area.
QWidget* padded(QWidget* content, QMargins padding, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(padding);
  layout->setSpacing(0);
  layout->addWidget(content);
  return box;
}

}  // namespace

// --- Background colour

// The colour is a layer of its own rather than the modifier's own paint:
// Qt leaves a parent's paint out under opaque descendants even when an
// ancestor of theirs is at opacity 0 (the grid's filter bar in the modes
// that hide the grid), which would leave holes in the canvas.
class BackgroundColorViewModifier::Fill : public QWidget {
 public:
  // The owner is also the parent widget, so the raw pointer stays valid for as long as the fill
  // exists.
  explicit Fill(BackgroundColorViewModifier* owner) : QWidget(owner), owner_(owner) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // With the offset, a fill 100 px high covers rows -1 to 98: row -1 is clipped away and row 99
    // stays unpainted. Without it, rows 0 to 99 are covered.
    painter.fillRect(rect().translated(0, owner_->offsetWindowEdge() ? -1 : 0), color(owner_->fillColor()));
  }

 private:
  BackgroundColorViewModifier* owner_;
};

BackgroundColorViewModifier::BackgroundColorViewModifier(PrimaryStoreView store, bool offsetWindowEdge,
                                                         QWidget* content, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), offsetWindowEdge_(offsetWindowEdge), content_(content) {
  setObjectName("BackgroundColorViewModifier");
  // Created before the observation below, whose callback repaints it. It stays out of the layout,
  // which would otherwise place it beside the content instead of under it; resizeEvent sizes it.
  fill_ = new Fill(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(content_);
  fill_->lower();
  observation_ = store_.observe([](const P::State& s) { return s.canvasColorPicker.currentColor.get(); },
                                [this](CanvasColor current) {
                                  // The colour is stored first, since the fill reads it back
                                  // through fillColor() when it paints.
                                  color_ = current;
                                  fill_->update();
                                });
  // After the fill's observation, so the fill is current when the content
  // repaints for its new scheme.
  new CanvasColorSchemeViewModifier(store_.scope(&P::State::canvasColorPicker, &P::canvasColorPicker::action), this);
}

void BackgroundColorViewModifier::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fill_->setGeometry(rect());
}

// --- Scopes

ScopesRenderView::ScopesRenderView(PrimaryStoreView store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
  setObjectName("ScopesRenderView");
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFixedSize(0, 0);
}

std::optional<RenderConfig> ScopesRenderView::primaryRenderConfig(const P::State& state) {
  // A state without a primary photo gives no request, and that empty value is still passed on to
  // the model by ask().
  const std::optional<ResolvedPhoto> photo = state.primaryPhoto.get();
  if (!photo) return std::nullopt;
  return makeRenderConfig(RenderConfig::CachingMode::minimum, *photo, /*includesGeometry=*/true,
                          /*isAuditioning=*/state.audition.get().has_value());
}

void ScopesRenderView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Show events can repeat without a stop in between, as when a minimised window is restored. The
  // flag keeps the running observation and the held live request in that case.
  if (!following_) follow();
}

void ScopesRenderView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // A minimised window stays on screen for its views.
  if (!isVisible()) stop();
}

void ScopesRenderView::follow() {
  following_ = true;
  // Clearing `last_` makes the first delivery count as a fresh start in changed(), so the model is
  // asked again even if the requests equal those from before the view was hidden.
  heldLive_.reset();
  last_.reset();
  observation_ = store_.observe(
      [](const P::State& s) { return Requests{primaryRenderConfig(s), s.photoEditors->currentRenderConfig()}; },
      [this](const Requests& now) { changed(now); });
}

void ScopesRenderView::stop() {
  // Cancelled before the fields are cleared, so no later change can fill them while the view is
  // hidden. The model is sent nothing here.
  observation_.cancel();
  following_ = false;
  heldLive_.reset();
  last_.reset();
}

// Picks the request to show from what changed since the last delivery. For example, with primary
// P1 and no live request it asks for P1; when live L1 starts, it holds and asks for L1; when L1
// ends with its edit uncommitted, it asks for L1 again; when the commit turns the primary into P2,
// it drops L1 and asks for P2.
void ScopesRenderView::changed(const Requests& now) {
  const std::optional<Requests> before = std::exchange(last_, now);
  // The primary request changed, or the view was just shown: whatever was
  // held belongs to an earlier photo or an edit now committed.
  if (!before || before->primary != now.primary) {
    heldLive_.reset();
    ask(now.live ? now.live : now.primary);
  }
  // Going on needs an earlier delivery to compare with and a live request that differs from it. A
  // change of the primary alone was already answered above.
  if (!before || before->live == now.live) return;
  if (now.live) {
    // Each new live request replaces the held one, so the one kept after the edit ends is the
    // latest.
    heldLive_ = now.live;
    ask(now.live);
    return;
  }
  // The live request ended. Until its edit is committed the primary photo
  // still shows the old edit: keep showing the last live rendering.
  if (!store_.state().photoEditors->hasUncommittedEdits()) heldLive_.reset();
  // Nothing is held if the edit is no longer pending or the primary changed in this same delivery,
  // and then the primary photo's request is used.
  ask(heldLive_ ? heldLive_ : now.primary);
}

void ScopesRenderView::ask(const std::optional<RenderConfig>& request) const {
  // An area without a scopes model ignores requests. An empty request is forwarded as it is.
  if (const auto& model = store_.state().scopesModel) model->request(request);
}

// --- Destination sheet

DestinationSheetView::DestinationSheetView(Store store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
  setObjectName("DestinationSheetView");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The case is read once, at construction. For any other case `content_` stays null and the view
  // is empty.
  if (auto editor = store_.scopeCase<PasteConfigEditorFeature::State>(&P::Destination::pasteConfigEditor::action)) {
    content_ = new PasteConfigEditorSheetView(std::move(*editor), this);
    layout->addWidget(content_);
  }
}

// --- Content

class PrimaryContentView::SheetHost
    : public PresentationHost<P::State, P::Action, P::Destination::State, P::destination, P::Destination::Action> {
 public:
  using PresentationHost::PresentationHost;
};

PrimaryContentView::PrimaryContentView(PrimaryStoreView store, AppWindowStoreView windowStore, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), windowStore_(std::move(windowStore)) {
  setObjectName("PrimaryContentView");
  const auto emptyState = scopeIndirect(store_, &P::State::emptyState, &P::emptyState::action);
  const auto photoEditors = scopeIndirect(store_, &P::State::photoEditors, &P::photoEditors::action);

  // Created without a parent; layerStack() and the wrapper below take both layers into the widget
  // tree.
  manyPhoto_ = new ManyPhotoView(scopeIndirect(store_, &P::State::manyPhoto, &P::manyPhoto::action), emptyState);
  photoEditors_ = new PhotoEditorsContentView(photoEditors, emptyState);
  QWidget* layers = layerStack(nullptr, {manyPhoto_, photoEditors_});
  background_ = new BackgroundColorViewModifier(store_, /*offsetWindowEdge=*/true, layers);
  catalogPicker_ = new EmptyStateCatalogPickerModifier(emptyState, background_);

  // Parented to the background so that they are shown and hidden with the pane, and created after
  // its content, so they must be lowered explicitly.
  photoEditorsTask_ = new PhotoEditorsTaskView(photoEditors, background_);
  scopes_ = new ScopesRenderView(store_, background_);
  placeBehind(photoEditorsTask_);
  placeBehind(scopes_);

  frame_ = new AppWindowContentView(windowStore_, background_, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(frame_);

  // Both layers stay alive in every mode; only which one is opaque changes,
  // so the grid keeps its scroll position and the displays their photos.
  modeObservation_ = store_.observe([](const P::State& s) { return s.navSession.get().mode(); },
                                    [this](ProjectMode mode) {
                                      // Both opacities are set on each change: grid gives shown
                                      // and hidden, crop gives hidden and shown.
                                      setViewOpacity(manyPhoto_, showsManyPhoto(mode));
                                      setViewOpacity(photoEditors_, showsPhotoEditors(mode));
                                    });
  task_ = attachTask(this, store_, P::Action{P::task{}});
  // SheetHost is only declared in the header, so the destructor that frees it has to be defined in
  // this file, where the type is complete.
  sheetHost_ = std::make_unique<SheetHost>(
      store_, &P::State::destination, &P::destination::action, [this](DestinationSheetView::Store child) -> QWidget* {
        // window() is looked up when the sheet is built, not when the pane is constructed, as the
        // pane may not be in its window by then. Window modality blocks that parent window.
        auto* dialog = new QDialog(window());
        dialog->setObjectName("DestinationSheet");
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        auto* layout = new QVBoxLayout(dialog);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new DestinationSheetView(std::move(child), dialog));
        return dialog;
      });
}

// The sheet goes before the store views it reads.
PrimaryContentView::~PrimaryContentView() { sheetHost_.reset(); }

bool PrimaryContentView::showsManyPhoto(ProjectMode mode) { return mode == ProjectMode::grid; }

// Any mode other than grid, single and crop leaves both layers transparent, so the pane shows just
// the canvas colour.
bool PrimaryContentView::showsPhotoEditors(ProjectMode mode) {
  return mode == ProjectMode::single || mode == ProjectMode::crop;
}

// Null while the host has no widget, since the cast passes null through.
QDialog* PrimaryContentView::sheet() const { return qobject_cast<QDialog*>(sheetHost_->widget()); }

// --- Inspector

PrimaryInspectorView::PrimaryInspectorView(PrimaryStoreView store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
  setObjectName("PrimaryInspectorView");
  panel_ = new PhotoEditorPanelView(scopeIndirect(store_, &P::State::photoEditorPanel, &P::photoEditorPanel::action));
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName("PrimaryInspectorScrollArea");
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A permanent scroll bar keeps the panel's width the same whether or not its content overflows.
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The scroll area takes ownership of the box, which is why it is made without a parent.
  scroll_->setWidget(padded(panel_, kPanelPadding, nullptr));
  peloraEditorColorScheme(scroll_, PeloraEditorColorScheme::darkest);

  exports_ = new ExportSelectorView(scopeIndirect(store_, &P::State::exports, &P::exports::action));
  QWidget* bottom = padded(exports_, kExportSelectorPadding, this);
  bottom->setObjectName("PrimaryInspectorExportSelector");
  // Set separately from the scroll area's, because the two are siblings and neither would pass its
  // scheme to the other.
  peloraEditorColorScheme(bottom, PeloraEditorColorScheme::darkest);

  // The selector sits below the scrolled area, so the panel ends above it.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The stretch of 1 gives the scroll area the spare height, while the selector, at 0, keeps to
  // the height it asks for.
  layout->addWidget(scroll_, 1);
  layout->addWidget(bottom, 0);
}

// --- Stage

PrimaryStageView::PrimaryStageView(PrimaryStoreView store, AppWindowStoreView windowStore, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), windowStore_(std::move(windowStore)) {
  setObjectName("PrimaryStageView");
  // No task view is made here: the content pane already runs one on the same photo editors' state.
  photoEditors_ = new PhotoEditorsStageView(scopeIndirect(store_, &P::State::photoEditors, &P::photoEditors::action),
                                            scopeIndirect(store_, &P::State::emptyState, &P::emptyState::action));
  background_ = new BackgroundColorViewModifier(store_, /*offsetWindowEdge=*/false, photoEditors_, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(background_);
}

// --- Lightbox

PrimaryLightboxView::PrimaryLightboxView(PrimaryStoreView store, AppWindowStoreView appWindowStore, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), appWindowStore_(std::move(appWindowStore)) {
  setObjectName("PrimaryLightboxView");
  const auto lightbox = scopeIndirect(store_, &P::State::lightboxEditors, &P::lightboxEditors::action);
  editors_ = new LightboxEditorsView(lightbox);
  background_ = new BackgroundColorViewModifier(store_, /*offsetWindowEdge=*/false, editors_, this);
  // Shares the scoped store with the editors view and sits in the background, so the lightbox's
  // task follows this view's visibility.
  task_ = new LightboxEditorsTaskView(lightbox, background_);
  placeBehind(task_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(background_);
}

}  // namespace pelora
