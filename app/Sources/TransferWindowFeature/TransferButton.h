// "Start Transfer": enabled while the transfer can start and no project is
// being prepared; the default button, so Return presses it while enabled.
#pragma once

#include <QPushButton>

#include "FeatureStoreQt/WidgetBindings.h"
#include "TransferWindowFeature/HandoffPicker.h"

namespace pelora {

class TransferButton final : public QPushButton {
 public:
  explicit TransferButton(TransferToProjectStore store, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TransferToProjectStore store_;
  WidgetBindings bindings_;
};

}  // namespace pelora
