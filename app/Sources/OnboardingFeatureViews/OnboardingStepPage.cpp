/*
 * Lays out the page frame that a step view builds on and turns Return and Escape into button
 * clicks. The constructor nests a column in a centring row and puts the bar below it; a subclass
 * then fills both through the accessors and names its default and cancel buttons. Key presses that
 * reach the page are checked against those two buttons, and the rest go on to QWidget.
 */
#include "OnboardingFeatureViews/OnboardingStepPage.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "OnboardingFeatureViews/OnboardingStyle.h"

namespace pelora {

namespace Style = OnboardingStyle;

OnboardingStepPage::OnboardingStepPage(QWidget* parent) : QWidget(parent) {
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);

  auto* centring = new QHBoxLayout;
  centring->setContentsMargins(0, 0, 0, 0);
  columnWidget_ = new QWidget(this);
  columnWidget_->setObjectName(QStringLiteral("stepColumn"));
  columnWidget_->setMaximumWidth(Style::columnMaximumWidth);
  columnWidget_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  column_ = new QVBoxLayout(columnWidget_);
  column_->setContentsMargins(Style::pagePadding, Style::pagePadding, Style::pagePadding, Style::pagePadding);
  centring->addStretch();
  // The column alone has a stretch factor above zero, so it grows first, up to its maximum width.
  // What is left goes to the two side stretches: 800 wide gives 500 and 150 on either side.
  centring->addWidget(columnWidget_, 1);
  centring->addStretch();
  page->addLayout(centring, 1);

  auto* barWidget = new QWidget(this);
  barWidget->setObjectName(QStringLiteral("stepBar"));
  bar_ = new QHBoxLayout(barWidget);
  bar_->setContentsMargins(Style::barPadding, Style::barPadding, Style::barPadding, Style::barPadding);
  page->addWidget(barWidget);
}

QPushButton* OnboardingStepPage::addBarButton(const QString& title) {
  auto* button = new QPushButton(title, this);
  button->setFont(Style::largeControlFont());
  button->setAutoDefault(false);
  button->setMinimumHeight(28);
  // The size hint depends on the font, so this has to follow setFont. The width is fixed from the
  // title given here; a longer text set later does not raise this minimum.
  button->setMinimumWidth(button->sizeHint().width() + 20);
  bar_->addWidget(button);
  return button;
}

void OnboardingStepPage::keyPressEvent(QKeyEvent* event) {
  // Enter on the number pad carries KeypadModifier, so that one is masked out. Shift+Return is not
  // plain and falls through to QWidget.
  const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
  if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    if (defaultButton_ && defaultButton_->isVisible() && defaultButton_->isEnabled()) defaultButton_->click();
    // The key counts as handled even with no button to press, so a disabled Continue does not let
    // Return travel on to a parent widget.
    return;
  }
  if (plain && event->key() == Qt::Key_Escape) {
    if (cancelButton_ && cancelButton_->isVisible() && cancelButton_->isEnabled()) cancelButton_->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace pelora
