// The File menu's commands that open a project window's import dialog:
// "Add Images…" (Ctrl+I), "Add Images from Files…" (Ctrl+Shift+I), "Add
// Images from “<last source>”…" (Ctrl+Alt+I) and "Import Looks…". Each is
// enabled while the window is there and the dialog's open panel is not
// pending, and sends its request to the dialog; without a window it is
// disabled and does nothing.
#pragma once

#include <optional>

#include "AppCommand/AppCommand.h"
#include "FeatureStore/Store.h"
#include "ImportingFeature/ImportingFeature.h"

namespace pelora {

using ImportingStore = StoreView<ImportingFeature::State, ImportingFeature::Action>;

class ImportCommand : public AppCommand {
 public:
  explicit ImportCommand(std::optional<ImportingStore> store,
                         AppShortcut shortcut = AppShortcut::character(KeyEquivalent{U'i'}, EventModifiers::command))
      : store(std::move(store)), shortcut_(std::move(shortcut)) {}
  std::optional<ImportingStore> store;

  QString title() const override { return QStringLiteral("Add Images…"); }
  AppShortcut shortcut() const override { return shortcut_; }
  bool isEnabled() const override;
  void perform() override;

 private:
  AppShortcut shortcut_;
};

class ImportFilesCommand : public AppCommand {
 public:
  explicit ImportFilesCommand(std::optional<ImportingStore> store,
                              AppShortcut shortcut = AppShortcut::character(
                                  KeyEquivalent{U'i'}, EventModifiers(EventModifiers::shift | EventModifiers::command)))
      : store(std::move(store)), shortcut_(std::move(shortcut)) {}
  std::optional<ImportingStore> store;

  QString title() const override { return QStringLiteral("Add Images from Files…"); }
  AppShortcut shortcut() const override { return shortcut_; }
  bool isEnabled() const override;
  void perform() override;

 private:
  AppShortcut shortcut_;
};

// Named after the source the last catalog selection came from; enabled only
// while that source is still registered.
class ImportFromLastSourceCommand : public AppCommand {
 public:
  explicit ImportFromLastSourceCommand(std::optional<ImportingStore> store,
                                       AppShortcut shortcut = AppShortcut::character(
                                           KeyEquivalent{U'i'}, EventModifiers(EventModifiers::option | EventModifiers::command)))
      : store(std::move(store)), shortcut_(std::move(shortcut)) {}
  std::optional<ImportingStore> store;

  QString title() const override;
  AppShortcut shortcut() const override { return shortcut_; }
  bool isEnabled() const override;
  void perform() override;

 private:
  AppShortcut shortcut_;
};

class ImportLooksCommand : public AppCommand {
 public:
  explicit ImportLooksCommand(std::optional<ImportingStore> store, QString title = QStringLiteral("Import Looks…"))
      : store(std::move(store)), title_(std::move(title)) {}
  std::optional<ImportingStore> store;

  QString title() const override { return title_; }
  // No shortcut of its own.
  AppShortcut shortcut() const override { return AppShortcut::none(); }
  bool isEnabled() const override;
  void perform() override;

 private:
  QString title_;
};

}  // namespace pelora
