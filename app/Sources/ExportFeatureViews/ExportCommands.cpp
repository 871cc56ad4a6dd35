/*
 * Builds the export entries of the File menu: a command for the selected photos and a submenu of
 * presets. Both read the export store's state for their text and enabled state, and answer a click
 * by sending it an action. The store is optional; without one the title is plain and the entries
 * are disabled. The submenu is filled when made, again just before it opens, and on store changes
 * while it is closed.
 */
#include "ExportFeatureViews/ExportCommands.h"

#include <memory>

#include <QActionGroup>
#include <QMenu>
#include <QPointer>

namespace pelora {

// With a current preset named Web this reads: Export Selected with “Web”. Without a store or a
// current configuration the plain title is used.
QString ExportSelectedCommand::title() const {
  if (store) {
    if (const auto configuration = store->state().currentConfiguration())
      return QStringLiteral("Export Selected with \u201C") + QString::fromStdString(configuration->exportPreset.name) +
             QStringLiteral("\u201D");
  }
  return QStringLiteral("Export Selected");
}

bool ExportSelectedCommand::isEnabled() const { return store && store->state().canExportSelected(); }

void ExportSelectedCommand::perform() {
  if (store) store->send(ExportFeature::exportSelectedComand{});
}

namespace {

// Keeps the observation of the store while the submenu lives.
class MenuObservation : public QObject {
 public:
  // Being a child of the owner, it is deleted by Qt together with it, and the token goes at the
  // same time.
  MenuObservation(QObject* owner, ObservationToken token) : QObject(owner), token_(std::move(token)) {}

 private:
  ObservationToken token_;
};

// Rebuilds the whole submenu from the present state, so it can be called any number of times.
void fill(QMenu* menu, const std::optional<ExportStore>& store) {
  menu->clear();
  std::vector<ExportPreset> presets;
  std::optional<UUID> current;
  if (store) {
    const auto& state = store->state();
    presets = state.presets();
    if (const auto project = state.project.get()) current = project->currentExportPresetId;
  }
  menu->menuAction()->setEnabled(store && !presets.empty());
  auto* group = new QActionGroup(menu);
  group->setExclusive(true);
  for (const auto& preset : presets) {
    QAction* item = menu->addAction(QString::fromStdString(preset.name));
    item->setCheckable(true);
    // An empty current id equals no preset's id, and neither does a stale one; no entry is checked
    // then.
    item->setChecked(current == preset.id.rawValue);
    item->setData(QString::fromStdString(preset.id.uuidString()));
    group->addAction(item);
    // Copied because `presets` ends with this call, while the handler runs later.
    const UUID id = preset.id.rawValue;
    QObject::connect(item, &QAction::triggered, menu, [store, id] {
      if (store) store->send(ExportFeature::exportPresetSelected{id});
    });
  }
  if (store && !presets.empty()) menu->addSeparator();
  QAction* manage = menu->addAction(QStringLiteral("Manage Presets\u2026"));
  manage->setEnabled(store.has_value());
  QObject::connect(manage, &QAction::triggered, menu, [store] {
    if (store) store->send(ExportFeature::exportSettingsButtonTapped{});
  });
}

}  // namespace

QMenu* ExportSelectPresetMenu::addTo(QMenu* parent, const StoreChanges& changes) const {
  QMenu* menu = parent->addMenu(QStringLiteral("Change Export Preset"));
  menu->setObjectName(QStringLiteral("ChangeExportPreset"));
  fill(menu, store);
  // When `changes` is empty, this is the only refresh after the first fill.
  QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, store = store] { fill(menu, store); });
  if (changes) {
    // The menu owns the observation. The guard turns null once the menu is destroyed, so a late
    // change does not touch it.
    new MenuObservation(menu, changes([guard = QPointer<QMenu>(menu), store = store] {
      // Not while it is open: the entry under the pointer would go away.
      if (guard && !guard->isVisible()) fill(guard, store);
    }));
  }
  return menu;
}

void addFileMenuExportItems(QMenu* file, const std::optional<ExportStore>& store, const StoreChanges& changes,
                            KeyboardLayoutModel& keyboard) {
  MenuCommandButtonBuilder(file, changes, keyboard).add(ExportSelectedCommand(store));
  ExportSelectPresetMenu{store}.addTo(file, changes);
}

}  // namespace pelora
