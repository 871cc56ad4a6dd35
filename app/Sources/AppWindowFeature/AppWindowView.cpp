#include "AppWindowFeature/AppWindowView.h"
#include "ExportFeatureViews/ExportShareMenu.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QSplitter>
#include <QStackedLayout>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

#include "FeatureStoreQt/ViewOpacity.h"
#include "PaintingThreads/PaintingThreads.h"
#include "PeloraStyles/Drawing.h"
#include "FeatureStoreQt/ViewTask.h"

namespace pelora {

namespace {
constexpr int kSidePaneMinimumWidth = 280;
constexpr int kSidePaneMaximumWidth = 350;
constexpr int kCornerRadius = 6;
constexpr int kDevelopShift = 1000;
constexpr int kFullScreenTopInset = 10;


const char* focusName(const std::optional<AppWindowFocus>& focus) {
  return focus ? enumText(*focus).data() : "nil";
}

// A splitter handle that paints nothing: the window's background shows.
class InvisibleHandle : public QSplitterHandle {
 public:
  using QSplitterHandle::QSplitterHandle;

 protected:
  void paintEvent(QPaintEvent*) override {}
};

class RootSplitter : public QSplitter {
 public:
  using QSplitter::QSplitter;

 protected:
  QSplitterHandle* createHandle() override { return new InvisibleHandle(orientation(), this); }
};

// A side pane's holder. Its content slides out by `shift` (the develop
// layout) and starts `topInset` lower (full screen); the holder keeps its
// place and width in the splitter, and clips what slides out.
class SidePane : public QWidget {
 public:
  SidePane(QWidget* content, int direction, QWidget* parent) : QWidget(parent), content_(content), direction_(direction) {
    content_->setParent(this);
    setMinimumWidth(kSidePaneMinimumWidth);
    setMaximumWidth(kSidePaneMaximumWidth);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    setFocusProxy(content_);
  }
  void set(bool shifted, int topInset) {
    shifted_ = shifted;
    topInset_ = topInset;
    place();
  }
  QSize sizeHint() const override { return QSize(kSidePaneMinimumWidth, content_->sizeHint().height()); }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }

 private:
  void place() {
    content_->setGeometry(shifted_ ? direction_ * kDevelopShift : 0, topInset_, width(), height() - topInset_);
  }
  QWidget* content_;
  int direction_;
  bool shifted_ = false;
  int topInset_ = 0;
};
}  // namespace

// --- focus

namespace {

// What takes the keyboard focus for a pane: its focus proxy, else itself.
QWidget* focusTarget(QWidget* pane) { return pane->focusProxy() ? pane->focusProxy() : pane; }

bool holdsFocus(QWidget* pane) {
  QWidget* current = QApplication::focusWidget();
  return current && (current == pane || pane->isAncestorOf(current));
}

}  // namespace

PaneFocusBinding::PaneFocusBinding(QWidget* pane, AppWindowStoreView store, AppWindowFocus value)
    : QObject(pane), pane_(pane), store_(std::move(store)), value_(value) {
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusChanged(now); });
  pane_->installEventFilter(this);
  // A click anywhere in the pane moves the focus into it: the toolkit gives
  // a click's focus to the first widget under it, going outwards, that takes
  // focus by click, so the pane takes it where nothing inside it does (the
  // photo on the stage, the blank part of a list).
  QWidget* target = focusTarget(pane_);
  if (!(target->focusPolicy() & Qt::ClickFocus)) target->setFocusPolicy(Qt::ClickFocus);
}

bool PaneFocusBinding::eventFilter(QObject* watched, QEvent* event) {
  // The window value reaches the pane from its first show on: before, focus
  // set in a window not yet shown would be moved by the window's own setup.
  if (watched == pane_ && event->type() == QEvent::Show && !observing_) {
    observing_ = true;
    observation_ = store_.observe([](const AppWindowFeature::State& s) { return s.window.get().focus; },
                                  [this](const std::optional<AppWindowFocus>& focus) { apply(focus); });
  }
  // A disabled pane cannot take the focus (the stage outside the develop
  // layout): named while it was, it takes the focus once it is enabled.
  if (watched == pane_ && event->type() == QEvent::EnabledChange && observing_ && pane_->isEnabled() &&
      store_.state().window.get().focus == value_ && !holdsFocus(pane_)) {
    focusTarget(pane_)->setFocus(Qt::OtherFocusReason);
  }
  return QObject::eventFilter(watched, event);
}

