#include "PasteConfigFeatureViews/PasteConfigEditorSheetView.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelora {

namespace {

using F = PasteConfigEditorFeature;

QString title(const EditingScope& scope) {
  if (const auto id = scope.balanceID()) {
    switch (*id) {
      case BalanceID::contrast: return "Contrast";
      case BalanceID::exposure: return "Exposure";
      case BalanceID::highlights: return "Highlights";
      case BalanceID::saturation: return "Saturation";
      case BalanceID::shadows: return "Shadows";
      case BalanceID::temperature: return "Temperature";
      case BalanceID::tint: return "Tint";
    }
  }
  switch (scope.currentCase()) {
    case EditingScope::Case::crop: return "Crop";
    case EditingScope::Case::imageStack: return "Look";
    case EditingScope::Case::input: return "Input";
    case EditingScope::Case::inputType: return "Input Type";
    case EditingScope::Case::lensCorrections: return "Lens Corrections";
    case EditingScope::Case::balance: break;
  }
  return {};
}

}  // namespace

PasteConfigEditorSheetView::PasteConfigEditorSheetView(Store store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
  setObjectName("PasteConfigEditorSheetView");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 20, 20, 20);
  for (const EditingScope& scope : EditingScope::allCases()) {
    auto* box = new QCheckBox(title(scope), this);
    layout->addWidget(box);
    boxes_.push_back(box);
    // A toggle adds or takes away this part from the configuration as it is
    // then, so two boxes toggled in one pass never undo each other.
    bindings_.checked(
        box, store_, [scope](const F::State& s) { return s.pasteConfig.get().scope.contains(scope); },
        [store = store_, scope](bool on) {
          EditingScopes scopes = store.state().pasteConfig.get().scope;
          if (on)
            scopes.insert(scope);
          else
            scopes.erase(scope);
          return F::Action(F::binding{F::bindScope(std::move(scopes))});
        });
  }
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  cancel_ = new QPushButton("Cancel", this);
  save_ = new QPushButton("Save", this);
  save_->setDefault(true);
  buttons->addWidget(cancel_);
  buttons->addWidget(save_);
  layout->addSpacing(8);
  layout->addLayout(buttons);
  bindings_.clicked(cancel_, store_, F::Action(F::cancelButtonTapped{}));
  bindings_.clicked(save_, store_, F::Action(F::saveButtonTapped{}));
}

}  // namespace pelora
