/*
 * Builds the widgets that settings panes are laid out from and decides when their controls may
 * take the mouse wheel. The row and section builders put the widgets they are given under a new
 * parent, so Qt frees them with it. Wheel handling works by a mark: takeWheelOnlyWhenFocused sets
 * a property on a root widget, and one filter on the application climbs from the control that gets
 * an event to look for it. The section group and the top bar's line are translucent white, so they
 * show only over a dark background.
 */
#include "SettingsFeatureViews/SettingsStyles.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "CatalogReadingStyles/CatalogPickerStyling.h"
#include "PeloraStyles/ColorSchemes.h"
#include "PeloraStyles/Drawing.h"
#include "PeloraStyles/Palette.h"
#include "PeloraStyles/StyleEnvironment.h"
#include "TokenTemplateField/TokenTemplateFieldStyle.h"

namespace pelora {

// Rounds the text's width up: an advance of 80.3 needs 81 available and is returned as 81. With 60
// available the text is elided to fit and 60 is returned, even if the elided text is narrower. A
// negative width counts as 0.
FittedText fittedText(const QFont& font, const QString& text, qreal available) {
  const QFontMetricsF metrics(font);
  const qreal whole = std::ceil(metrics.horizontalAdvance(text));
  if (whole <= available) return {text, whole};
  const qreal room = std::max<qreal>(available, 0);
  return {metrics.elidedText(text, Qt::ElideMiddle, room), room};
}

namespace {

constexpr const char* kWheelOnlyWhenFocused = "peloraWheelOnlyWhenFocused";

bool changesAValueByWheel(const QWidget* widget) {
  // A scroll bar is a QAbstractSlider too, so it must be ruled out before the casts below;
  // otherwise an unfocused one would refuse the wheel.
  if (qobject_cast<const QScrollBar*>(widget)) return false;
  return qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
         qobject_cast<const QAbstractSlider*>(widget);
}

// The search starts at the widget itself and climbs its parents at the time of the event, so
// controls added after the marking are covered without being registered.
bool liesBelowMarkedRoot(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget())
    if (w->property(kWheelOnlyWhenFocused).toBool()) return true;
  return false;
}

// One filter of the application's events. Qt gives a control of wheel focus
// the focus before any filter sees the wheel, so such a control is made one
// of strong focus as it is first shown (polished); an unfocused control's
// wheel is then refused: an event ignored and kept from the control goes on
// to its parents (a window system's wheel does; one sent by the program
// stops there).
class WheelOnlyWhenFocused final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    const QEvent::Type type = event->type();
    if ((type != QEvent::Wheel && type != QEvent::Polish) || !object->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(object);
    if (!changesAValueByWheel(widget) || !liesBelowMarkedRoot(widget)) return false;
    if (type == QEvent::Polish) {
      // Only wheel focus is replaced: a control that refuses focus, or takes it by tab alone,
      // keeps its policy. The event then passes on, as the control still has to be polished.
      if (widget->focusPolicy() == Qt::WheelFocus) widget->setFocusPolicy(Qt::StrongFocus);
      return false;
    }
    if (widget->hasFocus()) return false;
    event->ignore();
    return true;
  }
};

}  // namespace

QSlider* settingsSlider(Qt::Orientation orientation, QWidget* parent) {
  auto* slider = new QSlider(orientation, parent);
  slider->setFocusPolicy(Qt::StrongFocus);
  return slider;
}

void takeWheelOnlyWhenFocused(QWidget* root) {
  static QPointer<WheelOnlyWhenFocused> filter;
  // One filter serves all roots. The application owns it, and the guarded pointer turns null when
  // that application is destroyed, so a later one gets a filter of its own.
  if (!filter && qApp) {
    filter = new WheelOnlyWhenFocused(qApp);
    qApp->installEventFilter(filter);
  }
  root->setProperty(kWheelOnlyWhenFocused, true);
  // Controls already shown were polished before the mark.
  for (QWidget* widget : root->findChildren<QWidget*>())
    if (changesAValueByWheel(widget) && widget->focusPolicy() == Qt::WheelFocus) widget->setFocusPolicy(Qt::StrongFocus);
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
  // In a bar 700 wide the line starts at 20 and is 660 long; at a width of 40 or less nothing is
  // left to draw.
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
  // A 14-pixel icon beside a 17-pixel text line gets 17, a 20-pixel icon keeps 20. The font is
  // read once here, so it has to be set on the title before the call.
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
  // The footer goes into the outer layout, below the group, and a second call adds another one
  // instead of replacing the first. The cast relies on the constructor's QVBoxLayout.
  static_cast<QVBoxLayout*>(layout())->addWidget(footer);
}

QWidget* labeledRow(QWidget* label, QWidget* content, bool stretchesContent, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  // Whichever widget has stretch 1 takes the spare width: by default the label, which pushes the
  // content to the trailing edge.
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
  // Without a symbol nothing is painted, but sizeHint depends on the font alone, so the icon keeps
  // its place in a row.
  if (!symbol_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintSymbol(painter, *symbol_, QRectF(rect()), color_);
}

const TokenTemplateFieldStyle& settingsTokenTemplateFieldStyle() {
  // Built once and shared by reference; the font size and colours are read at first use and not
  // again.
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
