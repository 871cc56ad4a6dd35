/*
 * Builds the panel's widgets once in the constructor and from then on keeps them in step with the
 * store through a single observation. The observation picks a Shown value out of the state, and
 * present() pushes it into the widgets. Presses travel the other way: they are sent to the store
 * as actions, and the widgets change when the new state comes back. The balance keys differ from
 * the rest, as showBalance() makes them on demand and replaces them when another edit row arrives.
 */
#include "PhotoEditorFeatureViews/PhotoEditorPanelView.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>

#include "PeloraStyles/Drawing.h"
#include "PeloraStyles/LinedSections.h"
#include "PeloraStyles/PrimaryButtons.h"
#include "PeloraStyles/StyleEnvironment.h"
#include "PhotoEditorFeatureViews/BalanceButtonPanel.h"
#include "PhotoEditorFeatureViews/LookButtonPanel.h"
#include "ScopesFeature/ScopesView.h"

namespace pelora {

using F = PhotoEditorPanelFeature;

// One snapshot of all that present() draws from. The constructor's selector fills it by position,
// so a new field needs its value at the same place in that list, and fields of the same type must
// not be swapped.
struct PhotoEditorPanelView::Shown {
  // Comes from the working set's primary id, while `photo` comes from the resolved primary photo,
  // so the two are tested separately. The scopes, Reset and Develop Further follow this flag; the
  // balance and look keys follow `photo`.
  bool hasPrimaryItem = false;
  std::optional<ResolvedPhoto> photo;
  LooksList::Value looks;
  NumberRowMode numberRowMode = NumberRowMode::preferRatings;
  BalanceConfigs balanceConfigs;
  ScopeKind scopeSelection = ScopeKind::histogram;
  bool scopeIsExpanded = true;
  bool operator==(const Shown&) const = default;
};

namespace {

// The order of the buttons from left to right, and also the index into scopeButtons_. The header
// fixes that array at 3, so both sizes have to change together.
constexpr std::array<ScopeKind, 3> kScopeKinds{ScopeKind::histogram, ScopeKind::waveform, ScopeKind::colorWaveform};

QString scopeTitle(ScopeKind kind) {
  switch (kind) {
    case ScopeKind::histogram: return QStringLiteral("Histogram");
    case ScopeKind::waveform: return QStringLiteral("Waveform");
    case ScopeKind::colorWaveform: return QStringLiteral("Color");
  }
  // Reached only by a value outside the cases above. With no default case, a compiler that checks
  // switches can point out a kind that was added without a title.
  return {};
}

// The caption that stands for the Command key here: Ctrl plays Command.
QString commandCaptionText() { return QStringLiteral("Ctrl"); }

// A borderless button of texts in one row, in a level of the surroundings'
// foreground; half as strong while disabled. Clicks count over its frame.
class PanelTextButton : public HoverButton {
 public:
  struct Piece {
    QString text;
    QFont font;
    // Space in front of this piece, counted for the first piece too. sizeHint() and paintEvent()
    // must both add it, or the last piece would be cut off.
    qreal gapBefore = 0;
  };
  PanelTextButton(std::vector<Piece> pieces, HierarchicalLevel level, std::function<void()> action, QWidget* parent)
      : HoverButton(parent), pieces_(std::move(pieces)), level_(level) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAction(std::move(action));
    // Only the first piece becomes the button's text; the drawing uses pieces_ instead. The reset
    // button's text is therefore "Reset", without its key caption.
    if (!pieces_.empty()) setText(pieces_.front().text);
  }
  HierarchicalLevel level() const { return level_; }
  void setLevel(HierarchicalLevel level) {
    if (level_ == level) return;
    level_ = level;
    update();
  }
  // Adds up gaps and text widths and takes the tallest font, then rounds up so that a fraction of
  // a pixel is not clipped. Widths of 30, 20 and 8.5 with gaps of 0, 4 and 2 make 64.5, so the
  // button is 65 wide.
  QSize sizeHint() const override {
    qreal width = 0, height = 0;
    for (const Piece& piece : pieces_) {
      const QFontMetricsF metrics(piece.font);
      width += piece.gapBefore + metrics.horizontalAdvance(piece.text);
      height = std::max(height, metrics.height());
    }
    return {int(std::ceil(width)), int(std::ceil(height))};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (!isEnabled()) painter.setOpacity(0.5);
    painter.setPen(styleEnvironment(this).foreground(level_));
    qreal x = 0;
    for (const Piece& piece : pieces_) {
      x += piece.gapBefore;
      const QFontMetricsF metrics(piece.font);
      painter.setFont(piece.font);
      // Centres each piece by its own metrics, so fonts of different sizes share a middle line
      // rather than a baseline. In a button 16 high, a font 14 high with an ascent of 11 gets its
      // baseline at (16 - 14) / 2 + 11 = 12.
      const qreal baseline = (height() - metrics.height()) / 2 + metrics.ascent();
      painter.drawText(QPointF(x, baseline), piece.text);
      x += metrics.horizontalAdvance(piece.text);
    }
  }

