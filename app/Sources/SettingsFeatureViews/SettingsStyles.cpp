#include "SettingsFeatureViews/SettingsStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QWheelEvent>
#include <QVBoxLayout>

#include "CatalogReadingStyles/CatalogPickerStyling.h"
#include "PeloraStyles/ColorSchemes.h"
#include "PeloraStyles/Drawing.h"
#include "PeloraStyles/Palette.h"
#include "PeloraStyles/StyleEnvironment.h"
#include "TokenTemplateField/TokenTemplateFieldStyle.h"

namespace pelora {

namespace {

class FocusedWheelSlider final : public QSlider {
 public:
  FocusedWheelSlider(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {
    setFocusPolicy(Qt::StrongFocus);
  }

 protected:
  void wheelEvent(QWheelEvent* event) override {
    // Ignored, the event goes on to the scrolling pane around it.
    if (!hasFocus()) {
      event->ignore();
      return;
    }
    QSlider::wheelEvent(event);
  }
};

}  // namespace

QSlider* settingsSlider(Qt::Orientation orientation, QWidget* parent) {
  return new FocusedWheelSlider(orientation, parent);
}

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

QIcon settingsSymbolIcon(std::string_view name, int size) {
  return catalogPickerSymbolIcon(name, Color::gray90(), size);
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

namespace {

// The group behind a section's rows: rounded, a shade lighter than the background.
class FormSectionGroup final : public QWidget {
 public:
  explicit FormSectionGroup(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(QRectF(rect()), 8), QColor::fromRgbF(1, 1, 1, 0.05f));
  }
};

}  // namespace

SettingsFormSection::SettingsFormSection(const QString& header, QWidget* parent)
    : QWidget(parent), group_(new FormSectionGroup(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  if (!header.isEmpty()) {
    header_ = new QLabel(header, this);
    header_->setTextFormat(Qt::PlainText);
    QFont bold = header_->font();
    bold.setBold(true);
    header_->setFont(bold);
    layout->addWidget(header_);
  }
  rows_ = new QVBoxLayout(group_);
  rows_->setContentsMargins(12, 10, 12, 10);
  rows_->setSpacing(12);
  layout->addWidget(group_);
}

void SettingsFormSection::addRow(QWidget* row) {
  row->setParent(group_);
  rows_->addWidget(row);
}

void SettingsFormSection::setFooter(QWidget* footer) {
  footer->setParent(this);
  static_cast<QVBoxLayout*>(layout())->addWidget(footer);
}

QWidget* labeledRow(QWidget* label, QWidget* content, bool stretchesContent, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  layout->addWidget(label, stretchesContent ? 0 : 1, Qt::AlignTop);
  if (content) layout->addWidget(content, stretchesContent ? 1 : 0, Qt::AlignTop);
  return row;
}

SymbolIcon::SymbolIcon(std::string_view name, QColor color, QWidget* parent)
    : QWidget(parent), symbol_(symbolNamed(name)), color_(std::move(color)) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SymbolIcon::sizeHint() const { return symbolSize(font()).toSize(); }

void SymbolIcon::paintEvent(QPaintEvent*) {
  if (!symbol_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintSymbol(painter, *symbol_, QRectF(rect()), color_);
}

const TokenTemplateFieldStyle& settingsTokenTemplateFieldStyle() {
  static const TokenTemplateFieldStyle style = [] {
    TokenTemplateFieldStyle s;
    s.fontSize = TokenTemplateFieldStyle::defaultFontSize();
    s.tokenColor = Color::accentGreen();
    s.autocompleteKeyColor = Color::accentGreen();
    s.delimiterColor = Color::accentGreenDark();
    s.errorColor = Color::warningOrange();
    s.errorBackgroundColor = Color::warningOrange().withOpacity(0.4);
    return s;
  }();
  return style;
}

}  // namespace pelora
