#include "SettingsFeatureViews/ExportPresetListView.h"

#include <QVBoxLayout>

#include "FeatureStoreQt/NavigationStackHost.h"
#include "SettingsFeatureViews/SettingsStyles.h"

namespace pelora {

ExportPresetListView::ExportPresetListView(View store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
  setObjectName(QStringLiteral("ExportPresetListView"));
  applySettingsStyle(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* host = new NavigationStackHost(store_, &ExportPresetListFeature::State::path, &ExportPresetListFeature::path::action, new QWidget,
                                       [](StoreView<ExportPresetListPath::State, ExportPresetListPath::Action>) -> QWidget* {
                                         return new QWidget;
                                       },
                                       this);
  host_ = host;
  layout->addWidget(host);
}

}  // namespace pelora