void PaneFocusBinding::focusChanged(QWidget* now) {
  if (!now || !(now == pane_ || pane_->isAncestorOf(now))) return;  // losing it writes nothing
  if (store_.state().window.get().focus == value_) return;
  std::printf("focus to %s\n", focusName(value_));
  std::fflush(stdout);
  store_.state().window.withLock([this](AppWindow& w) { w.focus = value_; });
}

void PaneFocusBinding::apply(const std::optional<AppWindowFocus>& focus) {
  QWidget* current = QApplication::focusWidget();
  const bool hasIt = holdsFocus(pane_);
  if (focus == value_) {
    if (!hasIt) {
      QWidget* target = focusTarget(pane_);
      if (target->focusPolicy() == Qt::NoFocus) target->setFocusPolicy(Qt::ClickFocus);
      target->setFocus(Qt::OtherFocusReason);
    }
  } else if (hasIt) {
    current->clearFocus();
  }
  std::printf("focus of %s => %s\n", focusName(value_), focus == value_ ? focusName(value_) : focusName(std::nullopt));
  std::fflush(stdout);
}

// --- content frame

ContentCornerRadii contentCornerRadii(const AppWindow& window) {
  const int rounded = window.isFullScreen ? 0 : kCornerRadius;
  return {window.isSidebarCollapsed ? 0 : rounded, window.isInspectorCollapsed ? 0 : rounded};
}

// Child widgets cannot be clipped round: the corners are painted over in the
// window's colour, and the hairline with them. Takes no input.
class AppWindowContentView::Overlay : public QWidget {
 public:
  explicit Overlay(AppWindowContentView* frame) : QWidget(frame), frame_(frame) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ContentCornerRadii radii = frame_->radii();
    const QRectF r = QRectF(rect());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outside;
    outside.addRect(r);
    painter.fillPath(outside.subtracted(topRounded(r, radii)), palette().color(QPalette::Window));

    // The hairline runs just inside the edge, not along the bottom, and not
    // along the top in full screen, where the pane meets the screen's edge.
    const int top = frame_->isFullScreen() ? 1 : 0;
    painter.setClipRect(QRect(0, top, width(), height() - 1 - top));
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    const QColor light = QColor::fromRgbF(1, 1, 1, 0.06);
    // The overlay paints with every paint of the content below it, over its
    // whole height: the rounded top as a path, clipped to the rows of its
    // corners, and below them the sides, each the one pixel column the pen
    // covers there, filled in bands, so that no paint of it waits for the
    // toolkit's painting threads (PaintingThreads.h).
    const int cornerRows = std::max(radii.topLeading, radii.topTrailing) + 1;
    painter.save();
    painter.setClipRect(QRect(0, 0, width(), cornerRows), Qt::IntersectClip);
    QPen pen(light, 1);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(topRounded(r.adjusted(0.5, 0.5, -0.5, 0), radii));
    painter.restore();
    const QRectF sides(0, cornerRows, width(), height() - cornerRows);
    paintInBands(painter, sides, [&] {
      painter.fillRect(QRectF(0, sides.top(), 1, sides.height()), light);
      painter.fillRect(QRectF(width() - 1, sides.top(), 1, sides.height()), light);
    });
  }

 private:
  // The rectangle with its top corners rounded by `radii`.
  static QPainterPath topRounded(const QRectF& r, const ContentCornerRadii& radii) {
    QPainterPath path;
    path.moveTo(r.left(), r.bottom());
    path.lineTo(r.left(), r.top() + radii.topLeading);
    path.quadTo(r.left(), r.top(), r.left() + radii.topLeading, r.top());
    path.lineTo(r.right() - radii.topTrailing, r.top());
    path.quadTo(r.right(), r.top(), r.right(), r.top() + radii.topTrailing);
    path.lineTo(r.right(), r.bottom());
    return path;
  }

 private:
  AppWindowContentView* frame_;
};

