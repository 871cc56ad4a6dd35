/*
 * Builds the transfer screen from a light card with the form, an images area and a bar at the
 * bottom, and keeps it in step with the store. The constructors make the fixed widgets; bindings
 * on slices of the state then swap the variable parts through rebuildImages() and rebuildFooter(),
 * which replace their old content whole. User input goes the other way, as actions sent to the
 * store or through views scoped to a part of its state. The bindings' handlers use the card,
 * layouts and footer widgets, so these must exist before the bindings are registered.
 */
#include "TransferFeatureViews/TransferFormView.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

#include "PeloraStyles/Drawing.h"
#include "PeloraStyles/StyleEnvironment.h"
#include "TransferFeatureViews/DestinationPickerView.h"
#include "TransferFeatureViews/ProblemView.h"
#include "TransferFeatureViews/SettingsPickerView.h"
#include "TransferFeatureViews/SourcePickerView.h"
#include "TransferFeatureViews/SurveyView.h"
#include "TransferFeatureViews/TransferContextViews.h"
#include "TransferFeatureViews/TransferWidgets.h"
#include "TransferFeatureViews/TransferRunnerViews.h"
#include "TransferFeatureViews/TransferStyles.h"

namespace pelora {

namespace {


// The tint of the confirmation row.
const QColor& confirmationTint() {
  static const QColor tint = QColor::fromRgbF(0.93f, 0.92f, 0.89f, 1.0f);
  return tint;
}

// A surface filled with the styles' background, rounded or not, at an
// opacity, over an optional backdrop (the bar's stand-in for the system's
// thick material).
class Surface final : public QWidget {
 public:
  Surface(qreal radius, qreal opacity, std::optional<QColor> backdrop, QWidget* parent = nullptr)
      : QWidget(parent), radius_(radius), opacity_(opacity), backdrop_(backdrop) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The backdrop goes first, at its own alpha, because the opacity set next applies to
    // everything painted after it. For the bar, a backdrop alpha of 0.92 under an opaque
    // background at 0.5 lets 0.08 × 0.5 = 0.04 of what lies behind show through.
    if (backdrop_) fillSurface(painter, QRectF(rect()), radius_, *backdrop_);
    painter.setOpacity(opacity_);
    // The colour is looked up at each paint, so styles set on the widget after its construction
    // still take effect, as the constructor below does for the card and the bar.
    fillSurface(painter, QRectF(rect()), radius_, transferBackground(styleEnvironment(this)));
  }

 private:
  qreal radius_;
  qreal opacity_;
  std::optional<QColor> backdrop_;
};

// The system's "content unavailable" placeholder: a symbol, a title and a
// description, centred.
QWidget* noSourcePlaceholder(QWidget* parent) {
  auto* placeholder = new QWidget(parent);
  placeholder->setObjectName("noSource");
  auto* column = new QVBoxLayout(placeholder);
  // This stretch and the equal one at the end share the spare height, which centres the group
  // vertically.
  column->addStretch(1);
  struct Symbol : QWidget {
    explicit Symbol(QWidget* p) : QWidget(p) { setFixedSize(44, 44); }
    void paintEvent(QPaintEvent*) override {
      QPainter painter(this);
      painter.setRenderHint(QPainter::Antialiasing);
      paintSymbolDrawing(painter, drawCardSymbol, QRectF(rect()),
                         styleEnvironment(this).foreground(HierarchicalLevel::secondary), 1.2, SymbolLayer::ownLayer);
    }
  };
  column->addWidget(new Symbol(placeholder), 0, Qt::AlignHCenter);
  auto* title = new QLabel(QObject::tr("No Source"), placeholder);
  title->setFont(systemFont(17, QFont::Bold));
  column->addWidget(title, 0, Qt::AlignHCenter);
  auto* description = new QLabel(QObject::tr("Insert an SD Card, Camera, or choose a folder"), placeholder);
  description->setFont(systemFont(13));
  environment::setForegroundStyles(description, HierarchicalLevel::secondary, HierarchicalLevel::secondary);
  column->addWidget(description, 0, Qt::AlignHCenter);
  column->addStretch(1);
  return placeholder;
}

// Both the visibility of the tags row and the footer's list of problems go through this test, so
// the two agree on whether tags matter.
bool usesTags(const TransferFeature::State& state) { return state.templateValue().usesTags(); }

}  // namespace

