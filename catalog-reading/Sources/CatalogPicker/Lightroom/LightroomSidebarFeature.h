// The Lightroom picker's sidebar: "All Photographs", the catalog's root
// folders with their availability, its collection tree, its flags, star
// ratings, colour labels and capture dates, each with a photo count, and the
// one selected row. Pure state: the picker builds it from the catalog's
// contents each time they load and turns the selection into the grid's scope.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "CatalogPicker/Lightroom/LightroomCatalogClient.h"
#include "CatalogPicker/Shared/DateTree.h"
#include "Coding/Coding.h"
#include "FeatureStore/Effect.h"
#include "LightroomCatalog/LightroomCatalog.h"

namespace pelora {

// What a sidebar row selects; remembered in the picker position. JSON: one
// case key holding an object, the payload under "_0": {"all": {}},
// {"collection": {"_0": 12}}, {"colorLabel": {"_0": "Red"}},
// {"date": {"_0": <date-tree item>}}, {"flag": {"_0": {"picked": {}}}} (an
// unflagged one is {"flag": {}}), {"rating": {"_0": 3}}, {"root": {"_0": 4}},
// {"undated": {}}; exactly one case key (others are not counted) or reading
// fails with "Invalid number of keys found, expected one.".
struct LightroomSidebarItem {
  struct All {
    PELORA_EMPTY_CASE(All, "all")
  };
  struct Collection {
    std::int64_t id = 0;
    PELORA_UNLABELLED_CASE(Collection, "collection", id)
  };
  struct ColorLabel {
    std::string label;
    PELORA_UNLABELLED_CASE(ColorLabel, "colorLabel", label)
  };
  struct Date {
    DateTreeItem item;
    PELORA_UNLABELLED_CASE(Date, "date", item)
  };
  struct Flag {
    std::optional<LightroomCatalog::Flag> flag;  // none: unflagged
    PELORA_UNLABELLED_CASE(Flag, "flag", flag)
  };
  struct Rating {
    std::int64_t rating = 0;
    PELORA_UNLABELLED_CASE(Rating, "rating", rating)
  };
  struct Root {
    std::int64_t id = 0;
    PELORA_UNLABELLED_CASE(Root, "root", id)
  };
  struct Undated {
    PELORA_EMPTY_CASE(Undated, "undated")
  };
  std::variant<All, Collection, ColorLabel, Date, Flag, Rating, Root, Undated> value;

  static LightroomSidebarItem all() { return {All{}}; }
  static LightroomSidebarItem collection(std::int64_t id) { return {Collection{id}}; }
  static LightroomSidebarItem colorLabel(std::string label) { return {ColorLabel{std::move(label)}}; }
  static LightroomSidebarItem date(DateTreeItem item) { return {Date{std::move(item)}}; }
  static LightroomSidebarItem flag(std::optional<LightroomCatalog::Flag> flag) { return {Flag{flag}}; }
  static LightroomSidebarItem rating(std::int64_t rating) { return {Rating{rating}}; }
  static LightroomSidebarItem root(std::int64_t id) { return {Root{id}}; }
  static LightroomSidebarItem undated() { return {Undated{}}; }

  PELORA_SINGLE_VALUE(LightroomSidebarItem, value)
};

// The five colour labels Lightroom Classic offers, in their display order.
enum class LightroomColorLabel { red, yellow, green, blue, purple };
inline constexpr LightroomColorLabel kLightroomColorLabels[] = {LightroomColorLabel::red, LightroomColorLabel::yellow,
                                                                LightroomColorLabel::green, LightroomColorLabel::blue,
                                                                LightroomColorLabel::purple};
// "Red", "Yellow", "Green", "Blue", "Purple".
const char* rawValue(LightroomColorLabel label);
// The label of exactly that text (letter case counts); none for another text.
std::optional<LightroomColorLabel> lightroomColorLabel(std::string_view text);

// One node of the collection tree.
struct LightroomCollectionNode {
  LightroomCatalog::Collection collection;
  std::vector<LightroomCollectionNode> children;

  std::int64_t id() const { return collection.id; }
  // The node's id and those of everything below it.
  std::set<std::int64_t> collectionIds() const;
  bool operator==(const LightroomCollectionNode&) const = default;

  // The top level of the tree, in the delivered order with the quick
  // collection first. A collection whose parent is not listed stands at the
  // top; a set left without children (empty sets dropped bottom up) is left
  // out; a collection on a parent cycle is reachable from nowhere and shown
  // nowhere.
  static std::vector<LightroomCollectionNode> makeTree(const std::vector<LightroomCatalog::Collection>& collections);
  // The first node of that id, depth first, in `nodes`.
  static const LightroomCollectionNode* node(const std::vector<LightroomCollectionNode>& nodes, std::int64_t id);
};

struct LightroomSidebarFeature {
  struct State {
    std::vector<LightroomRootLocation> roots;
    std::vector<LightroomCollectionNode> collections;
    std::vector<DateTreeRow> years;
    LightroomCatalog::PhotoCounts photoCounts;
    std::int64_t undatedPhotoCount = 0;
    std::optional<LightroomSidebarItem> selection = LightroomSidebarItem::all();

    State() = default;
    // The whole sidebar of a catalog's contents, `all` selected.
    explicit State(const LightroomCatalogContents& contents);

    // What the grid shows for the selection; none when nothing is selected
    // or the selected collection or root is gone.
    std::optional<LightroomCatalog::Scope> scope() const;
    // Every photo of the catalog: the flag counts added up.
    std::int64_t totalPhotoCount() const;
    // Picked, then rejected, each when counted (even at 0); never unflagged.
    std::vector<std::pair<LightroomCatalog::Flag, std::int64_t>> flagCounts() const;
    // Five stars down to one, each when counted.
    std::vector<std::pair<std::int64_t, std::int64_t>> ratingCounts() const;
    // Red, yellow, green, blue, purple, then other texts by code point.
    std::vector<std::pair<std::string, std::int64_t>> colorLabelCounts() const;

    bool operator==(const State&) const = default;
  };

  struct selectionChanged {
    std::optional<LightroomSidebarItem> selection;
    PELORA_UNLABELLED_CASE(selectionChanged, "selectionChanged", selection)
  };
  using Action = std::variant<selectionChanged>;

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
