// The content of a project window once its project is open, and the content
// of its lightbox window.
//
// `ProjectView` lays out the window frame (toolbar, sidebar, content,
// inspector, stage), draws the toast stack over all of it (centred, 20 px
// below the top), hosts the import and export sheets and the window's
// confirmation alert, hands the window's undo manager to the store (and
// offers it to the menus' Undo and Redo, which it answers), keeps
// the keyboard layout current for the shortcuts inside, passes every key
// press of the window to `handleProjectKeyPress`, and runs the window's
// long-lived work (`task`) while it is on screen.
//
// The share delegate and the alert's host are declared only: the export
// feature and the host's template compile in ProjectView.cpp, not in every
// unit that looks at the window's views.
#pragma once

#include <memory>

#include <QWidget>

#include "FeatureStore/Store.h"
#include "ProjectFeature/ProjectFeature.h"

namespace pelora {

template <class S, class A, class CS, class Case, class CA>
class PresentationHost;

class AppWindowView;
class ExportShareDelegate;
class ExportViewModifier;
class ImportingViewModifier;
class PrimaryLightboxView;
class ToastsView;
class UndoManager;
class ViewTask;

class ProjectView : public QWidget {
  Q_OBJECT
 public:
  using View = StoreView<ProjectFeature::State, ProjectFeature::Action>;
  // `undoManager` is the window's; without one the view makes its own.
  explicit ProjectView(View store, QWidget* parent = nullptr, std::shared_ptr<UndoManager> undoManager = nullptr);
  ~ProjectView() override;

  AppWindowView* frame() const { return frame_; }
  ToastsView* toasts() const { return toasts_; }
  // The alert's message box while the alert shows.
  QWidget* alertBox() const;
  const ExportShareDelegate& shareDelegate() const;
  const std::shared_ptr<UndoManager>& undoManager() const { return undoManager_; }
  ViewTask* task() const { return task_; }

  // Undo and Redo sent along the responder chain ("undo:", "redo:"): the
  // window's own steps, which this view offers, whichever window is in
  // front; nothing when it has no step.
  Q_INVOKABLE void undo();
  Q_INVOKABLE void redo();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  using AlertHost = PresentationHost<ProjectFeature::State, ProjectFeature::Action, ProjectFeature::Alert,
                                     ProjectFeature::alert, ProjectFeature::AlertAction>;

  View store_;
  std::unique_ptr<ExportShareDelegate> shareDelegate_;
  std::shared_ptr<UndoManager> undoManager_;
  AppWindowView* frame_ = nullptr;
  ToastsView* toasts_ = nullptr;
  ImportingViewModifier* importing_ = nullptr;
  ExportViewModifier* exporting_ = nullptr;
  std::unique_ptr<AlertHost> alertHost_;
  ViewTask* task_ = nullptr;
};

// The lightbox window's content: the primary area's lightbox over the same
// store as the project window, so both show one state.
class ProjectLightboxView : public QWidget {
 public:
  using View = ProjectView::View;
  explicit ProjectLightboxView(View store, QWidget* parent = nullptr);

  PrimaryLightboxView* lightbox() const { return lightbox_; }

 private:
  View store_;
  PrimaryLightboxView* lightbox_ = nullptr;
};

}  // namespace pelora
