// An icon-only button that opens a menu: the symbol in the primary level,
// at 1.0 under the pointer and 0.7 otherwise (0.7 always while disabled).
#pragma once

#include <QToolButton>

#include "FiltersFeatureViews/FilterSymbols.h"

namespace pelora {

class SymbolMenuButton : public QToolButton {
 public:
  SymbolMenuButton(FilterSymbol symbol, QWidget* parent = nullptr);
  bool isHover() const { return isHover_; }
  qreal labelOpacity() const { return isEnabled() && isHover_ ? 1.0 : 0.7; }
  QSize sizeHint() const override { return {16, 16}; }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent*) override;

 private:
  FilterSymbol symbol_;
  bool isHover_ = false;
};

}  // namespace pelora
