/*
 * Builds the preset section once and then lets the store drive it. The constructor lays out the
 * widgets, and a binding on the preset list and the selection calls rebuildMenu, which refreshes
 * the warning icon, the button text and the menu together. Button clicks and menu choices are sent
 * to the store as actions, and the display follows from the state. The constructor also attaches
 * the feature's task to this widget.
 */
#include "TransferFeatureViews/SettingsPickerView.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

#include "FeatureStoreQt/ViewTask.h"
#include "TransferFeatureViews/TransferWidgets.h"

namespace pelora {

namespace {
}

SettingsPickerView::SettingsPickerView(View view, QWidget* parent) : QWidget(parent), view_(std::move(view)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* section = new PlainSection(this);
  layout->addWidget(section);
  warning_ = new WarningIcon;
  section->addHeaderItem(warning_);
  section->addHeaderText(tr("Preset"));

  auto* row = new QWidget;
  auto* rowLayout = new QHBoxLayout(row);
  rowLayout->setContentsMargins(0, 0, 0, 0);
  rowLayout->setSpacing(10);
  menuButton_ = new FullWidthMenuButton(row);
  menu_ = new QMenu(menuButton_);
  menuButton_->setMenu(menu_);
  rowLayout->addWidget(menuButton_, 1);
  gearButton_ = new SymbolButton(drawGearSymbol, row);
  gearButton_->setToolTip(tr("Edit Presets"));
  rowLayout->addWidget(gearButton_);
  section->addContent(row);

  connect(gearButton_, &QToolButton::clicked, this, [this] { view_.send(SettingsPickerFeature::editPresetsButtonTapped{}); });
  // The selection is part of the projection because the warning, the button text and the check
  // marks depend on it as well as on the list.
  bindings_.observe(view_, this,
                    [](const SettingsPickerFeature::State& s) { return std::make_pair(s.options.get(), s.selection); },
                    [](SettingsPickerView* self, const auto&) { self->rebuildMenu(); });
  attachTask(this, view_, SettingsPickerFeature::Action(SettingsPickerFeature::task{}));
}

void SettingsPickerView::rebuildMenu() {
  const auto& state = view_.state();
  const auto chosen = state.selectedOption();
  warning_->setVisible(!chosen);
  menuButton_->setText(chosen ? QString::fromStdString(chosen->name) : tr("Choose"));
  menuButton_->updateGeometry();
  menu_->clear();
  auto* group = new QActionGroup(menu_);
  for (const auto& option : state.options.get()) {
    auto* action = menu_->addAction(menuEntryText(option.name));
    action->setCheckable(true);
    // setChecked does not emit triggered, so marking the current preset during a rebuild sends no
    // selectionChanged.
    action->setChecked(state.selection == option.id);
    group->addAction(action);
    // The id is captured by value: option refers into the state's list, which may have changed by
    // the time the entry is chosen.
    connect(action, &QAction::triggered, this, [this, id = option.id] { view_.send(SettingsPickerFeature::selectionChanged{id}); });
  }
  menu_->addSeparator();
  auto* newPreset = menu_->addAction(tr("New Preset\u2026"));
  connect(newPreset, &QAction::triggered, this, [this] { view_.send(SettingsPickerFeature::newPresetButtonTapped{}); });
}

}  // namespace pelora