AppWindowContentView::AppWindowContentView(AppWindowStoreView store, QWidget* content, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), content_(content ? content : new QWidget) {
  setObjectName("AppWindowContentView");
  auto* layout = new QHBoxLayout(this);
  layout->setSpacing(0);
  layout->addWidget(content_);
  setFocusProxy(content_);
  overlay_ = new Overlay(this);
  observation_ = store_.observe([](const AppWindowFeature::State& s) { return s.window.get(); },
                                [this](const AppWindow& window) { update(window); });
}

void AppWindowContentView::update(const AppWindow& window) {
  radii_ = contentCornerRadii(window);
  isFullScreen_ = window.isFullScreen;
  layout()->setContentsMargins(window.isSidebarCollapsed ? 0 : 1, 0, window.isInspectorCollapsed ? 0 : 1, 0);
  layout()->activate();
  overlay_->setGeometry(content_->geometry());
  overlay_->raise();
  overlay_->QWidget::update();
}

void AppWindowContentView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layout()->activate();
  overlay_->setGeometry(content_->geometry());
}

// --- stage

AppWindowStageView::AppWindowStageView(AppWindowStoreView store, QWidget* content, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), content_(content ? content : new QWidget) {
  setObjectName("AppWindowStageView");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(content_);
  setFocusProxy(content_);
  new PaneFocusBinding(this, store_, AppWindowFocus::stage);
  // The stage shows (and takes clicks and focus) in the develop layout. The
  // focus follows the photos: from the grid into develop or the single photo
  // it comes to the stage, whose keys step through the photos; back in the
  // grid it goes from the stage to the grid's own pane. Written here, as the
  // mode changes on screen, so it is in place before the next key.
  observation_ = store_.observe(
      [](const AppWindowFeature::State& s) { return std::pair(s.navSession.get().mode(), s.isInDevelopLayout()); },
      [this, shown = std::optional<ProjectMode>()](const std::pair<ProjectMode, bool>& now) mutable {
        setViewOpacity(this, now.second);
        shown_ = now.second;
        updateOpaque();
        const auto previous = std::exchange(shown, now.first);
        if (!previous || *previous == now.first) return;
        const ProjectMode mode = now.first;
        std::optional<AppWindowFocus> focus;
        if (*previous == ProjectMode::grid && (mode == ProjectMode::develop || mode == ProjectMode::single))
          focus = AppWindowFocus::stage;
        else if (mode == ProjectMode::grid && store_.state().window.get().focus == AppWindowFocus::stage)
          focus = AppWindowFocus::detail;
        if (focus && store_.state().window.get().focus != focus)
          store_.state().window.withLock([&](AppWindow& w) { w.focus = focus; });
      });
}

void AppWindowStageView::setContentIsOpaque(bool opaque) {
  contentIsOpaque_ = opaque;
  updateOpaque();
}

// Only while shown: at opacity 0 the panes beneath are what is seen.
void AppWindowStageView::updateOpaque() { setAttribute(Qt::WA_OpaquePaintEvent, shown_ && contentIsOpaque_); }

QMargins appWindowStageSafeAreaInsets(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (const auto* stage = dynamic_cast<const AppWindowStageView*>(w)) return stage->safeAreaInsets();
  }
  return {};
}

// --- toolbar

