#include "SettingsFeatureViews/ImportSourceListView.h"

#include <QVBoxLayout>

#include "FeatureStoreQt/NavigationStackHost.h"
#include "SettingsFeatureViews/SettingsStyles.h"

namespace pelora {

ImportSourceListView::ImportSourceListView(View store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
  setObjectName(QStringLiteral("ImportSourceListView"));
  applySettingsStyle(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* host = new NavigationStackHost(store_, &ImportSourceListFeature::State::path, &ImportSourceListFeature::path::action, new QWidget,
                                       [](StoreView<ImportSourceListPath::State, ImportSourceListPath::Action>) -> QWidget* {
                                         return new QWidget;
                                       },
                                       this);
  host_ = host;
  layout->addWidget(host);
}

}  // namespace pelora
