// The export sheets over a project window. For now it only holds the export
// store; the sheets come with the export views.
#pragma once

#include <QObject>

#include "ExportFeature/ExportFeature.h"
#include "FeatureStore/Store.h"

class QWidget;

namespace pelora {

class ExportViewModifier : public QObject {
 public:
  using View = StoreView<ExportFeature::State, ExportFeature::Action>;
  // Owned by `window`, over which the sheets show.
  ExportViewModifier(View store, QWidget* window);

 private:
  View store_;
};

}  // namespace pelora
