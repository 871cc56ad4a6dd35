// The projects menu at the top of a project window's sidebar: a flat button
// whose label is the project's name (two lines at most, the second cut in
// the middle; grey bars while the project has no location) and a chevron,
// and whose menu, opened on press, saves, reveals or renames the project,
// reopens a recent one, shows all projects or starts a new one. It also
// shows the rename prompt while the feature asks for a name.
#pragma once

#include <QToolButton>

#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"
#include "ProjectFeature/Sidebar/ProjectsSidebarFeature.h"

class QMenu;

namespace pelora {

class ProjectsSidebarView : public QToolButton {
 public:
  using View = StoreView<ProjectsSidebarFeature::State, ProjectsSidebarFeature::Action>;
  explicit ProjectsSidebarView(View store, QWidget* parent = nullptr);

  QMenu* projectsMenu() const { return menu_; }
  // The name shown, or none while the placeholder shows.
  std::optional<QString> projectName() const { return name_; }
  // The name's lines as drawn at the current width.
  QStringList nameLines() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QStringList lines(qreal width) const;
  qreal nameWidth(qreal width) const;
  qreal chevronWidth() const;

  View store_;
  QMenu* menu_;
  std::optional<QString> name_;
  WidgetBindings bindings_;
};

}  // namespace pelora