 private:
  std::vector<Piece> pieces_;
  HierarchicalLevel level_;
};

// The expand and collapse control: a right chevron, turned to point down
// while the scopes are open.
class ScopesToggle : public HoverButton {
 public:
  ScopesToggle(std::function<void()> action, QWidget* parent) : HoverButton(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAction(std::move(action));
  }
  // Degrees for QPainter, where y grows downwards and a positive angle turns clockwise: 90 takes
  // the right-pointing chevron to pointing down.
  qreal rotation() const { return isExpanded_ ? 90 : 0; }
  void setExpanded(bool isExpanded) {
    if (isExpanded_ == isExpanded) return;
    isExpanded_ = isExpanded;
    update();
  }
  // toSize() rounds to the nearest pixel and may round down, so 2 are added each way: a symbol of
  // 6.4 by 9.6 gives 6 by 10, and a button of 8 by 12.
  QSize sizeHint() const override { return symbolSize(font()).toSize() + QSize(2, 2); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    // Moves the origin to the centre, turns, and moves it back, so that the chevron turns in
    // place. Rotating alone would swing it around the top left corner and out of the button.
    painter.translate(box.center());
    painter.rotate(rotation());
    painter.translate(-box.center());
    QRectF symbol(QPointF(), symbolSize(font()));
    symbol.moveCenter(box.center());
    paintSymbol(painter, Symbol::chevronRight, symbol, styleEnvironment(this).foreground(HierarchicalLevel::primary),
                QFont::Medium);
  }

 private:
  bool isExpanded_ = false;
};

// Lays the children out in a new widget, which becomes their parent whatever parent they were made
// with. `stretchBefore` is the index of the child that gets the free space in front of it: 1 with
// {title, reset} keeps the title left and pushes reset to the right edge. The row asks for extra
// width only when it has a stretch to absorb it.
QWidget* row(QWidget* parent, int spacing, const std::vector<QWidget*>& children, bool stretchAtEnd,
             std::optional<int> stretchBefore = std::nullopt) {
  auto* widget = new QWidget(parent);
  if (stretchAtEnd || stretchBefore) widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* layout = new QHBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (stretchBefore && int(i) == *stretchBefore) layout->addStretch(1);
    layout->addWidget(children[i], 0, Qt::AlignVCenter);
  }
  if (stretchAtEnd) layout->addStretch(1);
  return widget;
}

QLabel* headerText(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(systemFont(12));
  return label;
}

}  // namespace

// Falls back to the display context at two points: when there is no photo, and when the photo has
// no context of its own.
BalanceContext PhotoEditorPanelView::shownContext(const std::optional<ResolvedPhoto>& photo) {
  if (photo && photo->balanceComponent.context) return *photo->balanceComponent.context;
  return BalanceContext::display(0, 0);
}

BalanceValues PhotoEditorPanelView::shownValues(const std::optional<ResolvedPhoto>& photo) {
  if (photo && photo->balanceComponent.values) return *photo->balanceComponent.values;
  // Absent values are the default document's for the photo's own context,
  // so a RAW photo reads its as-shot white balance, not the display's zero.
  return BalanceValues::read(Edits::defaultValue(), shownContext(photo));
}

