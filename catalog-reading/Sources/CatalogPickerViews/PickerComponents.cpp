/*
 * Builds the parts around a photo grid: the action bar, the header with its menus and progress,
 * and the view for an empty grid. User actions leave through std::function members that are looked
 * up when a click happens, so the owner can set them after construction, and an unset one is
 * skipped. State comes in through setters such as setSort, setProgress and setFiltered, which
 * update the child widgets without calling those functions. Painted colours are read from the
 * style environment at each paint, while button style sheets keep the tint they were made with.
 */
#include "CatalogPickerViews/PickerComponents.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

#include "CatalogReadingStyles/CatalogPickerStyling.h"
#include "LocalizedText/CountedNoun.h"
#include "PeloraStyles/StyleEnvironment.h"

namespace pelora {

namespace {

QString qText(const std::string& value) { return QString::fromStdString(value); }

QColor foreground(const QWidget* widget, HierarchicalLevel level) { return styleEnvironment(widget).foreground(level); }

// The thin material the bars lie on: the window's colour, mostly opaque.
void paintBarMaterial(QWidget* widget) {
  QPainter painter(widget);
  QColor material = widget->palette().color(QPalette::Window);
  // Being translucent, the bar lets whatever lies behind it show through a little.
  material.setAlphaF(0.82f);
  painter.fillRect(widget->rect(), material);
}

// A small spinner of eight spokes, turning while shown.
class Spinner final : public QWidget {
 public:
  explicit Spinner(QWidget* parent) : QWidget(parent) {
    setFixedSize(16, 16);
    // Eight steps of 80 ms make one turn in 640 ms.
    timer_.setInterval(80);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
      lead_ = (lead_ + 1) % 8;
      update();
    });
  }

 protected:
  // Tying the timer to show and hide means a hidden spinner causes no wakeups; setProgress needs
  // only to change its visibility.
  void showEvent(QShowEvent*) override { timer_.start(); }
  void hideEvent(QHideEvent*) override { timer_.stop(); }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const QColor color = foreground(this, HierarchicalLevel::secondary);
    for (int i = 0; i < 8; ++i) {
      QColor spoke = color;
      // The lead spoke is fully opaque and the ones behind it fade to a fifth. With lead_ at 3,
      // spoke 3 gets 1.0, spoke 2 about 0.89 and spoke 4, the oldest, 0.2. Adding 8 keeps the
      // remainder from going negative.
      spoke.setAlphaF(color.alphaF() * float(1.0 - 0.8 * ((lead_ - i + 8) % 8) / 7.0));
      painter.setPen(QPen(spoke, 1.8, Qt::SolidLine, Qt::RoundCap));
      // The quarter turn back puts spoke 0 at the top. As y grows downwards, rising indices run
      // clockwise.
      const qreal angle = 2 * std::numbers::pi * i / 8 - std::numbers::pi / 2;
      const QPointF direction(std::cos(angle), std::sin(angle));
      // The outer radius of 8 is half the fixed 16 pixel box.
      painter.drawLine(centre + direction * 3.6, centre + direction * 8);
    }
  }

 private:
  QTimer timer_;
  int lead_ = 0;
};

// A box that paints one symbol in a colour.
class SymbolBox final : public QWidget {
 public:
  SymbolBox(QWidget* parent, int size) : QWidget(parent) { setFixedSize(size, size); }
  // Read at each paint; whoever changes it must call update() itself.
  std::string name;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintCatalogPickerSymbol(painter, name, QRectF(rect()), foreground(this, HierarchicalLevel::secondary));
  }
};

}  // namespace

// Picks a label that contrasts with the tint: a light grey of 200, 200, 200 has a lightness of
// about 0.78 and gets the dark label. The tint is read once, so a later change of tint needs
// another call. name() carries no alpha, so a translucent tint is drawn opaque.
void styleProminentButton(QAbstractButton* button) {
  const QColor tint = styleEnvironment(button).tint();
  const QColor label = tint.lightnessF() > 0.6 ? QColor(20, 20, 20) : QColor(Qt::white);
  button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px; "
                                       "padding: 6px 18px; min-height: 20px; font-weight: 600; }"
                                       "QPushButton:disabled { background: rgba(128,128,128,0.35); color: rgba(255,255,255,0.4); }")
                            .arg(tint.name(), label.name()));
}

