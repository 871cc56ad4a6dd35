#include "TransferFeatureViews/SourcePickerView.h"

#include <QVBoxLayout>

#include "TransferFeatureViews/TransferPieces.h"
#include "TransferFeatureViews/TransferStyles.h"

namespace pelora {

namespace {
using F = SourcePickerFeature;
}

SourcePickerView::SourcePickerView(View view, QWidget* parent) : QWidget(parent), view_(std::move(view)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* section = new PlainSection(this);
  layout->addWidget(section);
  warning_ = new WarningIcon;
  section->addHeaderItem(warning_);
  section->addHeaderText(tr("Copy from Source"));
  busy_ = new BusyIndicator;
  section->addContent(busy_);
  menu_ = new TargetMenuButton;
  menu_->setLabel(drawUnknownCardSymbol, tr("Choose Source"));
  section->addContent(menu_);
  bindings_.observe(view_, this, [](const F::State& s) { return s.selection.has_value(); },
                    [](SourcePickerView* self, bool chosen) { self->warning_->setVisible(!chosen); });
  bindings_.observe(view_, this, [](const F::State& s) { return s.volumes.has_value(); },
                    [](SourcePickerView* self, bool listed) {
                      self->busy_->setVisible(!listed);
                      self->menu_->setVisible(listed);
                    });
}

}  // namespace pelora
