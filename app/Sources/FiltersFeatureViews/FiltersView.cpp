#include "FiltersFeatureViews/FiltersView.h"

#include <QHBoxLayout>
#include <QLabel>

namespace pelora {

FiltersView::FiltersView(Store store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
  counts_ = new QLabel(this);
  counts_->setAlignment(Qt::AlignCenter);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(8, 4, 8, 4);
  layout->addWidget(counts_);
  setAutoFillBackground(true);
  bindings_.observe(
      store_, counts_,
      [](const FiltersFeature::State& s) { return std::pair(s.filteredCount.get(), s.unfilteredCount.get()); },
      [](QLabel* label, const std::pair<std::int64_t, std::int64_t>& counts) {
        label->setText(QStringLiteral("%1 of %2").arg(counts.first).arg(counts.second));
      });
}

}  // namespace pelora
