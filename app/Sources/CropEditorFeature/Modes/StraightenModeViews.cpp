/*
 * Shows the straighten mode's angle input, its buttons or hint, and the guide over the photo.
 * StraightenInput knows nothing of the store: it reports angles through onDegreesChanged and is
 * told the current one through setDegrees. The tool view connects the two, so a typed angle goes
 * out as an action and returns from the model through an observer. The interactive view does the
 * same for the guide: drags become actions, and changes of the model or the sizes lead to refresh,
 * which configures the overlay anew.
 */
#include "CropEditorFeature/Modes/StraightenModeViews.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "CropEditorFeature/PerspectiveCorrectionOverlayView.h"
#include "FeatureStoreQt/ViewOpacity.h"
#include "PeloraStyles/ChicletButtons.h"
#include "PeloraStyles/ChicletTools.h"

namespace pelora {

namespace {


// The "angle" symbol: two rays from a corner and the arc between them.
class AngleSymbol : public QWidget {
 public:
  explicit AngleSymbol(QWidget* parent) : QWidget(parent) {
    setFixedSize(14, 14);
    setToolTip("Straighten Angle");
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF corner(2, 12);
    painter.drawLine(corner, QPointF(12.5, 12));
    painter.drawLine(corner, QPointF(10.5, 3.5));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. 45 *
    // 16 spans 45°, which meets the slanted ray: it runs 8.5 to the right and 8.5 up.
    painter.drawArc(QRectF(corner.x() - 6, corner.y() - 6, 12, 12), 0, 45 * 16);
  }
};

// Used for the shown text and also to decide whether a typed angle differs from the current one.
QString formattedDegrees(double degrees) { return QLocale().toString(degrees, 'f', 1); }

}  // namespace

// -- StraightenInput -----------------------------------------------------------

StraightenInput::StraightenInput(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(5);
  row->addWidget(new AngleSymbol(this), 0, Qt::AlignVCenter);

  field_ = new QLineEdit(this);
  field_->setAccessibleName("Straighten Angle");
  field_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  field_->setFixedWidth(40);
  field_->setFrame(false);
  field_->setStyleSheet("QLineEdit { background: rgba(128, 128, 128, 20); border-radius: 2px; padding: 0 2px; }");
  // The filter lets this widget see the field's keys and focus changes without a subclass of
  // QLineEdit.
  field_->installEventFilter(this);
  row->addWidget(field_, 0, Qt::AlignVCenter);
  connect(field_, &QLineEdit::returnPressed, this, [this] { submit(); });
  // Runs on Return and when the field loses focus, so this is the one place where typed text is
  // applied.
  connect(field_, &QLineEdit::editingFinished, this, [this] {
    bool ok = false;
    const double value = QLocale().toDouble(field_->text(), &ok);
    // Compares the angles as shown, with one decimal. If the rotation is 3.14159, the field says
    // 3.1; leaving it untouched parses 3.1, finds the same text and sends nothing, so the finer
    // solved angle is not rounded away.
    if (ok && formattedDegrees(value) != formattedDegrees(degrees_) && onDegreesChanged) onDegreesChanged(value);
    // Text that is no number is replaced by the current angle here, as is a different spelling of
    // the same one, such as "3" for "3.0".
    field_->setText(formattedDegrees(degrees_));
  });

  auto* stepper = new QWidget(this);
  auto* arrows = new QVBoxLayout(stepper);
  arrows->setContentsMargins(0, 0, 0, 0);
  arrows->setSpacing(0);
  up_ = new QToolButton(stepper);
  down_ = new QToolButton(stepper);
  for (auto [button, arrow] : {std::pair{up_, Qt::UpArrow}, std::pair{down_, Qt::DownArrow}}) {
    button->setArrowType(arrow);
    // Without a focus policy the arrows do not pull the focus out of the field; step ends the
    // typing itself.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(13, 9);
    button->setAutoRaise(true);
    button->setAccessibleName("Straighten Angle");
    arrows->addWidget(button);
  }
  // One step is the smallest difference the field can show.
  connect(up_, &QToolButton::clicked, this, [this] { step(0.1); });
  connect(down_, &QToolButton::clicked, this, [this] { step(-0.1); });
  row->addWidget(stepper, 0, Qt::AlignVCenter);
  setDegrees(0);
}

void StraightenInput::setDegrees(double degrees) {
  degrees_ = degrees;
  // While the user types, the text is left alone so that an update from the model cannot overwrite
  // it. degrees_ still follows, and the text catches up when editing finishes.
  if (!field_->hasFocus()) field_->setText(formattedDegrees(degrees));
}

void StraightenInput::setFocused(bool focused) {
  if (focused)
    field_->setFocus(Qt::OtherFocusReason);
  else
    field_->clearFocus();
}

void StraightenInput::step(double delta) {
  // Ends the typing before degrees_ is read: losing the focus fires editingFinished, which hands
  // over a typed angle first. degrees_ is not changed here but by setDegrees; from 2.0, the up
  // arrow asks for 2.1.
  setFocused(false);
  if (onDegreesChanged) onDegreesChanged(degrees_ + delta);
}

// Sends nothing itself; giving up the focus is what finishes the edit.
void StraightenInput::submit() { setFocused(false); }

bool StraightenInput::eventFilter(QObject* watched, QEvent* event) {
  // Return and Enter end the typing here: the window's own Return (the
  // mode key) would otherwise take them first and leave the editor with
  // the typed angle unapplied.
  if (watched == field_ && event->type() == QEvent::ShortcutOverride) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // Accepting the override tells Qt to deliver the key to the field as an ordinary key press
      // instead of triggering the shortcut, and that press leads to returnPressed.
      event->accept();
      return true;
    }
  }
  // Focus changes are only reported, with nullopt for leaving. The event goes on to the field,
  // which needs it for its cursor and for editingFinished.
  if (watched == field_ && onFocusChanged) {
    if (event->type() == QEvent::FocusIn) onFocusChanged(GeometryEditorFocus::straighten);
    if (event->type() == QEvent::FocusOut) onFocusChanged(std::nullopt);
  }
  return QWidget::eventFilter(watched, event);
}

