/*
 * Lays out an icon and a plain-text label in one shared colour, and lets the text be replaced
 * later without rebuilding either.
 */
#include "SettingsFeatureViews/WarningLabel.h"

#include <QHBoxLayout>
#include <QLabel>

#include "PeloraStyles/Palette.h"
#include "SettingsFeatureViews/SettingsStyles.h"

namespace pelora {

WarningLabel::WarningLabel(const std::string& text, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("WarningLabel"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  const QColor orange = Color::warningOrange();
  label_ = new QLabel(QString::fromStdString(text));
  // Markup in the text, such as "<b>", shows as typed instead of being rendered.
  label_->setTextFormat(Qt::PlainText);
  QPalette palette = label_->palette();
  // WindowText is the role a QLabel draws its text with; the format and colour set here survive
  // setText.
  palette.setColor(QPalette::WindowText, orange);
  label_->setPalette(palette);
  layout->addWidget(iconLabel(new SymbolIcon("exclamationmark.triangle.fill", orange), label_, this));
}

void WarningLabel::setText(const std::string& text) { label_->setText(QString::fromStdString(text)); }

}  // namespace pelora
