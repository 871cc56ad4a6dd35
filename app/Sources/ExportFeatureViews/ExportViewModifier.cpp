#include "ExportFeatureViews/ExportViewModifier.h"

#include <QWidget>

namespace pelora {

ExportViewModifier::ExportViewModifier(View store, QWidget* window) : QObject(window), store_(std::move(store)) {
  setObjectName("ExportViewModifier");
}

}  // namespace pelora
