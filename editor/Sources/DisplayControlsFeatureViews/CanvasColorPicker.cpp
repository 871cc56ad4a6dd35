/*
 * Draws the canvas colour control and wires it to the feature's store. ModuleHalf is the clickable
 * label, which lays out its content with a chevron and rebuilds its menu on each request. The
 * picker supplies a swatch as that content and fills the menu from its current options. A choice
 * does not change the picker itself: it goes out through the callback as a store action, and the
 * new colour comes back through the store observation into setValues, which repaints the swatch.
 * The two modifiers at the end observe the same store to style another widget.
 */
#include "DisplayControlsFeatureViews/CanvasColorPicker.h"

#include <QActionGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>

#include "PeloraStyles/ColorSchemes.h"
#include "PeloraStyles/Palette.h"
#include "PeloraStyles/StyleEnvironment.h"

namespace pelora {

namespace {

constexpr int kLabelSpacing = 6;
constexpr int kPaddingX = 8;
constexpr int kPaddingY = 4;
constexpr qreal kCornerRadius = 6;
constexpr qreal kChevronPoints = 9;
constexpr qreal kSwatchDiameter = 13;
constexpr qreal kNamePoints = 11;
// Less kPaddingY above and below, this leaves 16 for the label, so the 13 of the swatch fits.
// Changing the padding or the swatch means checking this sum again.
constexpr int kPickerHeight = 24;

// The size is passed along with the pointer, so the text needs no terminating zero.
QString name(CanvasColor color) {
  const auto text = title(color);
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QSizeF chevronSize() { return symbolSize(systemFont(kChevronPoints, QFont::Medium)); }

// The chevron after the label's content, in the label's colour.
class Chevron : public QWidget {
 public:
  explicit Chevron(ModuleHalf* owner) : QWidget(owner), owner_(owner) {
    // Mouse events go to the ModuleHalf beneath, so the whole label acts as one button.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(chevronSize().toSize());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paintSymbol(painter, Symbol::chevronDown, QRectF(rect()), owner_->labelColour(), QFont::Medium);
  }

 private:
  // Also the Qt parent, which deletes this widget, so the pointer is good whenever a paint
  // arrives.
  ModuleHalf* owner_;
};

// The swatch and the name of the selected colour.
class Swatch : public QWidget {
 public:
  Swatch(const CanvasColorPicker* picker, QWidget* parent) : QWidget(parent), picker_(picker) {
    setObjectName("swatch");
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  QSize sizeHint() const override {
    // Measured with the font that paintEvent draws with; the two must stay the same or the name is
    // cut off or leaves a gap.
    const qreal text = QFontMetricsF(systemFont(kNamePoints)).horizontalAdvance(name(picker_->selection()));
    // Rounded up so that a fraction of a pixel does not clip the name: a text 40.3 wide gives 13 +
    // 6 + 40.3 = 59.3, hence 60.
    return {int(std::ceil(kSwatchDiameter + kLabelSpacing + text)), int(kSwatchDiameter)};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Holds because the ModuleHalf constructor makes itself the parent of its content. A Swatch
    // put straight into any other widget would make this cast invalid.
    auto* module = static_cast<const ModuleHalf*>(parentWidget());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setOpacity(CanvasColorPicker::swatchOpacity(picker_->selection()));
    painter.setBrush(color(picker_->selection()));
    painter.drawEllipse(QRectF(0, (height() - kSwatchDiameter) / 2, kSwatchDiameter, kSwatchDiameter));
    // The reduced opacity is for the circle alone; the name is drawn at full strength.
    painter.setOpacity(1);
    painter.setFont(systemFont(kNamePoints));
    painter.setPen(module->labelColour());
    painter.drawText(QRectF(kSwatchDiameter + kLabelSpacing, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft,
                     name(picker_->selection()));
  }

 private:
  // An ancestor of this widget by way of the module; the colour is read from it at each paint, so
  // no copy can go stale.
  const CanvasColorPicker* picker_;
};

}  // namespace

// --- ModuleHalf

ModuleHalf::ModuleHalf(bool leading, bool isActive, std::function<void()> primaryAction,
                       std::function<void(QMenu&)> options, QWidget* content, QWidget* parent)
    : HoverButton(parent),
      leading_(leading),
      isActive_(isActive),
      primaryAction_(std::move(primaryAction)),
      options_(std::move(options)),
      content_(content) {
  setObjectName("ModuleHalf");
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kPaddingX, kPaddingY, kPaddingX, kPaddingY);
  row->setSpacing(kLabelSpacing);
  // Takes ownership: the content may arrive without a parent, as the picker's swatch does, and is
  // deleted with this button.
  content_->setParent(this);
  row->addWidget(content_, 0, Qt::AlignVCenter);
  row->addWidget(new Chevron(this), 0, Qt::AlignVCenter);
  // A click anywhere on the label opens the menu.
  setAction([this] { menu()->popup(mapToGlobal(QPoint(0, height()))); });
}

// Chevron and Swatch ask for this while painting, so hover wins over the active state at the next
// repaint, which event() requests.
QColor ModuleHalf::labelColour() const {
  if (isHover()) return Color::gray100();
  return isActive_ ? Color::gray90() : Color::gray55();
}

// The one QMenu is kept and refilled, so actions obtained from an earlier call are gone after the
// next.
QMenu* ModuleHalf::menu() {
  if (!menu_) menu_ = new QMenu(this);
  menu_->clear();
  // Clearing the menu deletes its own actions but not the groups, which are children of the menu
  // and would pile up with each opening.
  for (QActionGroup* group : menu_->findChildren<QActionGroup*>()) group->deleteLater();
  if (options_) options_(*menu_);
  return menu_;
}

// The larger of the two hints in each dimension, so the content, chevron and margins fit whatever
// the base button asks for.
QSize ModuleHalf::sizeHint() const { return HoverButton::sizeHint().expandedTo(layout()->sizeHint()); }

bool ModuleHalf::event(QEvent* event) {
  // The base class handles the event first and its result is passed on unchanged; the repaint is
  // only added to it.
  const bool result = HoverButton::event(event);
  // The label's colour lives in the children's painting: repaint them too.
  if (event->type() == QEvent::Enter || event->type() == QEvent::Leave || event->type() == QEvent::HoverEnter ||
      event->type() == QEvent::HoverLeave)
    for (QWidget* child : findChildren<QWidget*>()) child->update();
  return result;
}

void ModuleHalf::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF plate = QRectF(rect());
  QPainterPath shape;
  shape.addRoundedRect(plate, kCornerRadius, kCornerRadius);
  painter.fillPath(shape, QColor(Color::gray08()));
  painter.setPen(QPen(QColor(Color::gray32()), 1));
  painter.setBrush(Qt::NoBrush);
  // A pen 1 wide is centred on its path, so the path moves in by half a pixel to keep the whole
  // stroke inside the widget. The radius shrinks by the same 0.5, to 5.5, so that the outline
  // follows the plate's corner.
  painter.drawRoundedRect(plate.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius - 0.5, kCornerRadius - 0.5);
}

// --- CanvasColorPicker

qreal CanvasColorPicker::swatchOpacity(CanvasColor color) { return color == CanvasColor::white ? 0.8 : 1.0; }

CanvasColorPicker::CanvasColorPicker(std::function<void(CanvasColor)> setSelection, QWidget* parent, double radius,
                                     double inset)
    : QWidget(parent), setSelection_(std::move(setSelection)), radius_(radius), inset_(inset) {
  setObjectName("CanvasColorPicker");
  setToolTip(QStringLiteral("Surround Color"));
  setFixedHeight(kPickerHeight);
  // Made before the module, which takes it as its content and becomes its parent.
  swatch_ = new Swatch(this, nullptr);
  module_ = new ModuleHalf(
      true, true, [] {},
      [this](QMenu& menu) {
        // An inline picker whose title is hidden: the colours alone.
        auto* group = new QActionGroup(&menu);
        group->setExclusive(true);
        // Read when the menu is filled, not when the picker is constructed, so each opening lists
        // the options last given to setValues.
        for (CanvasColor option : options_) {
          QAction* action = menu.addAction(name(option));
          action->setCheckable(true);
          action->setChecked(option == selection_);
          group->addAction(action);
          // The signal also fires for the option already checked, so the callback can receive the
          // current colour. The connection ends with its action when the menu is next cleared, so
          // connections do not build up.
          QObject::connect(action, &QAction::triggered, &menu, [this, option] {
            if (setSelection_) setSelection_(option);
          });
        }
      },
      swatch_, this);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(module_);
}

void CanvasColorPicker::setValues(CanvasColor selection, std::vector<CanvasColor> options) {
  selection_ = selection;
  options_ = std::move(options);
  // The hint depends on the name's width, so the layout has to ask again. The separate update()
  // covers a new colour whose name happens to need the same size. Both come after the fields are
  // set, because the swatch reads them from the picker.
  swatch_->updateGeometry();
  swatch_->update();
}

// --- CanvasColorPickerView

CanvasColorPickerView::CanvasColorPickerView(CanvasColorPickerStoreView store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
  setObjectName("CanvasColorPickerView");
  // Copied from the member because the parameter has been moved from. The callback owns this copy
  // and needs no pointer to the view.
  const CanvasColorPickerStoreView send = store_;
  picker_ = new CanvasColorPicker(
      [send](CanvasColor color) { send.send(CanvasColorPickerFeature::currentColorChanged{color}); }, this, 3, 4);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(picker_);
  // Colour and options are selected as one pair, so setValues gets both from the same state. The
  // picker already exists here, since the callback uses it.
  observation_ = store_.observe(
      [](const CanvasColorPickerFeature::State& s) { return std::pair(s.currentColor.get(), s.options); },
      [this](const std::pair<CanvasColor, std::vector<CanvasColor>>& values) {
        picker_->setValues(values.first, values.second);
      });
}

// --- Modifiers

CanvasColorViewModifier::CanvasColorViewModifier(CanvasColorPickerStoreView store, QWidget* content)
    : QObject(content) {
  // This object is a child of the content, and the guarded pointer turns null when the widget is
  // destroyed, so a late callback finds nothing to paint.
  QPointer<QWidget> target(content);
  observation_ = store.observe([](const CanvasColorPickerFeature::State& s) { return s.currentColor.get(); },
                               [target](CanvasColor current) {
                                 if (!target) return;
                                 // The colour is captured by value; the closure ignores the style
                                 // environment it is handed, and each observed change installs a
                                 // new closure.
                                 environment::setBackground(target, [current](const StyleEnvironment&) {
                                   return color(current);
                                 });
                               });
}

CanvasColorSchemeViewModifier::CanvasColorSchemeViewModifier(CanvasColorPickerStoreView store, QWidget* content)
    : QObject(content) {
  QPointer<QWidget> target(content);
  // Only the colour is selected, since the options have no bearing on the scheme.
  observation_ = store.observe([](const CanvasColorPickerFeature::State& s) { return s.currentColor.get(); },
                               [target](CanvasColor current) {
                                 if (target) applyCanvasColor(target, current);
                               });
}

}  // namespace pelora
