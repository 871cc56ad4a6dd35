/*
 * Shows the rating filter as a row of buttons and sends clicks on them to the store. A click
 * changes nothing in the view directly: the new state comes back through the binding as a Display,
 * which apply stores in shown_. The paint callbacks and the level rules read shown_, so it must be
 * set before either runs. Hovering is the one thing kept locally, in two flags that the event
 * filter sets.
 */
#include "FiltersFeatureViews/RatingsView.h"

#include <QEvent>
#include <QHBoxLayout>

#include "AppCommand/Help.h"
#include "FiltersFeatureViews/FilterCommands.h"
#include "FiltersFeatureViews/FilterSymbols.h"
#include "FiltersFeatureViews/FiltersStyles.h"

namespace pelora {

namespace {

using R = RatingsFeature;

QFont controlFont() { return systemFont(12); }

// Yields the star count for both the exact and the at-least filter, and nothing for other filters,
// so callers can also use it to ask whether a star filter is in effect.
std::optional<Rating> starsOf(const RatingFilter& filter) {
  if (const auto* e = std::get_if<RatingFilter::Exactly>(&filter.value)) return e->rating;
  if (const auto* a = std::get_if<RatingFilter::AtLeast>(&filter.value)) return a->rating;
  return std::nullopt;
}

QString starHelp(Rating rating, RatingOperator op) {
  return QStringLiteral("Show photos with ") + QString::fromStdString(ratingShortText(rating)) +
         (op == RatingOperator::atLeast ? QStringLiteral(" and higher") : QStringLiteral(" only"));
}

}  // namespace

RatingsView::Display RatingsView::display(const RatingsFeature::State& state) {
  return {state.ratingFilter(), state.ratingOperator(), state.isNoStarDisabled(), state.isRatingFixed()};
}

// Fills every star up to the chosen one: with a filter of 3 stars, stars 1 to 3 are filled and 4
// and 5 are not. Exactly 3 and at least 3 fill alike; the operator symbol tells them apart.
bool RatingsView::isStarFilled(Rating rating) const {
  const auto stars = starsOf(shown_.filter);
  return stars && rawValue(*stars) >= rawValue(rating);
}

bool RatingsView::isNoStarFilled() const { return std::holds_alternative<RatingFilter::Unstarred>(shown_.filter.value); }

RatingsView::RatingsView(Store store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
  setObjectName("RatingsView");
  const QFont font = controlFont();
  const QSizeF symbol = symbolSize(font);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);

  // The callback looks at shown_ when it paints, so a repaint is enough to switch between the
  // filled and the outlined symbol.
  noStar_ = new FilterButton(symbol, [this](QPainter& p, const QRectF& box, const QColor& color) {
    paintFilterSymbol(p, isNoStarFilled() ? FilterSymbol::starSlashFill : FilterSymbol::starSlash, box, color);
  }, this);
  noStar_->setAction([this] { store_.send(R::ratingButtonTapped{std::nullopt}); });
  setHelp(noStar_, QStringLiteral("Show photos with no star"), filterByRatingShortcut(std::nullopt));
  noStar_->installEventFilter(this);
  row->addWidget(noStar_);
  row->addWidget(new VerticalDivider(this));

  starGroup_ = new QWidget(this);
  // The hover is watched on the group, not on each star, so the operator and all stars brighten
  // together and stay so while the pointer moves from one to the next.
  starGroup_->setAttribute(Qt::WA_Hover);
  starGroup_->installEventFilter(this);
  auto* group = new QHBoxLayout(starGroup_);
  group->setContentsMargins(0, 0, 0, 0);
  group->setSpacing(2);
  operator_ = new FilterButton(operatorSymbolSize(font), [this, font](QPainter& p, const QRectF& box, const QColor& color) {
    paintOperatorSymbol(p, box, shown_.ratingOperator == RatingOperator::atLeast, color, font);
  }, starGroup_);
  operator_->setAction([this] { store_.send(R::ratingOperatorButtonTapped{}); });
  group->addWidget(operator_);
  group->addSpacing(5);
  for (Rating rating : kAllRatings) {
    auto* star = new FilterButton(symbol, [this, rating](QPainter& p, const QRectF& box, const QColor& color) {
      paintFilterSymbol(p, isStarFilled(rating) ? FilterSymbol::starFill : FilterSymbol::star, box, color);
    }, starGroup_);
    star->setAction([this, rating] { store_.send(R::ratingButtonTapped{rating}); });
    // Ratings count from 1 and the array from 0, so 5 stars sit at index 4. starButton uses the
    // same mapping.
    stars_[std::size_t(rawValue(rating)) - 1] = star;
    group->addWidget(star);
  }
  row->addWidget(starGroup_);

  shown_.filter = RatingFilter::unstarred();  // differs from any first display, so apply runs fully
  bindings_.observe(store_, this, &RatingsView::display, [](RatingsView* view, const Display& d) { view->apply(d); });
}

void RatingsView::apply(const Display& display) {
  shown_ = display;
  noStar_->setEnabled(!display.isNoStarDisabled);
  operator_->setEnabled(!display.isRatingFixed);
  for (FilterButton* star : stars_) star->setEnabled(!display.isRatingFixed);
  operator_->setToolTip(display.ratingOperator == RatingOperator::atLeast
                            ? QStringLiteral("Show photos with the selected star and higher")
                            : QStringLiteral("Show photos with only the selected star"));
  // The help text ends in "and higher" or "only" depending on the operator, so it is renewed for
  // every star whenever the display changes.
  for (Rating rating : kAllRatings)
    setHelp(starButton(rating), starHelp(rating, display.ratingOperator), filterByRatingShortcut(rating));
  updateLevels();
  // The search is recursive, so it also finds the buttons inside starGroup_. Their fill depends on
  // shown_, which the buttons do not know about, hence the explicit repaint.
  for (QWidget* w : findChildren<FilterButton*>()) w->update();
}

// A side is primary when its filter is in effect or the pointer is over it. With a 3 star filter
// and no hover, the stars and operator are primary and the no-star button secondary.
void RatingsView::updateLevels() {
  const bool unstarred = std::holds_alternative<RatingFilter::Unstarred>(shown_.filter.value);
  noStar_->setLevel(unstarred || isHoverUnstarred_ ? HierarchicalLevel::primary : HierarchicalLevel::secondary);
  const auto starLevel = starsOf(shown_.filter) || isHoverStarred_ ? HierarchicalLevel::primary : HierarchicalLevel::secondary;
  operator_->setLevel(starLevel);
  for (FilterButton* star : stars_) star->setLevel(starLevel);
}

// Hover and plain enter events can both arrive for one movement; setting the flags twice does no
// harm. The base result is returned, so the buttons still get their events.
bool RatingsView::eventFilter(QObject* watched, QEvent* event) {
  const bool enter = event->type() == QEvent::HoverEnter || event->type() == QEvent::Enter;
  const bool leave = event->type() == QEvent::HoverLeave || event->type() == QEvent::Leave;
  if (enter || leave) {
    if (watched == noStar_) isHoverUnstarred_ = enter;
    if (watched == starGroup_) isHoverStarred_ = enter;
    updateLevels();
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace pelora
