#include "ImportingFeatureViews/ImportingViewModifier.h"

#include <QWidget>

namespace pelora {

ImportingViewModifier::ImportingViewModifier(View store, QWidget* window) : QObject(window), store_(std::move(store)) {
  setObjectName("ImportingViewModifier");
}

}  // namespace pelora
