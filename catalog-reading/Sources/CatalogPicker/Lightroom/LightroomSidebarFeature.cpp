/*
 * Turns a catalog's contents into sidebar rows and the selected row into a scope for the grid. The
 * flat collection list becomes a tree once, when the state is built, and `scope()` later searches
 * that same tree, so a collection left out of it cannot be selected either. The count methods
 * derive their ordered rows from the stored counts on each call. The reducer only records the
 * selection; the picker asks for the scope afterwards.
 */
#include "CatalogPicker/Lightroom/LightroomSidebarFeature.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "UnicodeText/UnicodeText.h"

namespace pelora {

namespace {

using Catalog = LightroomCatalog;
using Kind = Catalog::Collection::Kind;

// The pointers refer to elements of the vector given to `makeTree`, which must stay unchanged
// while the tree is built; the finished nodes hold copies.
struct CollectionTreeInput {
  // Parent id (none: the top) to the collections under it, in delivered order.
  std::map<std::optional<std::int64_t>, std::vector<const Catalog::Collection*>> children;
};

// Builds the nodes under `parent`, depth first. `onPath` holds the ids from the top down to the
// current node, not every id seen so far. If id 1 stands at the top and is listed again under its
// own child 2, the second 1 is skipped and the recursion ends.
std::vector<LightroomCollectionNode> build(const CollectionTreeInput& input, std::optional<std::int64_t> parent,
                                           std::set<std::int64_t>& onPath) {
  std::vector<LightroomCollectionNode> nodes;
  const auto group = input.children.find(parent);
  if (group == input.children.end()) return nodes;
  for (const Catalog::Collection* collection : group->second) {
    // A collection listed twice, or a malformed chain, never recurses forever.
    if (!onPath.insert(collection->id).second) continue;
    LightroomCollectionNode node{*collection, build(input, collection->id, onPath)};
    // Taken off the path before the check below, so that a dropped set does not block the same id
    // elsewhere in the tree.
    onPath.erase(collection->id);
    // Checked after the children are built, so emptiness travels upwards: if set 5 holds only the
    // empty set 6, 6 is dropped first and then 5. Other kinds stay without children.
    if (collection->kind == Kind::collectionSet && node.children.empty()) continue;
    nodes.push_back(std::move(node));
  }
  return nodes;
}

void collectIds(const LightroomCollectionNode& node, std::set<std::int64_t>& ids) {
  ids.insert(node.collection.id);
  for (const auto& child : node.children) collectIds(child, ids);
}

}  // namespace

const char* rawValue(LightroomColorLabel label) {
  switch (label) {
    case LightroomColorLabel::red: return "Red";
    case LightroomColorLabel::yellow: return "Yellow";
    case LightroomColorLabel::green: return "Green";
    case LightroomColorLabel::blue: return "Blue";
    case LightroomColorLabel::purple: return "Purple";
  }
  return "";
}

std::optional<LightroomColorLabel> lightroomColorLabel(std::string_view text) {
  for (LightroomColorLabel label : kLightroomColorLabels)
    if (text == rawValue(label)) return label;
  return std::nullopt;
}

// Works on the finished tree, so the ids of empty sets dropped by `makeTree` are not included.
std::set<std::int64_t> LightroomCollectionNode::collectionIds() const {
  std::set<std::int64_t> ids;
  collectIds(*this, ids);
  return ids;
}

std::vector<LightroomCollectionNode> LightroomCollectionNode::makeTree(const std::vector<Catalog::Collection>& collections) {
  std::set<std::int64_t> ids;
  // All ids are gathered before any parent is looked up, because a child may be listed ahead of
  // its parent.
  for (const auto& collection : collections) ids.insert(collection.id);
  CollectionTreeInput input;
  for (const auto& collection : collections) {
    std::optional<std::int64_t> parent;
    // A parent id of 9 that no collection has leaves `parent` empty, which files the collection
    // under the top. Two collections naming each other as parent both pass this test, so neither
    // gets into the top group that `build` starts from.
    if (collection.parentId && ids.contains(*collection.parentId)) parent = collection.parentId;
    input.children[parent].push_back(&collection);
  }
  std::set<std::int64_t> onPath;
  auto top = build(input, std::nullopt, onPath);
  // Stable, so the remaining top-level nodes keep their delivered order; deeper levels are not
  // touched.
  std::stable_partition(top.begin(), top.end(),
                        [](const LightroomCollectionNode& node) { return node.collection.kind == Kind::quickCollection; });
  return top;
}

// The result points into `nodes` and is valid only until that tree is changed or destroyed; it is
// null when the id is not found.
const LightroomCollectionNode* LightroomCollectionNode::node(const std::vector<LightroomCollectionNode>& nodes,
                                                             std::int64_t id) {
  for (const auto& candidate : nodes) {
    if (candidate.collection.id == id) return &candidate;
    if (const auto* found = node(candidate.children, id)) return found;
  }
  return nullptr;
}

LightroomSidebarFeature::State::State(const LightroomCatalogContents& contents)
    : roots(contents.roots),
      collections(LightroomCollectionNode::makeTree(contents.collections)),
      photoCounts(contents.photoCounts),
      undatedPhotoCount(contents.undatedPhotoCount) {
  // The date tree has its own day type, so the catalog's days are converted here and converted
  // back in `scope()`.
  std::vector<std::pair<CalendarDay, std::int64_t>> days;
  days.reserve(contents.captureDays.size());
  for (const auto& entry : contents.captureDays)
    days.emplace_back(CalendarDay{entry.day.year, entry.day.month, entry.day.day}, entry.photoCount);
  years = DateTreeRow::makeYearRows(days);
}

// Collections, dates and roots are checked and may give no scope. Labels, flags and ratings are
// passed on unchecked, so a remembered rating of 4 still gives a scope when no photo has four
// stars.
std::optional<Catalog::Scope> LightroomSidebarFeature::State::scope() const {
  if (!selection) return std::nullopt;
  using Item = LightroomSidebarItem;
  return std::visit(
      [&](const auto& item) -> std::optional<Catalog::Scope> {
        using T = std::decay_t<decltype(item)>;
        if constexpr (std::is_same_v<T, Item::All>) {
          return Catalog::Scope::all();
        } else if constexpr (std::is_same_v<T, Item::Undated>) {
          return Catalog::Scope::undated();
        } else if constexpr (std::is_same_v<T, Item::Collection>) {
          const auto* node = LightroomCollectionNode::node(collections, item.id);
          if (!node) return std::nullopt;
          // The whole subtree is passed, so selecting set 3 with collections 4 and 5 in it asks
          // for 3, 4 and 5.
          return Catalog::Scope::collections(node->collectionIds());
        } else if constexpr (std::is_same_v<T, Item::Date>) {
          const auto [first, last] = item.item.dayRange();
          // A damaged month (outside 1...12) covers no day.
          if (!first.isRealDay() || !last.isRealDay()) return std::nullopt;
          return Catalog::Scope::captureDays({first.year, first.month, first.day}, {last.year, last.month, last.day});
        } else if constexpr (std::is_same_v<T, Item::ColorLabel>) {
          return Catalog::Scope::colorLabel(item.label);
        } else if constexpr (std::is_same_v<T, Item::Flag>) {
          return Catalog::Scope::flag(item.flag);
        } else if constexpr (std::is_same_v<T, Item::Rating>) {
          return Catalog::Scope::rating(item.rating);
        } else {
          // Only the id is compared, so a root whose folder is not found on this machine still
          // gives its scope.
          for (const auto& location : roots)
            if (location.root.id == item.id) return Catalog::Scope::root(item.id);
          return std::nullopt;
        }
      },
      selection->value);
}

// This relies on the unflagged photos having an entry of their own: 90 unflagged, 8 picked and 2
// rejected give 100.
std::int64_t LightroomSidebarFeature::State::totalPhotoCount() const {
  std::int64_t total = 0;
  for (const auto& [flag, count] : photoCounts.flags) total += count;
  return total;
}

std::vector<std::pair<Catalog::Flag, std::int64_t>> LightroomSidebarFeature::State::flagCounts() const {
  std::vector<std::pair<Catalog::Flag, std::int64_t>> counts;
  for (Catalog::Flag flag : {Catalog::Flag::picked, Catalog::Flag::rejected})
    if (auto found = photoCounts.flags.find(flag); found != photoCounts.flags.end()) counts.emplace_back(flag, found->second);
  return counts;
}

std::vector<std::pair<std::int64_t, std::int64_t>> LightroomSidebarFeature::State::ratingCounts() const {
  std::vector<std::pair<std::int64_t, std::int64_t>> counts;
  // Counting down sets the row order, and a count stored under 0 or any number outside 1 to 5 is
  // not shown.
  for (std::int64_t rating = 5; rating >= 1; --rating)
    if (auto found = photoCounts.ratings.find(rating); found != photoCounts.ratings.end())
      counts.emplace_back(rating, found->second);
  return counts;
}

std::vector<std::pair<std::string, std::int64_t>> LightroomSidebarFeature::State::colorLabelCounts() const {
  std::vector<std::pair<std::string, std::int64_t>> counts(photoCounts.colorLabels.begin(), photoCounts.colorLabels.end());
  // Known labels sort by their enumerator, 0 to 4, and every other text shares 5, so "Holiday",
  // "Blue" and "Red" come out as Red, Blue, Holiday. The 5 must stay above the last enumerator if
  // a label is added.
  auto key = [](const std::string& text) {
    const auto label = lightroomColorLabel(text);
    return label ? int(*label) : 5;
  };
  std::stable_sort(counts.begin(), counts.end(), [&](const auto& a, const auto& b) {
    const int ka = key(a.first), kb = key(b.first);
    if (ka != kb) return ka < kb;
    return canonicallyLess(a.first, b.first);
  });
  return counts;
}

Effect<LightroomSidebarFeature::Action> LightroomSidebarFeature::reduce(State& state, const Action& action) const {
  // `selectionChanged` is the only alternative, so `std::get` finds it; with a second one this
  // line would throw for the other action.
  state.selection = std::get<selectionChanged>(action).selection;
  return {};
}

}  // namespace pelora