// -- StraightenModeToolView --------------------------------------------------------

StraightenModeToolView::StraightenModeToolView(StraightenModeStore store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);

  auto* box = new ChicletToolsBox(ChicletToolsBoxStyle::dark(), 10, 10, this);
  input_ = new StraightenInput(box);
  box->addWidget(input_);
  row->addWidget(box);
  input_->onDegreesChanged = [this](double degrees) { store_.send(StraightenModeFeature::cropRotationDegreesChanged{degrees}); };

  // The buttons and the hint share one place; both always take their space.
  auto* layers = new QWidget(this);
  auto* stack = new QStackedLayout(layers);
  // StackAll keeps both pages visible at once, so the choice between them is made by opacity
  // further down.
  stack->setStackingMode(QStackedLayout::StackAll);
  buttons_ = new QWidget(layers);
  auto* buttonRow = new QHBoxLayout(buttons_);
  buttonRow->setContentsMargins(0, 0, 0, 0);
  buttonRow->setSpacing(5);
  reset_ = new ChicletToolsTextCancellationButton([this] { store_.send(StraightenModeFeature::resetButtonTapped{}); }, "Reset Straighten",
                                                  buttons_);
  apply_ = new ChicletToolsTextConfirmationButton([this] { store_.send(StraightenModeFeature::confirmButtonTapped{}); },
                                                  "Apply Straighten", buttons_);
  for (QWidget* button : {static_cast<QWidget*>(reset_), static_cast<QWidget*>(apply_)}) {
    button->setFocusPolicy(Qt::NoFocus);
    buttonRow->addWidget(button, 0, Qt::AlignVCenter);
  }
  reset_->setToolTip("Reset Straighten");
  apply_->setToolTip("Apply Straighten");
  hint_ = new QLabel("Move Guide to Straighten", layers);
  QFont font = hint_->font();
  font.setPixelSize(12);
  font.setWeight(QFont::Medium);
  hint_->setFont(font);
  hint_->setAlignment(Qt::AlignCenter);
  // The first widget added becomes the current page, which StackAll keeps on top. The buttons
  // therefore lie above the hint and receive the clicks.
  stack->addWidget(buttons_);
  stack->addWidget(hint_);
  row->addWidget(layers);

  // This also brings back the angles that the input itself has sent, as well as solved and reset
  // ones.
  tokens_.push_back(store_.observe(
      [](const StraightenModeFeature::State& s) { return s.geometryModel.read([](const GeometryEditorModel& m) {
                                return m.cropSettings().rotation.degrees();
                              }); },
      [this](double degrees) { input_->setDegrees(degrees); }));
  tokens_.push_back(store_.observe([](const StraightenModeFeature::State& s) { return s.hasChanges(); },
                                   [this](bool hasChanges) {
                                     setViewOpacity(buttons_, hasChanges);
                                     // Opacity only concerns the look; disabling the buttons makes
                                     // sure that they cannot be pressed while the hint is shown in
                                     // their place.
                                     reset_->setEnabled(hasChanges);
                                     apply_->setEnabled(hasChanges);
                                     setViewOpacity(hint_, !hasChanges);
                                   }));
}

