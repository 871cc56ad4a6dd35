#include "EditorPanelsFeature/BalanceSlider.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QVBoxLayout>

#include "EditorControls/RangedSliderControl.h"
#include "EditorPanelsFeature/Localization.h"

namespace pelora {

namespace {

template <class Setting>
RangeMappedConfiguration mappingOf() {
  return {false, [](double x) { return Setting::realToView(x); }, [](double v) { return Setting::viewToReal(v); }};
}

}  // namespace

BalanceSlider::Parameters BalanceSlider::Parameters::make(BalanceID id, const BalanceContext& context) {
  Parameters out;
  out.defaultValue = BalanceValues::defaultValue(context).value(id);
  out.range = BalanceValues::range(id, context.type());
  out.valueFormat = SliderLabelInputFormat::floatFormat(2);
  switch (id) {
    case BalanceID::contrast:
      out.rangeMappedConfiguration = mappingOf<BalanceContrast>();
      break;
    case BalanceID::shadows:
      out.rangeMappedConfiguration = mappingOf<BalanceShadows>();
      break;
    case BalanceID::highlights:
      out.rangeMappedConfiguration = mappingOf<BalanceHighlights>();
      break;
    case BalanceID::temperature:
      // The display scale is linear over the stored range: a mapped row
      // would stretch it over −1…1 and store positions past ±0.6.
      if (context.isKelvin()) {
        out.rangeMappedConfiguration = RangeMappedConfiguration{
            false, [context](double x) { return BalanceTemperature::realToView(x, context); },
            [context](double v) { return BalanceTemperature::viewToReal(v, context); }};
        out.valueFormat = SliderLabelInputFormat::kelvin();
      }
      break;
    case BalanceID::tint:
      if (context.isKelvin()) out.valueFormat = SliderLabelInputFormat::kelvin();
      break;
    case BalanceID::exposure:
    case BalanceID::saturation:
      break;
  }
  return out;
}

BalanceSlider::Modifier::Modifier(QWidget* content, ControlBinding<double> value, double defaultValue)
    : QObject(content), value_(std::move(value)), defaultValue_(defaultValue) {
  content->installEventFilter(this);
}

QMenu* BalanceSlider::Modifier::makeContextMenu(QWidget* parent) const {
  auto* menu = new QMenu(parent);
  QAction* reset = menu->addAction(QString::fromStdString(localizedText("Reset")));
  QObject::connect(reset, &QAction::triggered, menu, [value = value_, defaultValue = defaultValue_] {
    value.set(defaultValue);
  });
  return menu;
}

bool BalanceSlider::Modifier::eventFilter(QObject* watched, QEvent* event) {
  // A right click on any part of the content that does not take it itself
  // (a number being typed keeps its own menu) reaches the content.
  if (event->type() != QEvent::ContextMenu) return false;
  QMenu* menu = makeContextMenu(static_cast<QWidget*>(watched));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
  event->accept();
  return true;
}

BalanceSlider::BalanceSlider(ControlBinding<double> value, BalanceID id, SharedReader<BalanceContext> balanceContext,
                             QWidget* parent)
    : QWidget(parent),
      value_(std::move(value)),
      id_(id),
      balanceContext_(std::move(balanceContext)),
      context_(balanceContext_.get()) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  build();
  observation_ = balanceContext_.observe([this](const BalanceContext& context) { contextChanged(context); });
}

BalanceSlider::~BalanceSlider() = default;

void BalanceSlider::contextChanged(const BalanceContext& context) {
  if (context == context_) return;
  context_ = context;
  // Only temperature and tint depend on the context (exposure and
  // saturation look their defaults up per context kind, but all kinds
  // agree); a row is rebuilt only when what it shows changes.
  const Parameters next = Parameters::make(id_, context_);
  if (next.defaultValue == parameters_.defaultValue && next.range == parameters_.range &&
      next.rangeMappedConfiguration.has_value() == parameters_.rangeMappedConfiguration.has_value() &&
      next.valueFormat == parameters_.valueFormat)
    return;
  build();
}

void BalanceSlider::build() {
  parameters_ = Parameters::make(id_, context_);
  const auto label = SliderControlLabel::string(QString::fromUtf8(BalanceLabel{id_}.text()));
  SliderControlRow* row;
  if (parameters_.rangeMappedConfiguration)
    row = new RangeMappedSliderControl(label, value_, parameters_.defaultValue, parameters_.range,
                                       *parameters_.rangeMappedConfiguration, parameters_.valueFormat, true);
  else
    row = new RangedSliderControl(label, value_, parameters_.defaultValue, parameters_.range, parameters_.valueFormat,
                                  true);
  if (row_) {
    // The change may arrive while the old row handles an event of its own.
    layout()->removeWidget(row_);
    row_->hide();
    row_->deleteLater();
  }
  row_ = row;
  modifier_ = new Modifier(row_, value_, parameters_.defaultValue);
  layout()->addWidget(row_);
}

}  // namespace pelora
