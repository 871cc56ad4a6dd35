/*
 * Swaps the editors' views in and out as the store presents them, and lays the information bar
 * over the photo display. The develop and crop views observe only the identity of their editor:
 * when it changes they delete the old view, scope the store again, and show either a new view or
 * the loading view. The insets are a property stored on some ancestor, and setting them notifies
 * nobody. They are read when a view is shown or its editor changes, and by the display modifier on
 * each layout, resizes included.
 */
#include "PhotoEditorFeatureViews/PhotoEditorViews.h"

#include <QProgressBar>
#include <QVBoxLayout>

#include "CropEditorFeature/GeometryEditorView.h"
#include "DetailEditorFeature/DetailEditorView.h"
#include "FeatureStoreQt/ShownWidgets.h"
#include "PeloraStyles/ColorSchemes.h"
#include "PeloraStyles/StyleEnvironment.h"
#include "PhotoDisplayFeature/PhotoDisplayViews.h"
#include "PhotoInfoFeatureViews/PhotoInfoViews.h"

namespace pelora {

namespace {

// The setter and the lookup must use the same name, as the property is found by this string alone.
constexpr const char* insetsProperty = "photoEditorSafeAreaInsets";
// The geometry editor's tool bar lies in a bar of this height.
constexpr int cropBottomBarHeight = 75;
// The information bar's line: in from the bar's sides, up from its bottom.
constexpr int barSidePadding = 15;
// With the bar 75 high, the line's lower edge comes to lie 75 - 19 = 56 below the bar's top.
constexpr int barBottomPadding = 19;

// Clears the margins and spacing that the widget style would otherwise supply, so that the
// contents reach the edges.
QVBoxLayout* fillingLayout(QWidget* widget) {
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return layout;
}

}  // namespace

void setPhotoEditorSafeAreaInsets(QWidget* widget, const QMargins& insets) {
  widget->setProperty(insetsProperty, QVariant::fromValue(insets));
}

QMargins photoEditorSafeAreaInsets(const QWidget* widget) {
  // The first widget that has the property wins outright; insets are not added up along the way.
  // Zero insets that were set explicitly are still a valid value and end the search.
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    const QVariant value = w->property(insetsProperty);
    if (value.isValid()) return value.value<QMargins>();
  }
  return {};
}

// --- Loading

LoadingView::LoadingView(QWidget* parent) : QWidget(parent), indicator_(new QProgressBar(this)) {
  setObjectName("LoadingView");
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // An equal minimum and maximum of 0 puts QProgressBar into its busy state, without a percentage.
  indicator_->setRange(0, 0);
  indicator_->setTextVisible(false);
  indicator_->setFixedWidth(120);
  auto* layout = fillingLayout(this);
  layout->addWidget(indicator_, 0, Qt::AlignCenter);
}

// --- Develop

PhotoEditorDevelopView::PhotoEditorDevelopView(PhotoEditorStore store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), loading_(new LoadingView(this)) {
  setObjectName("PhotoEditorDevelopView");
  setAttribute(Qt::WA_TransparentForMouseEvents);
  fillingLayout(this)->addWidget(loading_);
  // Selecting the identity alone means that edits inside the same editor do not rebuild its view.
  observation_ = store_.observe(
      [](const PhotoEditorFeature::State& s) { return s.detailEditor.identity(); },
      [this](std::uint64_t) {
        // Deleted at once, before the store is scoped for the next editor, so two editor views
        // never exist side by side. On the first run the pointer is null and the delete does
        // nothing.
        delete editorView_;
        editorView_ = nullptr;
        // A mask left by the previous editor would cut the loading view down to the old columns.
        clearMask();
        const auto editor = store_.scopePresented(&PhotoEditorFeature::State::detailEditor,
                                                  &PhotoEditorFeature::detailEditor::action);
        isLoading_ = !editor;
        loading_->setVisible(isLoading_);
        setAttribute(Qt::WA_TransparentForMouseEvents, isLoading_);
        if (editor) {
          editorView_ = new DetailEditorView(*editor, this);
          insertShown(*static_cast<QBoxLayout*>(layout()), editorView_);
          // What the columns let through, this view lets through too.
          editorView_->setOnMaskChanged([this](const QRegion& region) {
            // The region is in the editor's coordinates and the mask in this view's, hence the
            // shift: with the editor at (0, 52), a column starting at y 0 is masked from y 52. A
            // mask limits what is drawn as well as what is clicked.
            if (editorView_) setMask(region.translated(editorView_->pos()));
          });
        }
        applyInsets();
      });
}

void PhotoEditorDevelopView::applyInsets() {
  // The columns sit inside the insets they are placed under; the loading
  // view fills it all.
  layout()->setContentsMargins(isLoading_ ? QMargins() : photoEditorSafeAreaInsets(this));
}

// Looks the insets up again, as an ancestor's may have been set or changed while this view was
// hidden.
void PhotoEditorDevelopView::showEvent(QShowEvent* event) {
  applyInsets();
  QWidget::showEvent(event);
}

// --- Crop

