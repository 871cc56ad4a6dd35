/*
 * A push button drawn in the prominent style that sends `transferButtonTapped` and takes its
 * enabled state from `canTransfer()`, the same condition the reducer tests again when the action
 * arrives.
 */
#include "TransferWindowFeature/TransferButton.h"

#include <QPainter>

#include "TransferFeatureViews/TransferWidgets.h"

namespace pelora {

namespace {
constexpr int kMinimumWidth = 150;
}  // namespace

TransferButton::TransferButton(TransferToProjectStore store, QWidget* parent)
    : QPushButton(tr("Start Transfer"), parent), store_(std::move(store)) {
  setDefault(true);
  setAutoDefault(false);
  setFocusPolicy(Qt::NoFocus);
  bindings_.enabled(this, store_, [](const TransferToProjectFeature::State& s) { return s.canTransfer(); });
  connect(this, &QPushButton::clicked, this, [this] { store_.send(TransferToProjectFeature::transferButtonTapped{}); });
}

QSize TransferButton::sizeHint() const {
  QSize size = prominentButtonSize(*this, false);
  // The minimum only widens: a hint of 120 becomes 150, one of 180 stays.
  size.setWidth(std::max(size.width(), kMinimumWidth));
  return size;
}

void TransferButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintProminentButton(painter, *this, false);
}

}  // namespace pelora
