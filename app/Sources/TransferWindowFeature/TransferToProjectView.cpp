/*
 * Puts the screen together from one form widget, over a store narrowed to the form's part of the
 * state, and a row of two controls that keep the store of the whole feature. The form is made
 * before the binding on the preparation flag, because that binding's callback reaches through
 * `form_`. A task attached to the widget and an alert host complete the link to the feature.
 */
#include "TransferWindowFeature/TransferToProjectView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "FeatureStoreQt/ViewTask.h"
#include "PeloraStyles/Palette.h"
#include "PeloraStyles/StyleEnvironment.h"
#include "TransferFeatureViews/TransferFormView.h"
#include "TransferWindowFeature/TransferButton.h"

namespace pelora {

namespace {
}

const TokenTemplateFieldStyle& transferTokenTemplateFieldStyle() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // for every caller.
  static const TokenTemplateFieldStyle style{TokenTemplateFieldStyle::defaultFontSize(),
                                             Color::accentGreen(),
                                             Color::accentGreenDark(),
                                             Color::warningOrange(),
                                             Color::warningOrange().withOpacity(0.4),
                                             Color::accentGreen()};
  return style;
}

TransferToProjectView::TransferToProjectView(TransferToProjectStore store, QWidget* parent, ThumbnailLoader* loader)
    : QWidget(parent), store_(std::move(store)) {
  // Set before the form is built, so its fields start in these colours.
  environment::set<TokenTemplateFieldStyleKey>(this, transferTokenTemplateFieldStyle());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  form_ = new TransferFormView(
      store_.scope(&TransferToProjectFeature::State::transfer, &TransferToProjectFeature::transfer::action),
      [this](TransferFormStore) -> QWidget* {
        // The form's own store, passed in here, goes unused: the hand-off and the preparation flag
        // live in the state around the form, so both controls take `store_`.
        auto* row = new QWidget;
        auto* items = new QHBoxLayout(row);
        items->setContentsMargins(0, 0, 0, 0);
        items->setSpacing(20);
        picker_ = new HandoffPicker(store_, row);
        button_ = new TransferButton(store_, row);
        items->addWidget(picker_, 0, Qt::AlignVCenter);
        items->addWidget(button_, 0, Qt::AlignVCenter);
        return row;
      },
      this, loader);
  layout->addWidget(form_);
  // The flag only ever disables: the controls' own conditions still hold.
  bindings_.observe(store_, this, [](const TransferToProjectFeature::State& s) { return s.isPreparingProject; },
                    [](TransferToProjectView* self, bool preparing) { self->form_->setEnabled(!preparing); });
  attachTask(this, store_, TransferToProjectFeature::Action{TransferToProjectFeature::task{}});
  alertHost_ = makeAlertHost(store_, &TransferToProjectFeature::State::alert, &TransferToProjectFeature::alert::action, this);
}

TransferToProjectView::~TransferToProjectView() = default;

// The host is made as the constructor's last step, hence the null check.
QWidget* TransferToProjectView::alert() const { return alertHost_ ? alertHost_->widget() : nullptr; }

}  // namespace pelora
