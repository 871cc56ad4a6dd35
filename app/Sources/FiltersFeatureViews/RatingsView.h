// The star-rating section of the filter bar: the no-star button, a divider,
// then the operator toggle and five stars. Symbols fill to show the filter in
// effect; buttons the sidebar item fixes are disabled at half opacity.
#pragma once

#include <QWidget>
#include <array>

#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"
#include "FiltersFeature/RatingsFeature.h"

namespace pelora {

class FilterButton;

class RatingsView : public QWidget {
 public:
  using Store = StoreView<RatingsFeature::State, RatingsFeature::Action>;
  explicit RatingsView(Store store, QWidget* parent = nullptr);

  // What the row shows.
  struct Display {
    RatingFilter filter = RatingFilter::all();  // in effect
    RatingOperator ratingOperator = RatingOperator::atLeast;
    bool isNoStarDisabled = false;
    bool isRatingFixed = false;
    bool operator==(const Display&) const = default;
  };
  static Display display(const RatingsFeature::State& state);

  FilterButton* noStarButton() const { return noStar_; }
  FilterButton* operatorButton() const { return operator_; }
  FilterButton* starButton(Rating rating) const { return stars_[std::size_t(rawValue(rating)) - 1]; }
  const Display& shown() const { return shown_; }
  // Whether star `rating` is drawn filled; whether the no-star symbol is.
  bool isStarFilled(Rating rating) const;
  bool isNoStarFilled() const;
  bool isHoverStarred() const { return isHoverStarred_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void apply(const Display& display);
  void updateLevels();

  Store store_;
  FilterButton* noStar_;
  FilterButton* operator_;
  std::array<FilterButton*, 5> stars_{};
  QWidget* starGroup_;
  Display shown_;
  bool isHoverStarred_ = false;
  bool isHoverUnstarred_ = false;
  WidgetBindings bindings_;
};

}  // namespace pelora
