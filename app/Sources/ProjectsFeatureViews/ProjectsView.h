// The projects window's content: the grid above the footer (the projects
// folder's button, or why the folder is unavailable), the toolbar's "Filter"
// field and sort menu, and the dialogs that follow the feature's state:
// the move-to-Trash confirmation, the rename prompt and the error alert.
// The views never write state: they show it and send actions on user input.
#pragma once

#include <memory>

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include "FeatureStore/Store.h"
#include "FeatureStoreQt/PresentationHost.h"
#include "FeatureStoreQt/WidgetBindings.h"
#include "ProjectsFeature/ProjectsFeature.h"
#include "ProjectsFeatureViews/ProjectsGrid.h"

class QMessageBox;

namespace pelora {

class ProjectsView : public QWidget {
 public:
  using View = StoreView<ProjectsFeature::State, ProjectsFeature::Action>;
  explicit ProjectsView(View view, QWidget* parent = nullptr);
  ~ProjectsView() override;

  // Toolbar controls, placed by the window.
  QLineEdit* searchField() const { return searchField_; }
  QToolButton* sortButton() const { return sortButton_; }
  QMenu* sortMenu() const { return sortMenu_; }

  ProjectsGrid* grid() const { return grid_; }
  QPushButton* showProjectsButton() const { return showProjectsButton_; }
  QLabel* warningLabel() const { return warningLabel_; }
  QMessageBox* trashConfirmation() const;

 private:
  void showTrashConfirmation(const ProjectsFeature::MovingToTrashState& state);

  View view_;
  WidgetBindings bindings_;
  ProjectsGrid* grid_ = nullptr;
  QPushButton* showProjectsButton_ = nullptr;
  QLabel* warningLabel_ = nullptr;
  QLineEdit* searchField_ = nullptr;
  QToolButton* sortButton_ = nullptr;
  QMenu* sortMenu_ = nullptr;
  QPointer<QMessageBox> trashConfirmation_;
  std::unique_ptr<PresentationHost<ProjectsFeature::State, ProjectsFeature::Action,
                                   AlertState<ProjectsFeature::AlertAction>, ProjectsFeature::alert,
                                   ProjectsFeature::AlertAction>>
      alertHost_;
};

}  // namespace pelora
