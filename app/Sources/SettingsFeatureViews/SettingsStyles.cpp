#include "SettingsFeatureViews/SettingsStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "PeloraStyles/ColorSchemes.h"
#include "PeloraStyles/StyleEnvironment.h"

namespace pelora {

void applySettingsStyle(QWidget* content) {
  environment::setPeloraContentColorScheme(content, PeloraContentColorScheme::dark);
  environment::setColorScheme(content, ColorScheme::dark);
  environment::setBackground(content, &PeloraContentColorSchemeBackground);
}

ToolbarBackgroundStyle::ToolbarBackgroundStyle(QWidget* parent) : QWidget(parent) {
  environment::setPeloraContentColorScheme(this, PeloraContentColorScheme::dark);
}

void ToolbarBackgroundStyle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), PeloraContentColorSchemeBackground(styleEnvironment(this)));
  const int width = this->width() - 2 * lineInset;
  if (width > 0) painter.fillRect(QRect(lineInset, height() - 1, width, 1), QColor::fromRgbF(1, 1, 1, 0.1f));
}

QWidget* stackedLabeledContent(QWidget* label, QWidget* content, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QVBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(5);
  layout->addWidget(label, 0, Qt::AlignLeft);
  layout->addWidget(content);
  return row;
}

QWidget* iconLabel(QWidget* icon, QLabel* title, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(5);
  title->setWordWrap(true);
  // The icon stands beside the title's first line.
  const int firstLine = QFontMetrics(title->font()).height();
  icon->setFixedHeight(std::max(icon->sizeHint().height(), firstLine));
  layout->addWidget(icon, 0, Qt::AlignTop);
  layout->addWidget(title, 1, Qt::AlignTop);
  return row;
}

}  // namespace pelora
