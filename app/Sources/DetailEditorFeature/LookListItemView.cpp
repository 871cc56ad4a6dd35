/*
 * Builds a look's row with no leading widget and gives it a context menu that adds a choice of
 * shortcut to the shared entries.
 */
#include "DetailEditorFeature/LookListItemView.h"

#include <QCoreApplication>
#include <QMenu>

#include "DetailEditorFeature/ChickletRows.h"
#include "DetailEditorFeature/NumberRowShortcuts.h"

namespace pelora {

LookListItemView::LookListItemView(LooksListStore store, LookListItem item, QWidget* parent)
    : NamedLookRow(std::move(store), std::move(item), parent) {
  build(int(ChickletRow::InsetType::comfortable), nullptr);
}

QMenu* LookListItemView::makeContextMenu() {
  auto* menu = new QMenu(this);
  addRenameEntries(menu);
  QMenu* shortcuts = menu->addMenu(QCoreApplication::translate("LooksList", "Set Shortcut"));
  const NumberRowMode mode = store_.state().numberRowMode.get();
  // Only shortcuts the number row offers now are listed. Each entry keeps its own copy of the
  // store and the look id, so it does not read the row when chosen.
  for (LookShortcut shortcut : availableLookShortcuts(mode))
    shortcuts->addAction(lookKeyLabel(shortcut, mode), [store = store_, id = item().lookId, shortcut] {
      store.send(LooksListFeature::setShortcutButtonTapped{id, shortcut});
    });
  addRemoveAndExportEntries(menu);
  return menu;
}

}  // namespace pelora