AppWindowToolbar::AppWindowToolbar(AppWindowStoreView store, QWidget* panel, ExportShareDelegate* shareDelegate,
                                   QWidget* parent)
    : QToolBar(parent), store_(std::move(store)), panel_(panel ? panel : new QWidget) {
  setObjectName("AppWindowToolbar");
  setMovable(false);
  setFloatable(false);
  setToolButtonStyle(Qt::ToolButtonIconOnly);
  setContextMenuPolicy(Qt::PreventContextMenu);  // no switching to labels
  auto spacer = [this] {
    auto* space = new QWidget(this);
    space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return space;
  };
  addWidget(spacer());
  addWidget(panel_);
  addWidget(spacer());
  shareButton_ = new QToolButton(this);
  shareButton_->setObjectName("shareButton");
  shareButton_->setIcon(symbolIcon(Symbol::squareAndArrowUp, palette()));
  shareButton_->setToolTip(tr("Share"));
  shareButton_->setAutoRaise(true);  // borderless
  shareButton_->setEnabled(shareDelegate != nullptr);
  if (shareDelegate) {
    // No system sharing picker here: the button opens the share menu.
    shareButton_->setMenu(new ExportShareMenu(shareDelegate, shareButton_));
    shareButton_->setPopupMode(QToolButton::InstantPopup);
  }
  addWidget(shareButton_);

  observation_ = store_.observe(
      [](const AppWindowFeature::State& s) {
        if (s.window.get().isFullScreen || !s.isInDevelopLayout()) return Scheme::none;
        return s.canvasColor.get() == CanvasColor::white ? Scheme::light : Scheme::dark;
      },
      [this](Scheme scheme) { updateScheme(scheme); });
}

void AppWindowToolbar::updateScheme(Scheme scheme) {
  scheme_ = scheme;
  if (scheme == Scheme::none) {
    setPalette(QPalette());  // inherits the window's again
    return;
  }
  const bool light = scheme == Scheme::light;
  QPalette palette = this->palette();
  const QColor back = light ? QColor::fromRgbF(0.93, 0.93, 0.93) : QColor::fromRgbF(0.16, 0.16, 0.16);
  const QColor text = light ? Qt::black : Qt::white;
  palette.setColor(QPalette::Window, back);
  palette.setColor(QPalette::Button, back);
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::ButtonText, text);
  palette.setColor(QPalette::Text, text);
  setPalette(palette);
}

void AppWindowToolbar::changeEvent(QEvent* event) {
  QToolBar::changeEvent(event);
  if (event->type() == QEvent::PaletteChange && shareButton_)
    shareButton_->setIcon(symbolIcon(Symbol::squareAndArrowUp, palette()));
}

void AppWindowToolbar::showEvent(QShowEvent* event) {
  QToolBar::showEvent(event);
  QWidget* own = window();
  if (own != watchedWindow_) {
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = own;
    own->installEventFilter(this);
  }
  syncFullScreen();
}

void AppWindowToolbar::syncFullScreen() {
  const bool isFullScreen = watchedWindow_ && (watchedWindow_->windowState() & Qt::WindowFullScreen);
  if (isFullScreen != store_.state().window.get().isFullScreen) store_.send(AppWindowFeature::setFullScreen{isFullScreen});
}

bool AppWindowToolbar::eventFilter(QObject* watched, QEvent* event) {
  // Only this toolbar's own window: each window tells its own store.
  if (watched == watchedWindow_) {
    if (event->type() == QEvent::Resize) panel_->setMaximumWidth(watchedWindow_->width());
    if (event->type() == QEvent::WindowStateChange) syncFullScreen();
  }
  return QToolBar::eventFilter(watched, event);
}

// --- root

