/*
 * Builds the two-row preset selector and keeps it in step with the store. User input goes out as
 * actions: clicks on the buttons and on the menu's entries are sent to the store and change no
 * widget directly. State comes back through the observers set up in the constructor, which rewrite
 * the menu button's label and the export button's title and enabled flag. The preset menu is the
 * exception: it is not observed but filled from the current state when it opens. The small widget
 * classes above the view paint themselves from the style environment or the palette.
 */
#include "ExportFeatureViews/ExportSelectorView.h"

#include <cmath>
#include <string>

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "FeatureStoreQt/ViewTask.h"
#include "PeloraStyles/Drawing.h"
#include "PeloraStyles/PrimaryButtons.h"
#include "PeloraStyles/StyleEnvironment.h"

namespace pelora {

namespace {

using F = ExportSelectorFeature;

// Side of the square icon buttons. iconCell() adds 2 for the trailing padding, so a cell is 24
// wide in both rows.
constexpr int kIconCell = 22;

// The preset menu's label: the current preset's name, or the prompt, in
// 12 px, then a semibold chevron, in a rounded box stroked with one device
// pixel of the secondary level.
class PresetMenuButton : public QToolButton {
 public:
  // NoFocus leaves the keyboard focus where it was when the button is clicked, and InstantPopup
  // opens the menu on the press. The font is set on the widget because sizeHint() and paintEvent()
  // both measure with font().
  explicit PresetMenuButton(QWidget* parent) : QToolButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setPopupMode(QToolButton::InstantPopup);
    setToolTip(QStringLiteral("Change Export Preset"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(systemFont(12));
  }
  // Has to agree with the insets in paintEvent(): 20 is the 10 at each side, 8 + 12 leaves room
  // for the gap and the chevron, and 16 is the 8 above and below. A label 100 wide asks for 140.
  QSize sizeHint() const override {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 20 + 8 + 12, metrics.height() + 16};
  }
  // Lets a narrow inspector shrink the button below its label's width; paintEvent() then elides
  // the text.
  QSize minimumSizeHint() const override { return {60, sizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const StyleEnvironment environment = styleEnvironment(this);
    const QRectF box = QRectF(rect());
    strokeInside(painter, box, 6, hairline(painter), environment.foreground(HierarchicalLevel::secondary));
    // The same 10 and 8 insets that sizeHint() adds. The chevron is placed against the right edge
    // of this box and centred on its height.
    const QRectF content = box.adjusted(10, 8, -10, -8);
    const QSizeF chevron = symbolSize(systemFont(12, QFont::DemiBold));
    QRectF chevronBox(QPointF(content.right() - chevron.width(), content.center().y() - chevron.height() / 2),
                      chevron);
    paintSymbol(painter, Symbol::chevronDown, chevronBox, environment.foreground(HierarchicalLevel::secondary),
                QFont::DemiBold);
    painter.setFont(font());
    painter.setPen(environment.foreground(isEnabled() ? HierarchicalLevel::primary : HierarchicalLevel::secondary));
    // The text ends 6 before the chevron, so a long preset name is cut with an ellipsis instead of
    // running under it.
    const QRectF textBox = content.adjusted(0, 0, -chevron.width() - 6, 0);
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(textBox.width())));
  }
};

// A menu entry of two lines: the preset's name, and its format's summary
// under it in the secondary level. Clicking it chooses the preset.
class PresetMenuEntry : public QWidget {
 public:
  PresetMenuEntry(const QString& name, const QString& summary, QWidgetAction* action, QWidget* parent)
      : QWidget(parent), action_(action) {
    setObjectName(QStringLiteral("presetEntry"));
    // Hover makes Qt repaint the widget when the pointer enters or leaves. Without it the
    // highlight in paintEvent(), which depends on underMouse(), would not follow the pointer.
    setAttribute(Qt::WA_Hover);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 4, 14, 4);
    column->setSpacing(1);
    auto* title = new QLabel(name, this);
    title->setObjectName(QStringLiteral("presetName"));
    auto* detail = new QLabel(summary, this);
    detail->setObjectName(QStringLiteral("presetSummary"));
    QFont small = detail->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    detail->setFont(small);
    QPalette palette = detail->palette();
    QColor secondary = palette.color(QPalette::WindowText);
    // The summary takes the label's own text colour at 0.6, so it stays a weaker shade of whatever
    // the palette uses.
    secondary.setAlphaF(0.6f);
    palette.setColor(QPalette::WindowText, secondary);
    detail->setPalette(palette);
    column->addWidget(title);
    column->addWidget(detail);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!underMouse()) return;
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Highlight));
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // A press that is dragged off the entry before the release chooses nothing, as with an
    // ordinary button.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    action_->trigger();
    // The entry handles the click itself, so it also has to close the menu: it climbs its parents
    // to the nearest QMenu and stops there.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
      if (auto* menu = qobject_cast<QMenu*>(w)) {
        menu->close();
        break;
      }
    }
  }

 private:
  QWidgetAction* action_;
};

