#include "EditorControls/LabelControl.h"

#include <QApplication>
#include <QChildEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "PeloraStyles/ColorSchemes.h"
#include "PeloraStyles/Drawing.h"
#include "PeloraStyles/StyleEnvironment.h"

namespace pelora {

const InteractionID& auditioningInteraction() {
  static const InteractionID id = InteractionID::gesture("auditioning");
  return id;
}

OptionKeyObserver::OptionKeyObserver() {
  if (auto* app = QCoreApplication::instance()) {
    setParent(app);
    app->installEventFilter(this);
  }
}

OptionKeyObserver& OptionKeyObserver::shared() {
  // A child of the current application, so it goes with it; the next
  // application gets one of its own.
  static QPointer<OptionKeyObserver> observer;
  if (!observer || observer->parent() != QCoreApplication::instance()) observer = new OptionKeyObserver();
  return *observer;
}

bool OptionKeyObserver::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      const auto* key = static_cast<QKeyEvent*>(event);
      // Events of the Alt key itself say what it does; others carry the
      // modifiers held with them. Each event reaches the filter once per
      // receiver on its way up, always with the same state.
      if (key->key() == Qt::Key_Alt)
        observed(event->type() == QEvent::KeyPress);
      else
        observed(key->modifiers().testFlag(Qt::AltModifier));
      break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      observed(static_cast<QMouseEvent*>(event)->modifiers().testFlag(Qt::AltModifier));
      break;
    case QEvent::ApplicationStateChange:
      // Alt-Tab leaves with Alt down: the window manager takes the Tab, and
      // the release reaches another application. Nothing here can be pressed
      // until the application is active again, and a press that activates
      // it carries its own modifiers.
      if (static_cast<QApplicationStateChangeEvent*>(event)->applicationState() != Qt::ApplicationActive)
        observed(false);
      break;
    default: break;
  }
  return QObject::eventFilter(watched, event);
}

bool isAuditioningInstalled(const QWidget* widget) {
  return styleEnvironment(widget).value<IsAuditioningInstalledKey>();
}
bool isAuditioningOptionKeyPressed(const QWidget* widget) {
  return styleEnvironment(widget).value<IsAuditioningOptionKeyPressedKey>();
}

namespace {

// The "circle.fill" symbol at the system font of size 5, in the primary
// foreground level.
class AuditioningDot final : public QWidget {
 public:
  explicit AuditioningDot(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  QSize sizeHint() const override { return symbolSize(systemFont(5)).toSize(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paintSymbol(painter, Symbol::circleFill, QRectF(rect()), styleEnvironment(this).foreground(HierarchicalLevel::primary));
  }
};

}  // namespace

namespace detail {
QWidget* makeHeaderRow(QWidget* title, QWidget** dot) {
  auto* row = new QWidget();
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(5);
  layout->addWidget(title, 0, Qt::AlignVCenter);
  *dot = new AuditioningDot(row);
  layout->addWidget(*dot, 0, Qt::AlignVCenter);
  layout->addStretch(1);
  (*dot)->hide();
  return row;
}
}  // namespace detail

AuditioningControl::AuditioningControl(Kind kind, QWidget* widget, QWidget* label, QWidget* dot)
    : QObject(widget), kind_(kind), widget_(widget), label_(label), dot_(dot) {
  OptionKeyObserver::shared();
  environment::set<IsAuditioningInstalledKey>(widget_, true);
  watch(widget_);
}

void AuditioningControl::start() {
  // A label already on screen listens from now on.
  if (widget_->isVisible()) setObserving(true);
  refresh();
}

AuditioningControl::~AuditioningControl() = default;

void AuditioningControl::watch(QObject* object) {
  object->installEventFilter(this);
  for (QObject* child : object->children())
    if (child->isWidgetType()) watch(child);
}

bool AuditioningControl::isPressUnmasked() const {
  return isOptionKeyPressed_ && isEnabled() && (isModified() || isActive_);
}

qreal AuditioningControl::labelOpacity() const { return effect_ ? effect_->opacity() : 1.0; }

void AuditioningControl::setObserving(bool isObserving) {
  if (!isObserving) {
    optionKey_ = ObservationToken();
    return;
  }
  if (optionKey_.isActive()) return;
  OptionKeyObserver& observer = OptionKeyObserver::shared();
  optionKey_ = observer.observe([this] { optionKeyChanged(OptionKeyObserver::shared().isPressed()); });
  optionKeyChanged(observer.isPressed());
}

void AuditioningControl::optionKeyChanged(bool isPressed) {
  if (isPressed != isOptionKeyPressed_) {
    isOptionKeyPressed_ = isPressed;
    environment::set<IsAuditioningOptionKeyPressedKey>(widget_, isPressed);
  }
  // Letting Alt go first cuts the press off.
  if (!isPressed) endPress();
  refresh();
}

void AuditioningControl::beginPress() {
  if (isActive_) return;
  beginInteraction(interactionTracker(), auditioningInteraction());
  writeDefault();
  isActive_ = true;
  refresh();
}

void AuditioningControl::endPress() {
  if (!isActive_) return;
  restoreValue();
  isActive_ = false;
  endInteraction(interactionTracker(), auditioningInteraction());
}

void AuditioningControl::refresh() {
  const bool highlighted = isOptionKeyPressed_ && isEnabled();
  const bool modified = isModified();
  // The label is tinted while it is highlighted and modified; a title keeps
  // its colour and shows the dot.
  const bool tinted = kind_ == Kind::label && highlighted && modified;
  if (tinted != isTinted_) {
    isTinted_ = tinted;
    if (tinted)
      environment::setForegroundStyles(label_, ShapeStyle(PeloraEditorColorSchemeTint));
    else
      environment::setForegroundStyles(label_, HierarchicalLevel::primary);
  }
  if (dot_) dot_->setVisible(highlighted && modified);
  qreal opacity = 1;
  if (highlighted) opacity = modified ? (isActive_ ? dimmedOpacity : 1.0) : dimmedOpacity;
  if (opacity == 1.0) {
    if (effect_) {
      // No effect at all at full opacity: an effect renders offscreen.
      label_->setGraphicsEffect(nullptr);
      effect_ = nullptr;
    }
  } else {
    if (!effect_) {
      effect_ = new QGraphicsOpacityEffect(label_);
      label_->setGraphicsEffect(effect_);
    }
    effect_->setOpacity(opacity);
  }
}

bool AuditioningControl::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ChildAdded:
      if (auto* child = static_cast<QChildEvent*>(event)->child(); child->isWidgetType()) watch(child);
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && isPressUnmasked()) {
        // The press is the label's: nothing inside it sees the mouse.
        beginPress();
        return true;
      }
      break;
    case QEvent::MouseMove:
      if (isActive_) return true;
      break;
    case QEvent::MouseButtonRelease:
      if (isActive_) {
        if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton) {
          endPress();
          refresh();
        }
        return true;
      }
      break;
    case QEvent::Show:
      if (watched == widget_) setObserving(true);
      break;
    case QEvent::Hide:
      if (watched == widget_) {
        setObserving(false);
        endPress();
        refresh();
      }
      break;
    case QEvent::WindowDeactivate:
    case QEvent::UngrabMouse:
      if (watched == widget_) {
        endPress();
        refresh();
      }
      break;
    case QEvent::EnabledChange:
      if (watched == widget_) {
        if (!isEnabled()) endPress();
        refresh();
      }
      break;
    default: break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace pelora