AppWindowRootView::AppWindowRootView(Panes panes, View store, ExportShareDelegate* shareDelegate, QWidget* parent)
    : QWidget(parent), panes_(panes), store_(std::move(store)), shareDelegate_(shareDelegate) {
  setObjectName("AppWindowRootView");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  splitter_ = new RootSplitter(Qt::Horizontal, this);
  splitter_->setObjectName("rootSplitter");
  splitter_->setHandleWidth(1);
  splitter_->setChildrenCollapsible(false);  // dragging never collapses a pane
  if (!panes_.sidebar) panes_.sidebar = new QWidget;
  if (!panes_.content) panes_.content = new QWidget;
  if (!panes_.inspector) panes_.inspector = new QWidget;
  if (!panes_.toolbar) panes_.toolbar = new QWidget;
  panes_.toolbar->setParent(this);
  panes_.toolbar->hide();  // until the toolbar takes it
  auto* sidebarPane = new SidePane(panes_.sidebar, -1, splitter_);
  auto* inspectorPane = new SidePane(panes_.inspector, +1, splitter_);
  sidebarPane_ = sidebarPane;
  inspectorPane_ = inspectorPane;
  splitter_->addWidget(sidebarPane);
  splitter_->addWidget(panes_.content);
  splitter_->addWidget(inspectorPane);
  // Resizing the window, or collapsing a side pane, changes the content pane only.
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  splitter_->setStretchFactor(2, 0);
  splitter_->setSizes({kSidePaneMinimumWidth, 1, kSidePaneMinimumWidth});
  layout->addWidget(splitter_, 1);

  new PaneFocusBinding(sidebarPane, store_, AppWindowFocus::sidebar);
  new PaneFocusBinding(panes_.content, store_, AppWindowFocus::detail);
  new PaneFocusBinding(inspectorPane, store_, AppWindowFocus::inspector);

  // One way only: the window value collapses and shifts the panes; a divider
  // drag writes nothing back.
  struct Layout {
    bool sidebarCollapsed, inspectorCollapsed, fullScreen, develop;
    bool operator==(const Layout&) const = default;
  };
  collapse_ = store_.observe(
      [](const AppWindowFeature::State& s) {
        const AppWindow w = s.window.get();
        return Layout{w.isSidebarCollapsed, w.isInspectorCollapsed, w.isFullScreen, s.isInDevelopLayout()};
      },
      [sidebarPane, inspectorPane](const Layout& l) {
        // A pane that goes away gives the keyboard focus up rather than
        // passing it on: collapsing names no other pane.
        QWidget* focused = QApplication::focusWidget();
        for (QWidget* pane : {static_cast<QWidget*>(sidebarPane), static_cast<QWidget*>(inspectorPane)}) {
          const bool collapsing = pane == sidebarPane ? l.sidebarCollapsed : l.inspectorCollapsed;
          if (collapsing && focused && pane->isAncestorOf(focused)) focused->clearFocus();
        }
        sidebarPane->setVisible(!l.sidebarCollapsed);
        inspectorPane->setVisible(!l.inspectorCollapsed);
        const int inset = l.fullScreen ? kFullScreenTopInset : 0;
        sidebarPane->set(l.develop, inset);
        inspectorPane->set(l.develop, inset);
      });
}

void AppWindowRootView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (toolbar_) return;
  // Made once, when first shown; it lies over the stage when the frame has one.
  QWidget* host = parentWidget() && dynamic_cast<AppWindowView*>(parentWidget()) ? parentWidget() : this;
  panes_.toolbar->show();
  toolbar_ = new AppWindowToolbar(store_, panes_.toolbar, shareDelegate_, host);
  toolbar_->show();
  toolbar_->raise();
  host->installEventFilter(this);
  placeToolbar();
}

void AppWindowRootView::placeToolbar() {
  if (!toolbar_) return;
  const int height = toolbar_->sizeHint().height();
  layout()->setContentsMargins(0, height, 0, 0);
  layout()->activate();  // the panes move below it now, not at the next event pass
  toolbar_->setGeometry(0, 0, toolbar_->parentWidget()->width(), height);
  if (auto* frame = dynamic_cast<AppWindowView*>(toolbar_->parentWidget()))
    frame->stage()->setSafeAreaInsets(QMargins(0, height, 0, 0));
}

bool AppWindowRootView::eventFilter(QObject* watched, QEvent* event) {
  if (toolbar_ && watched == toolbar_->parentWidget() && event->type() == QEvent::Resize) placeToolbar();
  return QWidget::eventFilter(watched, event);
}

// --- frame

AppWindowView::AppWindowView(AppWindowRootView* root, QWidget* stage, View store, QWidget* parent)
    : QWidget(parent), root_(root), store_(std::move(store)) {
  setObjectName("AppWindowView");
  stage_ = new AppWindowStageView(store_, stage, this);
  root_->setParent(this);
  auto* layout = new QStackedLayout(this);
  layout->setStackingMode(QStackedLayout::StackAll);
  layout->addWidget(root_);
  layout->addWidget(stage_);
  layout->setCurrentWidget(stage_);  // the stage lies above the root
  attachTask(this, store_, AppWindowFeature::Action{AppWindowFeature::task{}});
}

}  // namespace pelora
