/*
 * Builds a facet's chip as the only content of a fixed-size widget; each display call then passes
 * it new content and shows or hides the widget.
 */
#include "FiltersFeatureViews/FilterChipView.h"

#include <QHBoxLayout>

namespace pelora {

FilterChipViewBase::FilterChipViewBase(FilterField field, ChipActions actions, QWidget* parent) : QWidget(parent) {
  setObjectName(qText(enumText(field)));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  chip_ = new FilterChip(qText(title(field)), qText(pluralTitle(field)), std::move(actions), this);
  layout->addWidget(chip_);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void FilterChipViewBase::display(bool isEnabled, ChipContent content) {
  chip_->setContent(std::move(content));
  setVisible(isEnabled);
  // Switching the facet off also hides the popover, so it does not stay open without its chip.
  if (!isEnabled) chip_->popover()->hide();
}

}  // namespace pelora