// The selectors name QPushButton, so another kind of QAbstractButton would take on none of this
// look; the same holds for the prominent style.
void styleRegularButton(QAbstractButton* button) {
  button->setStyleSheet(QStringLiteral("QPushButton { background: rgba(255,255,255,0.12); border: 1px solid rgba(255,255,255,0.18); "
                                       "border-radius: 8px; padding: 6px 18px; min-height: 20px; }"
                                       "QPushButton:disabled { color: rgba(255,255,255,0.4); }"));
}

// --- Action bar

PickerActionBar::PickerActionBar(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 12, 16, 12);
  badge_ = new QLabel(this);
  badge_->setFont(catalogPickerFont(13, QFont::Medium));
  badge_->setStyleSheet(QStringLiteral("QLabel { padding: 8px 16px; border-radius: 16px; background: rgba(255,255,255,0.10); }"));
  cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
  addButton_ = new QPushButton(QStringLiteral("Add"), this);
  styleRegularButton(cancelButton_);
  styleProminentButton(addButton_);
  row->addWidget(badge_);
  row->addStretch(1);
  row->addWidget(cancelButton_);
  row->addWidget(addButton_);
  // Tests the function at click time rather than here, because the owner assigns it after this
  // constructor has run.
  QObject::connect(cancelButton_, &QPushButton::clicked, this, [this] {
    if (cancel) cancel();
  });
  QObject::connect(addButton_, &QPushButton::clicked, this, [this] {
    if (add) add();
  });
  // Escape cancels and Return adds wherever the focus is in the window; a
  // disabled Add ignores its shortcut too.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  // Goes through click() so that the key and the mouse take the same path.
  QObject::connect(escape, &QShortcut::activated, cancelButton_, [this] { cancelButton_->click(); });
  // Qt tells the main Return key from the keypad's Enter, so each needs a shortcut.
  for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
    auto* shortcut = new QShortcut(QKeySequence(key), this);
    QObject::connect(shortcut, &QShortcut::activated, addButton_, [this] {
      if (addButton_->isEnabled()) addButton_->click();
    });
  }
  // Gives the badge its text and disables Add before the owner reports a selection.
  setSelectionCount(0);
}

// The one place that enables Add, which ties the button, and with it the Return shortcut, to a
// count above zero.
void PickerActionBar::setSelectionCount(std::int64_t count) {
  badge_->setText(qText(countedNoun(count, "Photo") + " Selected"));
  addButton_->setEnabled(count > 0);
}

void PickerActionBar::paintEvent(QPaintEvent*) { paintBarMaterial(this); }

// --- Header menus

HeaderMenu::HeaderMenu(std::string title, std::string systemImage, QWidget* parent)
    : QToolButton(parent), systemImage_(std::move(systemImage)), menu_(new QMenu(this)) {
  // The button paints just a symbol, so the title reaches the user as a tooltip and as the name
  // read by assistive technology.
  setToolTip(qText(title));
  setAccessibleName(qText(title));
  setPopupMode(QToolButton::InstantPopup);
  setMenu(menu_);
  setFixedSize(36, 36);
  setCursor(Qt::ArrowCursor);
}

void HeaderMenu::setActive(bool isActive) {
  if (isActive_ == isActive) return;
  isActive_ = isActive;
  update();
}

// Looked up at paint time, so a change of tint shows at the next repaint.
QColor HeaderMenu::symbolColor() const {
  return isActive_ ? styleEnvironment(this).tint() : foreground(this, HierarchicalLevel::primary);
}

// paintEvent takes its colours from the style environment, so a palette change has to ask for a
// repaint.
void HeaderMenu::changeEvent(QEvent* event) {
  QToolButton::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) update();
}

