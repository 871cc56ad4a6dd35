#include "TransferWindowFeature/TransferWindowFeature.h"

#include <QLabel>
#include <QVBoxLayout>

namespace pelora {

std::set<UUID> TransferWindowFeature::State::activeTransferIds() const {
  if (transfer && transfer->transferId) return {*transfer->transferId};
  return {};
}

Effect<TransferWindowFeature::Action> TransferWindowFeature::reduce(State& state, const Action& action) const {
  if (const auto* open = std::get_if<openRequestedByUser>(&action)) {
    state.preselectedProject = open->projectId;
    state.openedForCameraCard = false;
  } else if (const auto* card = std::get_if<openRequestedByCameraCard>(&action)) {
    state.preselectedProject = card->projectId;
    state.openedForCameraCard = true;
  } else if (const auto* ready = std::get_if<projectReadyForHandoff>(&action)) {
    state.handoffResults.emplace_back(ready->transferId, ready->result);
  } else if (const auto* visibility = std::get_if<windowVisibilityChanged>(&action)) {
    state.isWindowVisible = visibility->isVisible;
  }
  return Effect<Action>::none();
}

TransferWindowController::TransferWindowController(View store, QWidget* parent)
    : QWidget(parent, Qt::Window), store_(std::move(store)), label_(new QLabel(this)) {
  setObjectName(QStringLiteral("Transfer"));
  setWindowTitle(QStringLiteral("Transfer from Card"));
  resize(560, 360);
  auto* layout = new QVBoxLayout(this);
  label_->setAlignment(Qt::AlignCenter);
  layout->addWidget(label_);
  observation_ = store_.observe([](const TransferWindowFeature::State& s) { return s.openedForCameraCard; },
                                [this](bool forCard) {
                                  label_->setText(forCard ? QStringLiteral("A camera card is ready to transfer.")
                                                          : QStringLiteral("Choose a card or camera to transfer from."));
                                });
}

void TransferWindowController::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  store_.send(TransferWindowFeature::windowVisibilityChanged{true});
}

void TransferWindowController::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  store_.send(TransferWindowFeature::windowVisibilityChanged{false});
}

PELORA_ACTION_DEFINITION(TransferWindowFeature)

}  // namespace pelora
