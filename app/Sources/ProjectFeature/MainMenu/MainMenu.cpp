#include "ProjectFeature/MainMenu/MainMenu.h"

#include <QMenuBar>

namespace pelora {

void ProjectFeatureMainMenu::addMenus(QMenuBar* bar) const {
  for (const char* title : {"Edit", "View", "Photo", "Organize"}) bar->addMenu(QString::fromLatin1(title));
}

}  // namespace pelora
