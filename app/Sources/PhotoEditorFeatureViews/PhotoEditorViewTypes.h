// The views of one photo's editor. The develop and crop views show their
// editor once the photo editor presents it and a loading view until then.
// The display modifiers lay the photo's information bar along the display's
// bottom edge while there is an editor, and keep the photo clear of the
// insets the editors are placed under; they never move or resize the
// display, they narrow its safe area.
//
// Insets reach these views the way the window's stage hands its own down:
// `setPhotoEditorSafeAreaInsets` on an ancestor, read by the nearest one.
// Only their top inset is used here.
//
// This header names the editor's store through the feature's declarations
// alone (PhotoEditorFeatureFwd.h), for units that only look at the views;
// PhotoEditorViews.h adds the feature's definitions, for units that make or
// scope its store.
#pragma once

#include <optional>

#include <QMargins>
#include <QWidget>

#include "Concurrency/ObservationToken.h"
#include "FeatureStore/Store.h"
#include "PhotoEditorFeature/PhotoEditorFeatureFwd.h"
#include "SharedState/Shared.h"

class QProgressBar;

namespace pelora {

class ActivePhotoDisplayView;
class DetailEditorView;
class GeometryEditorView;
class PhotoInfoView;

using PhotoEditorStore = StoreView<PhotoEditorFeature::State, PhotoEditorFeature::Action>;

void setPhotoEditorSafeAreaInsets(QWidget* widget, const QMargins& insets);
// The insets set on `widget` or its nearest ancestor that has some; zeros
// elsewhere.
QMargins photoEditorSafeAreaInsets(const QWidget* widget);

// A text-less indeterminate progress indicator, centred in all the space
// it is given.
class LoadingView : public QWidget {
 public:
  explicit LoadingView(QWidget* parent = nullptr);
  QProgressBar* indicator() const { return indicator_; }

 private:
  QProgressBar* indicator_;
};

// Shows the develop editor's side panel once the photo editor presents it;
// a new editor gets a new view. It takes only the clicks the panel's columns
// take: the rest reach the photo display underneath.
class PhotoEditorDevelopView : public QWidget {
 public:
  explicit PhotoEditorDevelopView(PhotoEditorStore store, QWidget* parent = nullptr);
  bool isLoading() const { return isLoading_; }
  LoadingView* loadingView() const { return loading_; }
  DetailEditorView* editorView() const { return editorView_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void applyInsets();

  PhotoEditorStore store_;
  bool isLoading_ = true;
  LoadingView* loading_;
  DetailEditorView* editorView_ = nullptr;
  ObservationToken observation_;
};

// Shows the geometry editor, with a bottom bar of 75 for its tool bar and
// below the top inset, once the photo editor presents it; a new editor
// (another photo) gets a new view. `isMatchDevelop` changes nothing drawn.
class PhotoEditorCropView : public QWidget {
 public:
  PhotoEditorCropView(PhotoEditorStore store, bool isMatchDevelop, QWidget* parent = nullptr);
  bool isMatchDevelop() const { return isMatchDevelop_; }
  bool isLoading() const { return isLoading_; }
  GeometryEditorView* editorView() const { return editorView_; }
  LoadingView* loadingView() const { return loading_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void applyInsets();

  PhotoEditorStore store_;
  bool isMatchDevelop_;
  bool isLoading_ = true;
  LoadingView* loading_;
  GeometryEditorView* editorView_ = nullptr;
  ObservationToken observation_;
};

// Wraps a photo display, which always fills it. With an editor the photo's
// information bar (75 high, its line 19 above the bar's bottom, 15 in from
// its sides) lies at the bottom of the display's safe area; the display's
// safe area keeps clear of the top inset, of the bar and, in the develop
// layout, of the develop editor's side panels, following their widths at
// once.
class PhotoEditorDisplayModifier : public QWidget {
 public:
  enum class Kind { content, develop };
  static constexpr int barHeight = 75;

  PhotoEditorDisplayModifier(Kind kind, ActivePhotoDisplayView* display, QWidget* parent = nullptr);

  // The current editor, or none.
  void setEditor(std::optional<PhotoEditorStore> editor);
  ActivePhotoDisplayView* display() const { return display_; }
  // The bar while there is an editor, else null.
  QWidget* bar() const { return bar_; }
  PhotoInfoView* infoView() const { return info_; }
  // The safe-area insets given to the display.
  QMargins displaySafeAreaInsets() const { return applied_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutChildren();
  QMargins safeAreaInsets() const;

  Kind kind_;
  ActivePhotoDisplayView* display_;
  QMargins applied_;
  QWidget* bar_ = nullptr;
  PhotoInfoView* info_ = nullptr;
  std::optional<PhotoEditorStore> editor_;
  std::optional<Shared<DetailEditorPreferences>> preferences_;
  SharedSubscription preferencesObservation_;
};

}  // namespace pelora