StartTransferButton::StartTransferButton(TransferFormStore view, QWidget* parent)
    : QPushButton(tr("Start Transfer"), parent), view_(std::move(view)) {
  // The default flag is what the Return shortcuts of TransferFormView search for; without it the
  // button would still take clicks but not the key.
  setDefault(true);
  setAutoDefault(false);
  // The state alone decides whether the button is enabled, and a disabled button emits no click,
  // so the action is not sent by a tap while canStartTransfer() is false.
  bindings_.enabled(this, view_, [](const TransferFeature::State& s) { return s.canStartTransfer(); });
  connect(this, &QPushButton::clicked, this, [this] { view_.send(TransferFeature::startTransferButtonTapped{}); });
}

// The size and the painting pass the same flag to their helpers; change both together so the drawn
// button fits its box.
QSize StartTransferButton::sizeHint() const { return prominentButtonSize(*this, false); }

void StartTransferButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintProminentButton(painter, *this, false);
}

// The store view is copied rather than moved here, since both the menu and the button need it.
ConfirmationView::ConfirmationView(TransferFormStore view, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(20);
  row->addWidget(new TransferContextNextStepSection(view.scope(&TransferFeature::State::context, &TransferFeature::context::action), this));
  start_ = new StartTransferButton(view, this);
  row->addWidget(start_);
}

// The parameter is moved from in the initialiser list, so the body must use view_ and not view.
FormView::FormView(TransferFormStore view, QWidget* parent) : QWidget(parent), view_(std::move(view)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(20);
  settingsPicker_ =
      new SettingsPickerView(view_.scope(&TransferFeature::State::settingsPicker, &TransferFeature::settingsPicker::action), this);
  column->addWidget(settingsPicker_);
  tagsRow_ = new TransferContextTemplateFields(view_.scope(&TransferFeature::State::context, &TransferFeature::context::action),
                                               view_.state().templateValue(), this);
  column->addWidget(tagsRow_);
  auto* pickers = new QHBoxLayout;
  pickers->setSpacing(10);
  sourcePicker_ = new SourcePickerView(view_.scope(&TransferFeature::State::sourcePicker, &TransferFeature::sourcePicker::action), this);
  pickers->addWidget(sourcePicker_, 1, Qt::AlignTop);
  destinationPicker_ =
      new DestinationPickerView(view_.scope(&TransferFeature::State::destinationPicker, &TransferFeature::destinationPicker::action), this);
  pickers->addWidget(destinationPicker_, 1, Qt::AlignTop);
  column->addLayout(pickers);

  // Watching the template's raw text keeps unrelated state changes from resetting the row, whose
  // setTemplate() also moves the focus.
  bindings_.observe(view_, this, [](const TransferFeature::State& s) { return s.templateValue().rawValue; },
                    [](FormView* self, const std::string&) {
                      const auto& state = self->view_.state();
                      // The template goes in before the visibility changes, so the row already has
                      // the right content when it appears.
                      self->tagsRow_->setTemplate(state.templateValue());
                      self->tagsRow_->setVisible(usesTags(state));
                    });
  // Destinations stay hidden until a settings option is selected. The layout gives a hidden widget
  // no room, so the source picker has the whole width until then.
  bindings_.observe(view_, this, [](const TransferFeature::State& s) { return s.settingsPicker.selectedOption().has_value(); },
                    [](FormView* self, bool chosen) { self->destinationPicker_->setVisible(chosen); });
}

// Supplies the standard confirmation. It is created without a parent, and the constructor below
// gives it one.
TransferFormView::TransferFormView(TransferFormStore view, QWidget* parent, ThumbnailLoader* loader)
    : TransferFormView(view, [](TransferFormStore store) -> QWidget* { return new ConfirmationView(store); }, parent,
                       loader) {}