PhotoEditorPanelView::PhotoEditorPanelView(Store store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
  setObjectName("PhotoEditorPanelView");
  // Callbacks below hold copies of this lambda, so they outlast the constructor. They capture
  // `this`, which owns the widgets that call them.
  auto send = [this](F::Action action) { store_.send(std::move(action)); };

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  auto* sections = new LinedSections(this);
  column->addWidget(sections);

  // Scopes.
  scopesToggle_ = new ScopesToggle([send] { send(F::scopesExpandedButtonTapped{}); }, this);
  scopesToggle_->setFont(systemFont(9, QFont::Medium));
  std::vector<QWidget*> kinds;
  for (std::size_t i = 0; i < kScopeKinds.size(); ++i) {
    const ScopeKind kind = kScopeKinds[i];
    // `kind` is captured by value, as the loop variable is gone by the time the button is pressed.
    scopeButtons_[i] = new PanelTextButton({{scopeTitle(kind), systemFont(12), 0}}, HierarchicalLevel::primary,
                                           [send, kind] { send(F::scopeSelectionButtonTapped{kind}); }, this);
    kinds.push_back(scopeButtons_[i]);
  }
  QWidget* scopesHeader = row(this, 10, {scopesToggle_, row(this, 15, kinds, false)}, true);

  scopesContent_ = new QWidget(this);
  scopesContent_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* scopesColumn = new QVBoxLayout(scopesContent_);
  scopesColumn->setContentsMargins(0, 0, 0, 0);
  placeholder_ = new QLabel("Select a photo", scopesContent_);
  placeholder_->setAlignment(Qt::AlignCenter);
  placeholder_->setMinimumHeight(50);
  uniformForegroundStyle(placeholder_, HierarchicalLevel::secondary);
  scopesView_ = new ScopesView(store_.scope(&F::State::scopes, &F::scopes::action), scopesContent_);
  scopesColumn->addWidget(placeholder_);
  scopesColumn->addWidget(scopesView_);
  sections->addSection({{scopesHeader}, {scopesContent_}, {}});

  // Balance.
  reset_ = new PanelTextButton({{"Reset", systemFont(12), 0},
                                {commandCaptionText(), systemFont(11), 4},
                                {"R", systemFont(12), 2}},
                               HierarchicalLevel::secondary, [send] { send(F::resetBalanceButtonTapped{}); }, this);
  QWidget* balanceHeader = row(this, 6, {headerText("Balance", this), reset_}, false, 1);
  balanceHolder_ = new QWidget(this);
  balanceHolder_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* balanceColumn = new QVBoxLayout(balanceHolder_);
  balanceColumn->setContentsMargins(0, 0, 0, 0);
  sections->addSection({{balanceHeader}, {balanceHolder_}, {}});

  // Looks.
  auto* caption = new QLabel(commandCaptionText(), this);
  caption->setFont(systemFont(11));
  uniformForegroundStyle(caption, HierarchicalLevel::secondary);
  commandCaption_ = caption;
  manage_ = new PanelTextButton({{"Manage", systemFont(12), 0}}, HierarchicalLevel::secondary,
                                [send] { send(F::manageLooksButtonTapped{}); }, this);
  QWidget* looksHeader = row(this, 3, {headerText("Looks", this), commandCaption_, manage_}, false, 2);
  looks_ = new LooksButtonPanel(
      {}, LooksButtonPanel::Callbacks{[send](std::optional<std::int64_t> id) { send(F::setLook{id}); },
                                      [send] { send(F::setNextLookCommand{}); },
                                      [send] { send(F::setPreviousLookCommand{}); }},
      this);
  sections->addSection({{looksHeader}, {looks_}, {}});

  // Develop Further: the window's own Return handling is the key; the
  // button only shows it.
  develop_ = new PrimaryActionButton("Develop Further", QKeySequence(Qt::Key_Return),
                                     [send] { send(F::developButtonTapped{}); }, this);
  // A click leaves the keyboard focus where it was, so key presses keep going to the same widget
  // as before.
  develop_->setFocusPolicy(Qt::NoFocus);
  environment::setPrimaryActionButtonStyle(develop_, PrimaryActionButtonStyle::bordered);
  column->addWidget(develop_);
  column->addStretch(1);

  // Set up last, because present() uses the widgets made above without null checks. They must all
  // exist before a value can arrive.
  observation_ = store_.observe(
      [](const F::State& s) {
        return Shown{s.workingSet.get().primaryId.has_value(),
                     s.primaryPhoto.get(),
                     s.looks.get(),
                     s.numberRowMode.get(),
                     s.balanceConfigs.get(),
                     s.scopeSelection.get(),
                     s.scopeIsExpanded.get()};
      },
      [this](const Shown& shown) { present(shown); });
}

// Members are destroyed in reverse order of declaration, so the observation token goes before
// store_, and both go before the QWidget base deletes the child widgets.
PhotoEditorPanelView::~PhotoEditorPanelView() = default;

// The header knows the toggle only as a HoverButton, since its class is local to this unit. The
// cast holds as long as the constructor puts nothing but a ScopesToggle there; the same goes for
// the scope buttons.
qreal PhotoEditorPanelView::scopesToggleRotation() const {
  return static_cast<ScopesToggle*>(scopesToggle_)->rotation();
}

