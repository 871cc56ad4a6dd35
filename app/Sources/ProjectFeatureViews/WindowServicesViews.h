// The sidebar pane of a project window: the projects menu at the top, the
// sidebar's sections scrolling in the middle, and a bottom bar with the help
// button, which opens the documentation in the browser.
#pragma once

#include <QToolButton>
#include <QUrl>
#include <QWidget>

#include "FeatureStore/Store.h"
#include "ProjectFeature/ProjectFeature.h"

namespace pelora {

class ProjectsSidebarView;
class SidebarView;

// The documentation site ("https://<host>/docs/", the host from the
// application's information values).
QUrl peloraDocumentationURL();

// Flat and never focused; its tooltip reads "Pelora Documentation".
class HelpView : public QToolButton {
 public:
  explicit HelpView(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class ProjectSidebarView : public QWidget {
 public:
  using View = StoreView<ProjectFeature::State, ProjectFeature::Action>;
  explicit ProjectSidebarView(View store, QWidget* parent = nullptr);

  ProjectsSidebarView* projectsMenu() const { return projects_; }
  SidebarView* sections() const { return sections_; }
  HelpView* help() const { return help_; }

 private:
  View store_;
  ProjectsSidebarView* projects_;
  SidebarView* sections_;
  HelpView* help_;
};

}  // namespace pelora