// A round button: the fill brightens under the pointer and while open; the
// symbol alone, no menu arrow.
void HeaderMenu::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor fill = foreground(this, HierarchicalLevel::primary);
  fill.setAlphaF(isDown() ? 0.28f : underMouse() ? 0.2f : 0.14f);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  // The half pixel inset keeps the antialiased edge inside the widget, which gives a circle 35
  // wide in the 36 pixel button.
  painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  QRectF box(0, 0, 18, 18);
  box.moveCenter(QRectF(rect()).center());
  paintCatalogPickerSymbol(painter, systemImage_, box, symbolColor());
}

FilterMenu::FilterMenu(QWidget* parent) : HeaderMenu("Filter", "line.3.horizontal.decrease", parent) {}

SortMenu::SortMenu(QWidget* parent) : HeaderMenu("Sort", "arrow.up.arrow.down", parent) {
  // Action groups are exclusive by default. Two of them keep one field and one order checked
  // independently of each other.
  auto* fields = new QActionGroup(this);
  auto* orders = new QActionGroup(this);
  auto entry = [&](QActionGroup* group, const char* title) {
    QAction* action = content()->addAction(QString::fromUtf8(title));
    action->setCheckable(true);
    group->addAction(action);
    return action;
  };
  captureTime_ = entry(fields, "Capture Time");
  fileName_ = entry(fields, "File Name");
  content()->addSeparator();
  ascending_ = entry(orders, "Ascending");
  descending_ = entry(orders, "Descending");
  // Wraps a change to one part of the sort into a click handler. It edits a copy, so sort_ stays
  // as it was until setSort is called.
  auto choose = [this](auto change) {
    return [this, change] {
      PhotoSort chosen = sort_;
      change(chosen);
      // Qt has already checked the clicked entry, and this puts the marks back to sort_. With
      // Capture Time current, a click on File Name reports fileName with the same order, and the
      // mark moves once the parent calls setSort.
      mark();  // the parent feeds the new sort back
      if (sortChanged) sortChanged(chosen);
    };
  };
  QObject::connect(captureTime_, &QAction::triggered, this,
                   choose([](PhotoSort& s) { s.field = PhotoSort::Field::captureTime; }));
  QObject::connect(fileName_, &QAction::triggered, this, choose([](PhotoSort& s) { s.field = PhotoSort::Field::fileName; }));
  QObject::connect(ascending_, &QAction::triggered, this, choose([](PhotoSort& s) { s.isAscending = true; }));
  QObject::connect(descending_, &QAction::triggered, this, choose([](PhotoSort& s) { s.isAscending = false; }));
  mark();
}

void SortMenu::setSort(const PhotoSort& sort) {
  sort_ = sort;
  mark();
}

// setChecked emits toggled but not triggered, so marking never reports a change and the parent can
// call setSort from within sortChanged.
void SortMenu::mark() {
  captureTime_->setChecked(sort_.field == PhotoSort::Field::captureTime);
  fileName_->setChecked(sort_.field == PhotoSort::Field::fileName);
  ascending_->setChecked(sort_.isAscending);
  descending_->setChecked(!sort_.isAscending);
}

std::vector<QAction*> SortMenu::entries() const { return {captureTime_, fileName_, ascending_, descending_}; }

// The group and the actions belong to the menu, and the handlers hold a plain pointer to this
// picker, so it must stay at its address for as long as the menu can be used.
RatingPicker::RatingPicker(QMenu* menu) : group_(new QActionGroup(menu)) {
  menu->addSection(QStringLiteral("Rating"));
  // Entry i stands for a minimum of i stars, with 0 meaning no minimum; setMinimumRating relies on
  // this index.
  for (int stars = 0; stars <= 5; ++stars) {
    const QString title = stars == 0 ? QStringLiteral("Any Rating") : QString(stars, QChar(0x2605)) + QStringLiteral(" and Up");
    QAction* action = menu->addAction(title);
    action->setCheckable(true);
    group_->addAction(action);
    entries_.push_back(action);
    // Unlike in SortMenu, the clicked entry keeps its check at once, without waiting for the
    // owner.
    QObject::connect(action, &QAction::triggered, menu, [this, stars] {
      if (minimumRatingChanged) minimumRatingChanged(stars == 0 ? std::nullopt : std::optional<std::int64_t>(stars));
    });
  }
  setMinimumRating(std::nullopt);
}