// A plain icon button: the symbol in the primary level at 0.9.
class IconButton : public QToolButton {
 public:
  enum class Icon { gear, revealInFileManager };
  IconButton(Icon icon, qreal size, QWidget* parent) : QToolButton(parent), icon_(icon), size_(size) {
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(true);
    setFixedSize(kIconCell, kIconCell);
    setCursor(Qt::ArrowCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color = styleEnvironment(this).foreground(HierarchicalLevel::primary);
    // Scales the alpha the level already has rather than replacing it; a disabled button drops
    // from 0.9 to 0.35.
    color.setAlphaF(color.alphaF() * (isEnabled() ? 0.9f : 0.35f));
    QRectF box(0, 0, size_, size_);
    box.moveCenter(QRectF(rect()).center());
    if (icon_ == Icon::revealInFileManager) {
      paintSymbol(painter, Symbol::magnifyingglassCircleFill, box, color);
      return;
    }
    paintGear(painter, box, color);
  }

 private:
  // A filled gear of eight teeth with a round hole.
  static void paintGear(QPainter& painter, const QRectF& box, const QColor& color) {
    const QPointF c = box.center();
    const qreal outer = box.width() / 2, inner = outer * 0.74, hole = outer * 0.3;
    QPainterPath gear;
    const int teeth = 8;
    // Sixteen steps alternate between tooth (even, outer radius) and gap (odd, inner radius), each
    // spanning 22.5 degrees. Step 0 runs from -11.25 to 11.25 degrees. A step ends at the angle
    // where the next begins, so the line joining them is the radial flank of a tooth. For a box 14
    // wide the radii are 7 and 5.18, and the hole's is 2.1.
    for (int i = 0; i < teeth * 2; ++i) {
      const qreal r = (i % 2 == 0) ? outer : inner;
      const qreal a0 = (i - 0.5) * M_PI / teeth, a1 = (i + 0.5) * M_PI / teeth;
      const QPointF p0(c.x() + r * std::cos(a0), c.y() + r * std::sin(a0));
      const QPointF p1(c.x() + r * std::cos(a1), c.y() + r * std::sin(a1));
      if (i == 0) gear.moveTo(p0); else gear.lineTo(p0);
      gear.lineTo(p1);
    }
    gear.closeSubpath();
    QPainterPath holePath;
    holePath.addEllipse(c, hole, hole);
    // The hole is cut out of the path, not painted over, so whatever lies behind the button shows
    // through it.
    painter.fillPath(gear.subtracted(holePath), color);
  }
  Icon icon_;
  qreal size_;
};

// A centred cell of the icon-cell width, its trailing edge padded by 2.
QWidget* iconCell(QWidget* button, QWidget* parent) {
  auto* cell = new QWidget(parent);
  auto* layout = new QHBoxLayout(cell);
  layout->setContentsMargins(0, 0, 2, 0);
  layout->addWidget(button, 0, Qt::AlignCenter);
  cell->setFixedWidth(kIconCell + 2);
  return cell;
}

// A count of 0 or 1 gives the plain "Export"; 3 gives "Export 3".
QString exportTitle(std::int64_t count) {
  return count <= 1 ? QStringLiteral("Export") : QStringLiteral("Export %1").arg(count);
}

}  // namespace

