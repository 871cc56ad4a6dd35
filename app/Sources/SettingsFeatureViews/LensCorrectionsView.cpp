#include "SettingsFeatureViews/LensCorrectionsView.h"

#include <QVBoxLayout>

#include "SettingsFeatureViews/SettingsStyles.h"

namespace pelora {

LensCorrectionsView::LensCorrectionsView(View store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
  setObjectName(QStringLiteral("LensCorrectionsView"));
  applySettingsStyle(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addStretch();
}

}  // namespace pelora