// -- StraightenModeInteractiveView ---------------------------------------------------

StraightenModeInteractiveView::StraightenModeInteractiveView(StraightenModeStore store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), overlay_(new PerspectiveCorrectionOverlayView(this)) {
  overlay_->onDragPointChanged = [this](std::size_t index, Point p) {
    store_.send(StraightenModeFeature::quadPointChanged{index, p.x, p.y});
  };
  overlay_->onDragPointEnded = [this](std::size_t index, Point p) { store_.send(StraightenModeFeature::quadPointCommit{index, p.x, p.y}); };
  // Holds the model values that refresh reads. If refresh comes to use another one, it belongs
  // here too, or a change of it alone would not update the overlay.
  struct Shown {
    std::vector<Point> guide;
    CropCenter centre;
    CropOrientation orientation;
    double rotation;
    bool operator==(const Shown&) const = default;
  };
  tokens_.push_back(store_.observe(
      [](const StraightenModeFeature::State& s) {
        return s.geometryModel.read([](const GeometryEditorModel& m) {
          return Shown{m.perspectiveModel().rotationPoints().list(), m.cropSettings().center, m.orientation(),
                       m.cropSettings().rotation.radians};
        });
      },
      [this](const Shown&) { refresh(); }));
}

// The sizes are not part of the store, so the observer cannot notice them and refresh is called
// directly. The same goes for the loupe image.
void StraightenModeInteractiveView::setSizes(Size fitSize, Size availableSize) {
  fitSize_ = fitSize;
  availableSize_ = availableSize;
  refresh();
}

void StraightenModeInteractiveView::setLoupeImage(std::shared_ptr<const QImage> image) {
  loupeImage_ = std::move(image);
  refresh();
}

// The overlay is placed by hand and not by a layout, so it has to be centred again whenever this
// view changes size.
void StraightenModeInteractiveView::resizeEvent(QResizeEvent*) { refresh(); }

void StraightenModeInteractiveView::refresh() {
  if (!overlay_) return;
  const StraightenModeFeature::State& state = store_.state();
  PerspectiveCorrectionOverlayView::Configuration configuration;
  configuration.mode = PerspectiveCorrectionMode::rotationOnly;
  state.geometryModel.read([&](const GeometryEditorModel& m) {
    configuration.activePoints = m.perspectiveModel().rotationPoints().list();
    configuration.placement = {m.cropSettings().center, m.orientation(), m.cropSettings().rotation.radians, fitSize_,
                               availableSize_};
    // The result is not used; the lambda's work is to fill the configuration.
    return 0;
  });
  configuration.loupeImage = loupeImage_;
  // The configuration is set before the overlay's size is read for centring. In a view 800 wide,
  // an overlay of 600 starts at 100; one of 900 starts at -50 and sticks out evenly on both sides.
  overlay_->setConfiguration(std::move(configuration));
  // Centred in the space offered.
  overlay_->move((width() - overlay_->width()) / 2, (height() - overlay_->height()) / 2);
}

}  // namespace pelora
