#include "ProjectFeatureViews/ProjectView.h"

#include <QLabel>
#include <QString>
#include <QVBoxLayout>

namespace pelora {

ProjectView::ProjectView(View view, QWidget* parent) : QWidget(parent), view_(std::move(view)) {
  setObjectName("ProjectView");
  auto* layout = new QVBoxLayout(this);
  name_ = new QLabel(this);
  name_->setObjectName("projectName");
  name_->setAlignment(Qt::AlignCenter);
  layout->addWidget(name_);
  // The shared location can change under the view (a move or a rename); the
  // state's value is read at each store change.
  bindings_.observe(view_, name_,
                    [](const ProjectFeature::State& state) {
                      auto location = state.openedProject.get();
                      return location ? location->displayName() : std::string();
                    },
                    [](QLabel* label, const std::string& name) { label->setText(QString::fromStdString(name)); });
}

}  // namespace pelora
