// The views of one photo's editor. The develop and crop views show their
// editor once the photo editor presents it and a loading view until then. The display modifiers lay the editor's
// photo name along the display's bottom edge while there is an editor, and
// keep the display clear of the insets the editors are placed under.
//
// Insets reach these views the way the window's stage hands its own down:
// `setPhotoEditorSafeAreaInsets` on an ancestor, read by the nearest one.
#pragma once

#include <optional>

#include <QMargins>
#include <QWidget>

#include "Concurrency/ObservationToken.h"
#include "FeatureStore/Store.h"
#include "PhotoEditorFeature/PhotoEditorFeature.h"

class QLabel;

namespace pelora {

class DetailEditorView;
class GeometryEditorView;

using PhotoEditorStore = StoreView<PhotoEditorFeature::State, PhotoEditorFeature::Action>;

void setPhotoEditorSafeAreaInsets(QWidget* widget, const QMargins& insets);
// The insets set on `widget` or its nearest ancestor that has some; zeros
// elsewhere.
QMargins photoEditorSafeAreaInsets(const QWidget* widget);

// Shows the develop editor's side panel once the photo editor presents it;
// a new editor gets a new view. It takes only the clicks the panel's columns
// take: the rest reach the photo display underneath.
class PhotoEditorDevelopView : public QWidget {
 public:
  explicit PhotoEditorDevelopView(PhotoEditorStore store, QWidget* parent = nullptr);
  bool isLoading() const { return isLoading_; }
  DetailEditorView* editorView() const { return editorView_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  PhotoEditorStore store_;
  bool isLoading_ = true;
  QLabel* label_;
  DetailEditorView* editorView_ = nullptr;
  ObservationToken observation_;
};

// Shows the geometry editor, with a bottom bar of 75 for its tool bar, once
// the photo editor presents it; a new editor (another photo) gets a new view.
class PhotoEditorCropView : public QWidget {
 public:
  PhotoEditorCropView(PhotoEditorStore store, bool isMatchDevelop, QWidget* parent = nullptr);
  bool isMatchDevelop() const { return isMatchDevelop_; }
  bool isLoading() const { return isLoading_; }
  GeometryEditorView* editorView() const { return editorView_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  PhotoEditorStore store_;
  bool isMatchDevelop_;
  bool isLoading_ = true;
  QLabel* label_;
  GeometryEditorView* editorView_ = nullptr;
  ObservationToken observation_;
};

// Wraps a photo display. `edge` is where the photo's name lies.
class PhotoEditorDisplayModifier : public QWidget {
 public:
  enum class Kind { content, develop };
  PhotoEditorDisplayModifier(Kind kind, QWidget* display, QWidget* parent = nullptr);

  // The current editor, or none.
  void setEditor(std::optional<PhotoEditorStore> editor);
  QWidget* display() const { return display_; }
  QString infoText() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutChildren();

  Kind kind_;
  QWidget* display_;
  QLabel* info_;
  std::optional<PhotoEditorStore> editor_;
  ObservationToken observation_;
};

}  // namespace pelora