PhotoEditorCropView::PhotoEditorCropView(PhotoEditorStore store, bool isMatchDevelop, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), isMatchDevelop_(isMatchDevelop), loading_(new LoadingView(this)) {
  setObjectName("PhotoEditorCropView");
  setAttribute(Qt::WA_TransparentForMouseEvents);
  fillingLayout(this)->addWidget(loading_);
  observation_ = store_.observe(
      [](const PhotoEditorFeature::State& s) { return s.geometryEditor.identity(); },
      [this](std::uint64_t) {
        delete editorView_;
        editorView_ = nullptr;
        const auto editor = store_.scopePresented(&PhotoEditorFeature::State::geometryEditor,
                                                  &PhotoEditorFeature::geometryEditor::action);
        isLoading_ = !editor;
        loading_->setVisible(isLoading_);
        // The editor takes the pointer; the loading view lets it through.
        setAttribute(Qt::WA_TransparentForMouseEvents, isLoading_);
        if (editor) {
          editorView_ = new GeometryEditorView(*editor, cropBottomBarHeight, this);
          layout()->addWidget(editorView_);
        }
        // Must follow the update of isLoading_, which decides whether the top inset applies.
        applyInsets();
      });
}

void PhotoEditorCropView::applyInsets() {
  // The editor starts below the top inset; the loading view fills it all.
  const int top = isLoading_ ? 0 : photoEditorSafeAreaInsets(this).top();
  layout()->setContentsMargins(0, top, 0, 0);
}

void PhotoEditorCropView::showEvent(QShowEvent* event) {
  applyInsets();
  QWidget::showEvent(event);
}

// --- Display modifiers

PhotoEditorDisplayModifier::PhotoEditorDisplayModifier(Kind kind, ActivePhotoDisplayView* display, QWidget* parent)
    : QWidget(parent), kind_(kind), display_(display) {
  // The display becomes a child, so it is deleted together with this wrapper. It must not be null.
  display_->setParent(this);
}

// Tears everything down before building anew, also when the same editor is set again. The
// subscription goes first, so that no width change can call layoutChildren() halfway through.
// Deleting the bar deletes the information view inside it, which is why info_ is only cleared.
void PhotoEditorDisplayModifier::setEditor(std::optional<PhotoEditorStore> editor) {
  editor_ = std::move(editor);
  preferencesObservation_ = {};
  preferences_.reset();
  delete bar_;
  bar_ = nullptr;
  info_ = nullptr;
  if (editor_) {
    bar_ = new QWidget(this);
    bar_->setObjectName("photoEditorInfoBar");
    auto* layout = fillingLayout(bar_);
    layout->setContentsMargins(barSidePadding, 0, barSidePadding, barBottomPadding);
    layout->addStretch(1);
    info_ = new PhotoInfoView(editor_->scope(&PhotoEditorFeature::State::info, &PhotoEditorFeature::info::action),
                              PhotoInfoView::Layout::line, bar_);
    const StyleEnvironment env = styleEnvironment(this);
    info_->setForegroundStyles(CanvasForegroundPrimary(env), CanvasForegroundSecondary(env),
                               CanvasForegroundTertiary(env));
    layout->addWidget(info_);
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    bar_->show();
    if (kind_ == Kind::develop) {
      // A drag of a side panel's edge writes the shared widths outside the
      // store: follow the shared value itself.
      preferences_ = editor_->state().detailEditorPreferences;
      preferencesObservation_ = preferences_->observe([this](const DetailEditorPreferences&) { layoutChildren(); });
    }
  }
  layoutChildren();
}

// With a top inset of 52, a sidebar of 240.6 and an inspector of 300, the develop layout gives
// left 240, top 52, right 300 and bottom 75; the cast drops the fraction. The content layout has
// no preferences_ and keeps 0 at the sides. Without an editor only the top remains.
QMargins PhotoEditorDisplayModifier::safeAreaInsets() const {
  QMargins insets(0, photoEditorSafeAreaInsets(this).top(), 0, 0);
  if (!editor_) return insets;
  insets.setBottom(barHeight);
  if (preferences_) {
    const DetailEditorPreferences widths = preferences_->get();
    insets.setLeft(static_cast<int>(widths.sidebarWidth));
    insets.setRight(static_cast<int>(widths.inspectorWidth));
  }
  return insets;
}

void PhotoEditorDisplayModifier::showEvent(QShowEvent* event) {
  layoutChildren();
  QWidget::showEvent(event);
}

void PhotoEditorDisplayModifier::resizeEvent(QResizeEvent*) { layoutChildren(); }

void PhotoEditorDisplayModifier::layoutChildren() {
  const QMargins insets = safeAreaInsets();
  applied_ = insets;
  display_->setGeometry(rect());
  display_->setSafeAreaInsets(insets);
  if (bar_) {
    // The bottom inset is left out because the bar itself fills that strip. In a wrapper of 1000
    // by 700 with the insets 240, 52 and 300, `free` is 460 wide and its bottom() is 699, the last
    // row inside, so the bar starts at 699 + 1 - 75 = 625.
    const QRect free = rect().marginsRemoved(QMargins(insets.left(), insets.top(), insets.right(), 0));
    bar_->setGeometry(free.left(), free.bottom() + 1 - barHeight, free.width(), barHeight);
    // The bar and the display are overlapping siblings, so the bar has to be on top to be seen.
    bar_->raise();
  }
}

}  // namespace pelora
