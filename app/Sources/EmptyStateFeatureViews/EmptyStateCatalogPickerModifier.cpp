#include "EmptyStateFeatureViews/EmptyStateCatalogPickerModifier.h"

#include <QWidget>

namespace pelora {

EmptyStateCatalogPickerModifier::EmptyStateCatalogPickerModifier(Store store, QWidget* content)
    : QObject(content), store_(std::move(store)) {
  setObjectName("EmptyStateCatalogPickerModifier");
}

}  // namespace pelora
