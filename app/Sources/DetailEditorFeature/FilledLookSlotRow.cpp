/*
 * Adds a key cap to the named look row when the look has a shortcut, and puts an entry that sends
 * the unset action between the shared menu entries.
 */
#include "DetailEditorFeature/FilledLookSlotRow.h"

#include <QCoreApplication>
#include <QMenu>

#include "DetailEditorFeature/ChickletRows.h"
#include "DetailEditorFeature/LayerTitles.h"
#include "DetailEditorFeature/NumberRowShortcuts.h"

namespace pelora {

FilledLookSlotRow::FilledLookSlotRow(LooksListStore store, LookListItem item, QWidget* parent)
    : NamedLookRow(std::move(store), std::move(item), parent) {
  // Reads the item through the base, because the parameter of that name has been moved from.
  if (const auto shortcut = this->item().shortcut) {
    const NumberRowMode mode = store_.state().numberRowMode.get();
    key_ = new CommandNumberLabel(lookKeyLabel(*shortcut, mode), mode);
  }
  // Comes after key_ is set, since build receives the pointer, null for a look without a shortcut.
  build(int(ChickletRow::InsetType::uniform), key_);
}

QMenu* FilledLookSlotRow::makeContextMenu() {
  auto* menu = new QMenu(this);
  addRenameEntries(menu);
  menu->addAction(QCoreApplication::translate("LooksList", "Unset Shortcut"),
                  [store = store_, id = item().lookId] { store.send(LooksListFeature::unsetShortcutButtonTapped{id}); });
  addRemoveAndExportEntries(menu);
  return menu;
}

}  // namespace pelora
