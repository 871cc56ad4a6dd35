/*
 * Builds the bar hidden and its button unconnected; the host wires the click and shows the bar
 * while the stack has a top element.
 */
#include "FeatureStoreQt/NavigationStackHost.h"

namespace pelora::detail {

QWidget* makeStackBackBar(QWidget* parent, QToolButton** back) {
  auto* bar = new QWidget(parent);
  bar->setObjectName(QStringLiteral("NavigationStackBar"));
  auto* layout = new QHBoxLayout(bar);
  layout->setContentsMargins(12, 6, 12, 6);
  auto* button = new QToolButton(bar);
  button->setObjectName(QStringLiteral("NavigationStackBack"));
  button->setArrowType(Qt::LeftArrow);
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setText(QStringLiteral("Back"));
  button->setAutoRaise(true);
  // Clicking Back leaves keyboard focus where it was.
  button->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(button);
  layout->addStretch();
  bar->setVisible(false);
  *back = button;
  return bar;
}

}  // namespace pelora::detail
