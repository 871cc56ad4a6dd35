#include "TransferFeatureViews/TransferRunnerViews.h"

namespace pelora {

TransferRunnerView::TransferRunnerView(RunnerStoreView view, QWidget* parent) : QWidget(parent), view_(std::move(view)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

TransferLogsView::TransferLogsView(RunnerStoreView view, QWidget* parent) : QWidget(parent), view_(std::move(view)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

}  // namespace pelora