// No rating and a rating of 0 both mark the first entry. A value outside 0 to 5 matches no index
// and leaves the entries unchecked.
void RatingPicker::setMinimumRating(std::optional<std::int64_t> rating) {
  const std::int64_t marked = rating ? *rating : 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) entries_[i]->setChecked(std::int64_t(i) == marked);
}

// --- Header

PhotosHeader::PhotosHeader(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(20, 12, 20, 12);
  title_ = new QLabel(this);
  // Plain text shows a title with angle brackets as it is, where automatic detection could read it
  // as markup.
  title_->setTextFormat(Qt::PlainText);
  title_->setFont(catalogPickerFont(17, QFont::Bold));
  bar_ = new QProgressBar(this);
  // The bar takes whole numbers, so a fraction is shown in thousandths.
  bar_->setRange(0, 1000);
  bar_->setTextVisible(false);
  bar_->setFixedWidth(120);
  bar_->setMaximumHeight(6);
  spinner_ = new Spinner(this);
  menus_ = new QHBoxLayout();
  menus_->setSpacing(8);
  row->addWidget(title_);
  row->addWidget(spinner_);
  row->addWidget(bar_);
  row->addStretch(1);
  row->addLayout(menus_);
  setProgress(std::nullopt);
}

void PhotosHeader::setTitle(const std::string& title) { title_->setText(qText(title)); }

// Shows the spinner, the bar or neither: no progress hides both, and otherwise isIndeterminate
// decides between them.
void PhotosHeader::setProgress(std::optional<HeaderProgress> progress) {
  spinner_->setVisible(progress && progress->isIndeterminate());
  bar_->setVisible(progress && !progress->isIndeterminate());
  if (progress && progress->fraction)
    bar_->setValue(int(std::lround(std::clamp(*progress->fraction, 0.0, 1.0) * 1000)));
}

// Menus line up from left to right in the order they are added. The layout makes this header their
// parent, so it deletes them with itself.
void PhotosHeader::addMenu(QWidget* menu) { menus_->addWidget(menu); }

void PhotosHeader::paintEvent(QPaintEvent*) { paintBarMaterial(this); }

// --- Empty grid

NoPhotosView::NoPhotosView(QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  // This stretch and the equal one after the widgets centre the column vertically.
  column->addStretch(1);
  auto* box = new SymbolBox(this, 44);
  symbolBox_ = box;
  title_ = new QLabel(this);
  title_->setFont(catalogPickerFont(17, QFont::Bold));
  description_ = new QLabel(this);
  description_->setWordWrap(true);
  clearFilterButton_ = new QPushButton(QStringLiteral("Clear Filter"), this);
  styleRegularButton(clearFilterButton_);
  for (QWidget* widget : std::initializer_list<QWidget*>{box, title_, description_, clearFilterButton_})
    column->addWidget(widget, 0, Qt::AlignHCenter);
  column->addStretch(1);
  title_->setAlignment(Qt::AlignHCenter);
  description_->setAlignment(Qt::AlignHCenter);
  QObject::connect(clearFilterButton_, &QPushButton::clicked, this, [this] {
    if (clearFilter) clearFilter();
  });
  setFiltered(false);
}

// Switches between a grid with no photos and one whose photos are all filtered out; the
// explanation and the Clear Filter button appear just for the second.
void NoPhotosView::setFiltered(bool isFiltered) {
  symbol_ = isFiltered ? "line.3.horizontal.decrease.circle" : "photo.on.rectangle";
  // The cast is valid because the constructor stores a SymbolBox here. That type is local to this
  // source, so the member has a plainer one.
  static_cast<SymbolBox*>(symbolBox_)->name = symbol_;
  symbolBox_->update();
  title_->setText(isFiltered ? QStringLiteral("No Matching Photos") : QStringLiteral("No Photos"));
  description_->setText(isFiltered ? QStringLiteral("The filter hides every photo here.") : QString());
  description_->setVisible(isFiltered);
  clearFilterButton_->setVisible(isFiltered);
}

// Lays down no material, unlike the bars, so the background behind the view stays as it is.
void NoPhotosView::paintEvent(QPaintEvent* event) { QWidget::paintEvent(event); }

}  // namespace pelora
