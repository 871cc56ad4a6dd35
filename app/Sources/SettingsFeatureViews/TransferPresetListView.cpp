#include "SettingsFeatureViews/TransferPresetListView.h"

#include <QVBoxLayout>

#include "FeatureStoreQt/NavigationStackHost.h"
#include "SettingsFeatureViews/SettingsStyles.h"

namespace pelora {

TransferPresetListView::TransferPresetListView(View store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
  setObjectName(QStringLiteral("TransferPresetListView"));
  applySettingsStyle(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* host = new NavigationStackHost(store_, &TransferPresetListFeature::State::path, &TransferPresetListFeature::path::action, new QWidget,
                                       [](StoreView<TransferPresetListPath::State, TransferPresetListPath::Action>) -> QWidget* {
                                         return new QWidget;
                                       },
                                       this);
  host_ = host;
  layout->addWidget(host);
}

}  // namespace pelora
