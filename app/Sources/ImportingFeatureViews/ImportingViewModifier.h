// The import dialog and its sheets over a project window. For now it only
// holds the importing store; the sheets come with the import dialog.
#pragma once

#include <QObject>

#include "FeatureStore/Store.h"
#include "ImportingFeature/ImportingFeature.h"

class QWidget;

namespace pelora {

class ImportingViewModifier : public QObject {
 public:
  using View = StoreView<ImportingFeature::State, ImportingFeature::Action>;
  // Owned by `window`, over which the sheets show.
  ImportingViewModifier(View store, QWidget* window);

 private:
  View store_;
};

}  // namespace pelora