TransferFormView::TransferFormView(TransferFormStore view, Confirmation confirmation, QWidget* parent,
                                   ThumbnailLoader* loader)
    : QWidget(parent), view_(std::move(view)), loader_(loader) {
  // The whole view starts out dark; the card then overrides this with the light styles for the
  // form inside it.
  setTransferStyles(this, TransferStyles::dark());
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* column = new Surface(0, 1, std::nullopt, this);
  outer->addWidget(column, 1);
  auto* columnLayout = new QVBoxLayout(column);
  columnLayout->setContentsMargins(0, 0, 0, 0);
  columnLayout->setSpacing(0);

  // The card, in the light styles, padded 15 inside and 10 around.
  auto* cardFrame = new QWidget(column);
  auto* cardFrameLayout = new QVBoxLayout(cardFrame);
  cardFrameLayout->setContentsMargins(10, 10, 10, 10);
  card_ = new Surface(8, 1, std::nullopt, cardFrame);
  setTransferStyles(card_, TransferStyles::light());
  auto* cardLayout = new QVBoxLayout(card_);
  cardLayout->setContentsMargins(15, 15, 15, 15);
  form_ = new FormView(view_, card_);
  cardLayout->addWidget(form_);
  cardFrameLayout->addWidget(card_);
  columnLayout->addWidget(cardFrame);

  images_ = new QWidget(column);
  images_->setObjectName("imagesArea");
  imagesLayout_ = new QVBoxLayout(images_);
  imagesLayout_->setContentsMargins(0, 0, 0, 0);
  imagesLayout_->setSpacing(0);
  // The stretch of 1 gives the images area the spare height, while the card keeps the height its
  // form asks for.
  columnLayout->addWidget(images_, 1);

  // The bar keeps its own dark styles, under a translucent backdrop.
  footer_ = new Surface(0, 0.5, QColor::fromRgbF(0.16f, 0.16f, 0.16f, 0.92f), this);
  footer_->setObjectName("footer");
  setTransferStyles(footer_, TransferStyles::dark());
  footerLayout_ = new QVBoxLayout(footer_);
  footerLayout_->setContentsMargins(20, 20, 20, 20);
  // Everything shown between runs sits in this one widget, so rebuildFooter() can hide or show it
  // with a single call.
  idleFooter_ = new QWidget(footer_);
  auto* idle = new QVBoxLayout(idleFooter_);
  idle->setContentsMargins(0, 0, 0, 0);
  idle->setSpacing(20);
  problems_ = new ProblemsView(idleFooter_);
  idle->addWidget(problems_);
  auto* confirmationRow = new QWidget(idleFooter_);
  auto* row = new QHBoxLayout(confirmationRow);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(20);
  row->addStretch(1);
  // The callback must return a widget, as the result is used at once. Setting the parent hands its
  // ownership to the row, and the pointer is kept for the Return shortcuts.
  confirmation_ = confirmation(view_);
  confirmation_->setParent(confirmationRow);
  row->addWidget(confirmation_);
  row->addStretch(1);
  const QColor tint = confirmationTint();
  // The tint is captured by value because the function outlives this constructor's local variable.
  environment::setTint(confirmationRow, [tint](const StyleEnvironment&) { return tint; });
  // The palette is set on the row so that the widgets inside it, including a confirmation supplied
  // by the caller, inherit the button colours.
  QPalette palette = confirmationRow->palette();
  palette.setColor(QPalette::Button, tint);
  palette.setColor(QPalette::ButtonText, QColor::fromRgbF(0.13f, 0.13f, 0.13f));
  confirmationRow->setPalette(palette);
  confirmationRow->setFont(systemFont(13));
  idle->addWidget(confirmationRow);
  footerLayout_->addWidget(idleFooter_);
  outer->addWidget(footer_);

  // Return presses the default button, and only while it is enabled. While
  // a run is shown its header owns Return (Done), so these step aside.
  for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
    // Qt reports the main Return key and the keypad's Enter as different keys, so each needs a
    // shortcut of its own. Both are kept in a list to be switched off together during a run.
    auto* shortcut = new QShortcut(QKeySequence(key), this);
    startShortcuts_.push_back(shortcut);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this] {
      // The buttons are looked up at every press, so this works for whatever confirmation the
      // caller supplied. Returning after the first match makes one press cause one click at most.
      for (auto* button : confirmation_->findChildren<QPushButton*>())
        if (button->isDefault() && button->isEnabled() && button->isVisible()) {
          button->click();
          return;
        }
    });
  }

  // The two values are watched as a pair because either can change what the images area shows: a
  // different survey, or a run starting or ending.
  bindings_.observe(view_, this, [](const TransferFeature::State& s) { return std::make_pair(s.survey.identity(), s.isTransferring()); },
                    [](TransferFormView* self, const auto&) { self->rebuildImages(); });
  // The identity is watched rather than mere presence, so a runner replaced by another gets a new
  // header too.
  bindings_.observe(view_, this, [](const TransferFeature::State& s) { return s.runner.identity(); },
                    [](TransferFormView* self, std::uint64_t) { self->rebuildFooter(); });
  // The list is worked out in the selector, so it follows the template as well as the problems
  // themselves.
  bindings_.observe(view_, this, [](const TransferFeature::State& s) { return footerProblems(s.problems(), usesTags(s)); },
                    [](TransferFormView* self, const std::vector<TransferProblem>& problems) {
                      self->problems_->setProblems(problems);
                    });
  bindings_.observe(view_, this, [](const TransferFeature::State& s) { return s.isTransferring(); },
                    [](TransferFormView* self, bool running) {
                      // Disabling the card disables every control inside it, which keeps the form
                      // from being edited during a run.
                      self->card_->setEnabled(!running);
                      for (auto* shortcut : self->startShortcuts_) shortcut->setEnabled(!running);
                    });
  // Sets the first dimming here, since changeEvent() reacts only to later changes of activation.
  followActivation();
}

