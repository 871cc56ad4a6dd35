#include "SettingsFeatureViews/PerformanceSettingsView.h"

#include <QVBoxLayout>

#include "SettingsFeatureViews/SettingsStyles.h"

namespace pelora {

PerformanceSettingsView::PerformanceSettingsView(View store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
  setObjectName(QStringLiteral("PerformanceSettingsView"));
  applySettingsStyle(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addStretch();
}

}  // namespace pelora
