/*
 * Reads the dialog's state through the importing store and sends requests back the same way,
 * wrapped in the importing feature's dialog action. Titles and enabled states are worked out at
 * each call, so nothing here can go stale.
 */
#include "ImportingFeatureViews/ImportCommands.h"

#include "ImportingFeature/ImportDialogFeature/ImportDialogFeature.h"

namespace pelora {

namespace {

using D = ImportDialogFeature;

bool canOpen(const std::optional<ImportingStore>& store) {
  return store && store->state().dialog->canImport();
}

// Checks for the store alone: canOpen is asked by isEnabled, so calling perform directly still
// sends.
void send(const std::optional<ImportingStore>& store, D::Action action) {
  if (store) store->send(ImportingFeature::dialog{std::move(action)});
}

}  // namespace

bool ImportCommand::isEnabled() const { return canOpen(store); }
void ImportCommand::perform() { send(store, D::importCommand{}); }

bool ImportFilesCommand::isEnabled() const { return canOpen(store); }
void ImportFilesCommand::perform() { send(store, D::importFilesCommand{}); }

// A last source named Studio gives “Studio” in the title; without one the general wording stands.
QString ImportFromLastSourceCommand::title() const {
  if (store)
    if (auto source = store->state().dialog->lastImportSource())
      return QStringLiteral("Add Images from \u201c") + QString::fromStdString(source->name) + QStringLiteral("\u201d…");
  return QStringLiteral("Add Images from Last Source…");
}
bool ImportFromLastSourceCommand::isEnabled() const {
  return canOpen(store) && store->state().dialog->lastImportSource().has_value();
}
void ImportFromLastSourceCommand::perform() { send(store, D::importFromLastSourceCommand{}); }

bool ImportLooksCommand::isEnabled() const { return canOpen(store); }
void ImportLooksCommand::perform() { send(store, D::importLooksCommand{}); }

}  // namespace pelora
