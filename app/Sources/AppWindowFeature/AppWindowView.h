// The views of a project window's frame: the toolbar above three panes side
// by side (sidebar, content, inspector) in a splitter, the frame around the
// content pane, and the stage, which lies above the panes and below the
// toolbar and shows only in the develop layout. The panes' keyboard focus and
// the shared window value follow each other.
#pragma once

#include <QMargins>
#include <QPointer>
#include <QToolBar>
#include <QWidget>

#include "AppWindowFeature/AppWindowFeature.h"
#include "Concurrency/ObservationToken.h"
#include "FeatureStore/Store.h"

class QSplitter;
class QToolButton;

namespace pelora {

class ExportShareDelegate;
using AppWindowStoreView = StoreView<AppWindowFeature::State, AppWindowFeature::Action>;

// Keeps one pane's keyboard focus and the window's `focus` in step: the
// keyboard focus entering the pane names it in the window value; the value
// naming the pane moves the focus into it, naming another or none takes the
// focus out. Both directions trace to standard output ("focus to sidebar",
// "focus of sidebar => inspector"). Owned by the pane.
class PaneFocusBinding : public QObject {
 public:
  PaneFocusBinding(QWidget* pane, AppWindowStoreView store, AppWindowFocus value);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void focusChanged(QWidget* now);
  void apply(const std::optional<AppWindowFocus>& focus);

  QWidget* pane_;
  AppWindowStoreView store_;
  AppWindowFocus value_;
  bool observing_ = false;
  ObservationToken observation_;
};

// The corner radii of the content pane's top corners: 6 next to a shown side
// pane, square next to a collapsed one and everywhere in full screen.
struct ContentCornerRadii {
  int topLeading = 0;
  int topTrailing = 0;
  bool operator==(const ContentCornerRadii&) const = default;
};
ContentCornerRadii contentCornerRadii(const AppWindow& window);

// The content pane in its frame: rounded top corners, a faint hairline along
// its sides and top, and a 1 px gap to each shown side pane.
class AppWindowContentView : public QWidget {
 public:
  AppWindowContentView(AppWindowStoreView store, QWidget* content, QWidget* parent = nullptr);
  QWidget* content() const { return content_; }
  ContentCornerRadii radii() const { return radii_; }
  bool isFullScreen() const { return isFullScreen_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Overlay;
  void update(const AppWindow& window);

  AppWindowStoreView store_;
  QWidget* content_;
  Overlay* overlay_;
  ContentCornerRadii radii_;
  bool isFullScreen_ = false;
  ObservationToken observation_;
};

// The stage: covers the whole frame from the top, under the toolbar, shown
// (fully opaque, taking clicks and focus) only in the develop layout, else at
// opacity 0 with its work still running.
class AppWindowStageView : public QWidget {
 public:
  AppWindowStageView(AppWindowStoreView store, QWidget* content, QWidget* parent = nullptr);
  QWidget* content() const { return content_; }
  QMargins safeAreaInsets() const { return insets_; }
  void setSafeAreaInsets(const QMargins& insets) { insets_ = insets; }
  // Whether the content paints every pixel of the stage opaquely (a canvas
  // colour under all else). Then, while the stage shows, it hides the panes
  // beneath it, and a repaint on the stage (every frame of an edit) leaves
  // them out. Off by default.
  void setContentIsOpaque(bool opaque);

 private:
  void updateOpaque();

  AppWindowStoreView store_;
  QWidget* content_;
  QMargins insets_;
  bool contentIsOpaque_ = false;
  bool shown_ = false;
  ObservationToken observation_;
};

// What the frame covers of the stage around `widget`: the insets of the
// nearest stage it lies in (top = the toolbar's height), zeros outside any.
QMargins appWindowStageSafeAreaInsets(const QWidget* widget);

// The window's toolbar: the panel centred between two spaces, the share
// button last. Fixed, icons only. It caps the panel at its window's width,
// tells its own window's store of full screen, and tints itself after the
// canvas colour in the develop layout.
class AppWindowToolbar : public QToolBar {
 public:
  enum class Scheme { none, light, dark };
  AppWindowToolbar(AppWindowStoreView store, QWidget* panel, ExportShareDelegate* shareDelegate,
                   QWidget* parent = nullptr);

  QWidget* panel() const { return panel_; }
  QToolButton* shareButton() const { return shareButton_; }
  Scheme scheme() const { return scheme_; }
  // Sends `setFullScreen` when the window's state differs from the store's.
  void syncFullScreen();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The share symbol takes the text colour of the toolbar's scheme.
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void updateScheme(Scheme scheme);

  AppWindowStoreView store_;
  QWidget* panel_;
  QToolButton* shareButton_ = nullptr;
  QPointer<QWidget> watchedWindow_;
  Scheme scheme_ = Scheme::none;
  ObservationToken observation_;
};

class AppWindowRootView : public QWidget {
 public:
  using View = AppWindowStoreView;
  struct Panes {
    QWidget* sidebar = nullptr;
    QWidget* content = nullptr;
    QWidget* inspector = nullptr;
    QWidget* toolbar = nullptr;  // the toolbar's panel
  };
  // Takes the panes as children. `shareDelegate`, when given, must outlive
  // the view; the toolbar's share item hands it the items to share.
  AppWindowRootView(Panes panes, View store, ExportShareDelegate* shareDelegate, QWidget* parent = nullptr);

  const Panes& panes() const { return panes_; }
  QSplitter* splitter() const { return splitter_; }
  ExportShareDelegate* shareDelegate() const { return shareDelegate_; }
  // Made when the view first shows; null before.
  AppWindowToolbar* toolbar() const { return toolbar_; }
  // The side panes' holders, which collapse and inset.
  QWidget* sidebarPane() const { return sidebarPane_; }
  QWidget* inspectorPane() const { return inspectorPane_; }

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void placeToolbar();

  Panes panes_;
  View store_;
  ExportShareDelegate* shareDelegate_;
  QSplitter* splitter_ = nullptr;
  QWidget* sidebarPane_ = nullptr;
  QWidget* inspectorPane_ = nullptr;
  AppWindowToolbar* toolbar_ = nullptr;
  ObservationToken collapse_;
};

class AppWindowView : public QWidget {
 public:
  using View = AppWindowRootView::View;
  // The stage (wrapped in an `AppWindowStageView`) lies over the root; the
  // feature's task runs while this view is on screen.
  AppWindowView(AppWindowRootView* root, QWidget* stage, View store, QWidget* parent = nullptr);

  AppWindowRootView* root() const { return root_; }
  AppWindowStageView* stage() const { return stage_; }

 private:
  AppWindowRootView* root_;
  AppWindowStageView* stage_;
  View store_;
};

}  // namespace pelora