// Replaces the content instead of updating it. The old widget leaves the layout at once, but
// deleteLater() destroys it only after control returns to the event loop, so it may still be
// handling an event when this runs.
void TransferFormView::rebuildImages() {
  if (imagesContent_) {
    imagesLayout_->removeWidget(imagesContent_);
    imagesContent_->deleteLater();
    imagesContent_ = nullptr;
  }
  // A runner takes precedence: while there is one, its problems and logs are shown even if a
  // survey is present too. The placeholder is left for when there is neither.
  if (auto runner = view_.scopePresented(&TransferFeature::State::runner, &TransferFeature::runner::action)) {
    auto* run = new QWidget(images_);
    auto* column = new QVBoxLayout(run);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* problems = new TransferRunProblemsView(*runner, run);
    problems->setContentsMargins(20, 0, 20, 0);
    column->addWidget(problems);
    auto* logs = new TransferLogsView(*runner, run, loader_);
    logs->setContentsMargins(20, 0, 20, 0);
    column->addWidget(logs, 1);
    imagesContent_ = run;
  } else if (auto survey = view_.scopePresented(&TransferFeature::State::survey, &TransferFeature::survey::action)) {
    imagesContent_ = new SurveyView(*survey, TransferStyles::dark(), images_, loader_);
  } else {
    imagesContent_ = noSourcePlaceholder(images_);
  }
  imagesLayout_->addWidget(imagesContent_, 1);
}

void TransferFormView::rebuildFooter() {
  if (runnerHeader_) {
    footerLayout_->removeWidget(runnerHeader_);
    runnerHeader_->deleteLater();
    runnerHeader_ = nullptr;
  }
  auto runner = view_.scopePresented(&TransferFeature::State::runner, &TransferFeature::runner::action);
  // The idle footer and the runner's header exclude each other; hiding the first keeps its widgets
  // and their state for the time after the run.
  idleFooter_->setVisible(!runner);
  if (runner) {
    runnerHeader_ = new TransferRunnerView(*runner, footer_);
    footerLayout_->addWidget(runnerHeader_);
  }
}

void TransferFormView::followActivation() {
  // Only the images area dims with the window; the card and the bar stay.
  const bool active = appearsActive(this);
  // The effect is read back from the widget rather than kept in a member, because the widget owns
  // it and deletes it when it is replaced or cleared. Calling this twice in the same state is
  // harmless: an existing effect is reused, and a missing one is not cleared again.
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(images_->graphicsEffect());
  if (active) {
    if (effect) images_->setGraphicsEffect(nullptr);
    return;
  }
  if (!effect) {
    effect = new QGraphicsOpacityEffect(images_);
    images_->setGraphicsEffect(effect);
  }
  effect->setOpacity(0.5);
}

void TransferFormView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Qt sends this event to a widget when its window gains or loses activation; other changes are
  // left to the base class.
  if (event->type() == QEvent::ActivationChange) followActivation();
}

}  // namespace pelora
