/*
 * Fills a menu with mutually exclusive entries that report their index when chosen.
 */
#include "EditorPanelsFeature/Controls/PickerControlView.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

namespace pelora {

void fillPickerMenu(QMenu* menu, const std::vector<QString>& texts, std::optional<std::size_t> checked,
                    const std::function<void(std::size_t)>& choose) {
  auto* group = new QActionGroup(menu);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    QAction* entry = menu->addAction(texts[i]);
    entry->setCheckable(true);
    // An empty `checked` equals no index, so no entry is marked.
    entry->setChecked(checked == i);
    group->addAction(entry);
    // The lambda copies `choose`, since the caller's reference may be gone by then.
    QObject::connect(entry, &QAction::triggered, menu, [choose, i] { choose(i); });
  }
}

}  // namespace pelora
