/*
 * Inserts first, then shows the widget only under a visible parent.
 */
#include "FeatureStoreQt/ShownWidgets.h"

#include <QBoxLayout>
#include <QWidget>

namespace pelora {

void insertShown(QBoxLayout& layout, QWidget* widget, int index) {
  layout.insertWidget(index, widget);
  const QWidget* parent = layout.parentWidget();
  // A child never shown also reports isHidden(); the attribute marks an explicit show or hide.
  const bool hiddenOnPurpose = widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide);
  if (parent && parent->isVisible() && !hiddenOnPurpose) widget->show();
}

}  // namespace pelora