// Order matters here: the widgets are made first, then bound to the store, and the task is
// attached at the end, when there are observers to show what it changes.
ExportSelectorView::ExportSelectorView(Store store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
  setObjectName("ExportSelectorView");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);

  auto* first = new QHBoxLayout;
  first->setSpacing(10);
  menuButton_ = new PresetMenuButton(this);
  menuButton_->setObjectName("exportPresetMenu");
  menu_ = new QMenu(menuButton_);
  menu_->setObjectName("exportPresetMenuItems");
  menuButton_->setMenu(menu_);
  // The entries are made on opening, so the menu is empty until it first opens or fillMenu() is
  // called.
  connect(menu_, &QMenu::aboutToShow, this, [this] { fillMenu(); });
  settingsButton_ = new IconButton(IconButton::Icon::gear, 14, this);
  settingsButton_->setObjectName("exportSettingsButton");
  settingsButton_->setToolTip(QStringLiteral("Open Export Settings"));
  // The stretch of 1 gives the menu button all the width the fixed icon cell leaves; the second
  // row does the same with the export button.
  first->addWidget(menuButton_, 1);
  first->addWidget(iconCell(settingsButton_, this));

  auto* second = new QHBoxLayout;
  second->setSpacing(10);
  exportButton_ = new PrimaryActionButton(QStringLiteral("Export"), QKeySequence(Qt::CTRL | Qt::Key_E),
                                          [store = store_] { store.send(F::exportButtonTapped{}); }, this);
  exportButton_->setObjectName("exportButton");
  exportButton_->setFocusPolicy(Qt::NoFocus);
  exportButton_->setToolTip(QStringLiteral("Export Selected Photo(s)"));
  revealInFileManagerButton_ = new IconButton(IconButton::Icon::revealInFileManager, 15, this);
  revealInFileManagerButton_->setObjectName("revealInFileManagerButton");
  revealInFileManagerButton_->setToolTip(QStringLiteral("Show in File Manager"));
  second->addWidget(exportButton_, 1);
  second->addWidget(iconCell(revealInFileManagerButton_, this));

  column->addLayout(first);
  column->addLayout(second);

  bindings_.clicked(settingsButton_, store_, F::Action(F::exportSettingsButtonTapped{}));
  bindings_.clicked(revealInFileManagerButton_, store_, F::Action(F::revealInFileManagerButtonTapped{}));
  bindings_.observe(
      store_, menuButton_,
      [](const F::State& s) {
        const auto preset = s.currentPreset();
        return preset ? preset->name : std::string("Choose an export preset");
      },
      [](QToolButton* button, const std::string& label) {
        button->setText(QString::fromStdString(label));
        // The size hint is measured from the text, so a new label needs a new layout pass as well
        // as a repaint.
        button->updateGeometry();
        button->update();
      });
  // Title and enabled flag are observed as one pair and applied together. The flag comes from
  // canExportSelected(), not from the count, so the title alone does not tell whether exporting is
  // possible.
  bindings_.observe(
      store_, exportButton_, [](const F::State& s) { return std::pair(s.exportCount(), s.canExportSelected()); },
      [](PrimaryActionButton* button, const std::pair<std::int64_t, bool>& value) {
        button->setText(exportTitle(value.first));
        button->setEnabled(value.second);
        button->update();
      });
  // Needs only a current preset id, while the label above asks for the preset itself.
  bindings_.enabled(revealInFileManagerButton_, store_,
                    [](const F::State& s) { return s.currentExportPresetId().has_value(); });
  attachTask(this, store_, F::Action(F::task{}));
}

void ExportSelectorView::fillMenu() {
  // Deletes the actions of the last filling, which the menu owns, and with each its entry widget
  // and its connection, so repeated openings do not pile up handlers.
  menu_->clear();
  const auto configurations = store_.state().configurations.get();
  for (const auto& configuration : configurations) {
    const auto& preset = configuration.exportPreset;
    auto* action = new QWidgetAction(menu_);
    // The widget draws the entry, but the action carries the name and id as well, so code going
    // through presetMenu() can tell the entries apart.
    action->setText(QString::fromStdString(preset.name));
    action->setData(QString::fromStdString(preset.id.uuidString()));
    // The entry has no parent here because the action takes ownership of its default widget.
    action->setDefaultWidget(new PresetMenuEntry(QString::fromStdString(preset.name),
                                                 QString::fromStdString(formatSummary(preset)), action, nullptr));
    // Copied for the handler, which runs long after this loop's configuration has gone.
    const UUID id = preset.id.rawValue;
    connect(action, &QAction::triggered, this, [store = store_, id] { store.send(F::exportPresetSelected{id}); });
    menu_->addAction(action);
  }
  // Without presets the menu still holds this separator and "New Preset…", so a first preset can
  // be made from it.
  menu_->addSeparator();
  QAction* create = menu_->addAction(QStringLiteral("New Preset\u2026"));
  connect(create, &QAction::triggered, this, [store = store_] { store.send(F::newPresetButtonTapped{}); });
}

}  // namespace pelora
