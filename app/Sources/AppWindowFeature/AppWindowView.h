// The frame of a project window's content: the toolbar above three panes
// side by side (sidebar, content, inspector) in a splitter, and the stage
// that the frame draws above them. The side panes keep their width
// (280 to 350) when the window is resized; the content pane takes the rest.
#pragma once

#include <QWidget>

#include "AppWindowFeature/AppWindowFeature.h"
#include "FeatureStore/Store.h"

class QSplitter;

namespace pelora {

class ExportShareDelegate;

class AppWindowRootView : public QWidget {
 public:
  using View = StoreView<AppWindowFeature::State, AppWindowFeature::Action>;
  struct Panes {
    QWidget* sidebar = nullptr;
    QWidget* content = nullptr;
    QWidget* inspector = nullptr;
    QWidget* toolbar = nullptr;
  };
  // Takes the panes as children. `shareDelegate`, when given, must outlive
  // the view; the toolbar's share item hands it the items to share.
  AppWindowRootView(Panes panes, View store, ExportShareDelegate* shareDelegate, QWidget* parent = nullptr);

  const Panes& panes() const { return panes_; }
  QSplitter* splitter() const { return splitter_; }
  ExportShareDelegate* shareDelegate() const { return shareDelegate_; }

 private:
  Panes panes_;
  View store_;
  ExportShareDelegate* shareDelegate_;
  QSplitter* splitter_ = nullptr;
};

class AppWindowView : public QWidget {
 public:
  using View = AppWindowRootView::View;
  // The stage lies over the root and is hidden for now: the frame shows it
  // only in the develop layout.
  AppWindowView(AppWindowRootView* root, QWidget* stage, View store, QWidget* parent = nullptr);

  AppWindowRootView* root() const { return root_; }
  QWidget* stage() const { return stage_; }

 private:
  AppWindowRootView* root_;
  QWidget* stage_;
  View store_;
};

}  // namespace pelora