bool PhotoEditorPanelView::isScopeButtonSecondary(ScopeKind kind) const {
  for (std::size_t i = 0; i < kScopeKinds.size(); ++i)
    if (kScopeKinds[i] == kind)
      return static_cast<PanelTextButton*>(scopeButtons_[i])->level() == HierarchicalLevel::secondary;
  return false;
}

void PhotoEditorPanelView::present(const Shown& shown) {
  // Scopes: the selected kind (and every kind while closed) in the primary level.
  static_cast<ScopesToggle*>(scopesToggle_)->setExpanded(shown.scopeIsExpanded);
  for (std::size_t i = 0; i < kScopeKinds.size(); ++i)
    static_cast<PanelTextButton*>(scopeButtons_[i])
        ->setLevel(shown.scopeIsExpanded && kScopeKinds[i] != shown.scopeSelection ? HierarchicalLevel::secondary
                                                                                  : HierarchicalLevel::primary);
  scopesContent_->setVisible(shown.scopeIsExpanded);
  // Exactly one of the placeholder and the scopes is switched on, so the open section is not left
  // empty.
  placeholder_->setVisible(!shown.hasPrimaryItem);
  scopesView_->setVisible(shown.hasPrimaryItem);

  reset_->setEnabled(shown.hasPrimaryItem);
  develop_->setEnabled(shown.hasPrimaryItem);
  showBalance(shown);

  // Hiding the caption does not shift Manage, which the stretch in front of it keeps at the right
  // edge.
  commandCaption_->setVisible(shown.numberRowMode == NumberRowMode::preferRatings);
  looks_->setContent(LooksButtonPanel::Content{shown.photo ? shown.photo->selectedLook() : std::nullopt,
                                               shown.looks.allItems(), shown.numberRowMode});
  looks_->setEnabled(shown.photo.has_value());
  preloadLooks(shown.looks);
}

// Compares with the last list asked for, not with all earlier ones: going from list A to B and
// back to A asks three times. An empty list is passed over without being recorded, so A, empty, A
// asks once.
void PhotoEditorPanelView::preloadLooks(const LooksList::Value& looks) {
  // Asked whether the panel is on screen or not: develop hides it and shows
  // the same looks in its list, and the window may open in develop. Nothing
  // is asked while the looks are unread (both lists empty).
  if (looks == LooksList::Value::empty || preloadedLooks_ == looks) return;
  // Recorded before sending: should the action change the state and lead back here, the list
  // already matches and is not asked for again.
  preloadedLooks_ = looks;
  store_.send(F::looksShown{});
}

// Keeps one balance panel per edit row. Going from row 7 to row 9, or from a photo without a row
// to the row its first edit creates, builds a new panel; a change of values within row 7 updates
// the panel in place.
void PhotoEditorPanelView::showBalance(const Shown& shown) {
  const std::optional<std::int64_t> identity = shown.photo ? shown.photo->projectEditId : std::nullopt;
  const BalanceValues values = shownValues(shown.photo);
  const BalanceContext context = shownContext(shown.photo);
  if (!balance_ || balanceIdentity_ != identity) {
    // Another edit row: a panel of its own, with nothing carried over. The
    // old one goes later, as a press of its keys may be what made the row.
    if (balance_) {
      // The old panel stays a child of the holder until the event loop deletes it. It is taken out
      // of the layout and hidden at once so that it does not show next to its successor.
      balanceHolder_->layout()->removeWidget(balance_);
      balance_->hide();
      balance_->deleteLater();
    }
    auto send = [this](F::Action action) { store_.send(std::move(action)); };
    balance_ = new BalanceButtonPanel(
        values, context, shown.balanceConfigs,
        BalanceButtonPanel::Callbacks{
            [send](BalanceID id, BalanceDirection direction) {
              // The panel's keys report no modifier, so a press on them is sent as a normal step.
              send(F::stepBalance{id, direction, BalanceModifier::normal});
            },
            [send](BalanceID id) { send(F::resetBalance{id}); }},
        balanceHolder_);
    balanceHolder_->layout()->addWidget(balance_);
    balanceIdentity_ = identity;
  } else {
    balance_->setContent(values, context, shown.balanceConfigs);
  }
  // Outside the branches, so that it reaches a newly built panel as well as a kept one.
  balance_->setEnabled(shown.photo.has_value());
}

}  // namespace pelora
