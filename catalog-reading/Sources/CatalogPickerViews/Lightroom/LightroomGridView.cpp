/*
 * Builds the Lightroom filter menu and keeps its ticks in step with the filter. A choice copies
 * filter_, changes one part and hands the copy to filterChanged. After construction filter_ itself
 * changes only in setFilter, so the owner has to pass the accepted filter back, or the next choice
 * starts from the old one.
 */
#include "CatalogPickerViews/Lightroom/LightroomGridView.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include <set>

#include "CatalogPicker/Lightroom/LightroomSidebarFeature.h"
#include "CatalogPickerViews/PickerGridViewDefinitions.h"

namespace pelora {

namespace {

using Flag = LightroomCatalog::Flag;
using FlagSet = std::set<std::optional<Flag>>;

// The constructor makes the entries in this order and setFilter matches them by index. A nullopt
// in a set is the unflagged case.
const std::vector<std::pair<const char*, FlagSet>>& flagChoices() {
  static const std::vector<std::pair<const char*, FlagSet>> choices{
      {"Any Flag", {Flag::picked, std::nullopt, Flag::rejected}},
      {"Picked", {Flag::picked}},
      {"Unflagged", {std::nullopt}},
      {"Rejected", {Flag::rejected}},
  };
  return choices;
}

}  // namespace

// rating_ is initialised through a lambda so that the flag entries are in the menu before
// RatingPicker is built on the same content. The lambda fills flagEntries_, which must stay
// declared before rating_, because members are constructed in order of declaration.
LightroomFilterMenu::LightroomFilterMenu(QWidget* parent)
    : FilterMenu(parent), filter_(openLightroomFilter()), rating_([this] {
        // The flags come first in the menu, then the rating.
        content()->addSection(QStringLiteral("Flag"));
        auto* group = new QActionGroup(content());
        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);  // a set of none of the four
        for (const auto& [title, flags] : flagChoices()) {
          QAction* action = content()->addAction(QString::fromUtf8(title));
          action->setCheckable(true);
          group->addAction(action);
          flagEntries_.push_back(action);
          QObject::connect(action, &QAction::triggered, content(), [this, set = flags] {
            LightroomCatalog::Filter changed = filter_;
            changed.flags = set;
            if (filterChanged) filterChanged(changed);
          });
        }
        return content();
      }()) {
  rating_.minimumRatingChanged = [this](std::optional<std::int64_t> rating) {
    LightroomCatalog::Filter changed = filter_;
    changed.minimumRating = rating;
    if (filterChanged) filterChanged(changed);
  };
  content()->addSection(QStringLiteral("Color Label"));
  auto* group = new QActionGroup(content());
  // Entry 0 is "Any Color Label" and entry i is kLightroomColorLabels[i - 1]; setFilter counts on
  // this offset.
  std::vector<std::optional<std::string>> labels{std::nullopt};
  for (LightroomColorLabel label : kLightroomColorLabels) labels.emplace_back(rawValue(label));
  for (const auto& label : labels) {
    QAction* action = content()->addAction(label ? QString::fromStdString(*label) : QStringLiteral("Any Color Label"));
    action->setCheckable(true);
    group->addAction(action);
    colorLabelEntries_.push_back(action);
    QObject::connect(action, &QAction::triggered, content(), [this, label] {
      LightroomCatalog::Filter changed = filter_;
      // A choice replaces the whole set with one label, and "Any Color Label" removes the set.
      if (label) changed.colorLabels = std::set<std::string>{*label};
      else changed.colorLabels.reset();
      if (filterChanged) filterChanged(changed);
    });
  }
  // Comes last because setFilter indexes both lists of entries, which have to be filled by then.
  setFilter(filter_);
}

void LightroomFilterMenu::setFilter(const LightroomCatalog::Filter& filter) {
  filter_ = filter;
  setActive(filter != openLightroomFilter());
  const auto& choices = flagChoices();
  // setChecked does not emit triggered, so this reports no change to filterChanged. A set that
  // equals none of the four, such as picked with unflagged, leaves every flag entry without a
  // tick.
  for (std::size_t i = 0; i < choices.size(); ++i) flagEntries_[i]->setChecked(choices[i].second == filter.flags);
  rating_.setMinimumRating(filter.minimumRating);
  // The first label of the set, in its order; none for any.
  std::optional<std::string> shown;
  // An empty set counts as no set and ticks entry 0; a label outside kLightroomColorLabels ticks
  // no entry.
  if (filter.colorLabels && !filter.colorLabels->empty()) shown = *filter.colorLabels->begin();
  for (std::size_t i = 0; i < colorLabelEntries_.size(); ++i) {
    const bool isAny = i == 0;
    colorLabelEntries_[i]->setChecked(isAny ? !shown : (shown && *shown == rawValue(kLightroomColorLabels[i - 1])));
  }
}

template class PickerGridView<LightroomGridFeature, LightroomFilterMenu>;

}  // namespace pelora
