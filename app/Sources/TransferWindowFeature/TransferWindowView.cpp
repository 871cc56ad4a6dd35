/*
 * Shows one of two pages in a stacked layout: a busy indicator that stays for the widget's
 * lifetime, or a screen for the presented transfer. The constructor builds the busy page, then
 * observes the presentation's identity. Each change reported goes to present, which discards the
 * old screen and builds another.
 */
#include "TransferWindowFeature/TransferWindowView.h"

#include <QGridLayout>
#include <QStackedLayout>

#include "TransferFeatureViews/TransferWidgets.h"
#include "TransferWindowFeature/TransferToProjectView.h"

namespace pelora {

namespace {
}

TransferWindowView::TransferWindowView(TransferWindowStore store, QWidget* parent, ThumbnailLoader* loader)
    : QWidget(parent), store_(std::move(store)), loader_(loader) {
  pages_ = new QStackedLayout(this);
  pages_->setContentsMargins(0, 0, 0, 0);
  busyPage_ = new QWidget(this);
  auto* centre = new QGridLayout(busyPage_);
  busy_ = new BusyIndicator(busyPage_);
  centre->addWidget(busy_, 0, 0, Qt::AlignCenter);
  pages_->addWidget(busyPage_);
  // A new transfer (a new presentation) gets a screen of its own.
  bindings_.observe(store_, this, [](const TransferWindowFeature::State& s) { return s.transfer.identity(); },
                    [](TransferWindowView* self, std::uint64_t identity) { self->present(identity); });
}

void TransferWindowView::present(std::uint64_t identity) {
  if (transferView_) {
    pages_->removeWidget(transferView_);
    transferView_->hide();
    // Deletion waits for the event loop, as this can run while the old screen is still handling an
    // event.
    transferView_->deleteLater();
    transferView_ = nullptr;
  }
  // Identity 0 stands for no transfer; without a child store the busy page shows too.
  if (identity != 0) {
    if (auto child = store_.scopePresented(&TransferWindowFeature::State::transfer, &TransferWindowFeature::transfer::action)) {
      transferView_ = new TransferToProjectView(std::move(*child), this, loader_);
      pages_->addWidget(transferView_);
      pages_->setCurrentWidget(transferView_);
      return;
    }
  }
  pages_->setCurrentWidget(busyPage_);
}

}  // namespace pelora
