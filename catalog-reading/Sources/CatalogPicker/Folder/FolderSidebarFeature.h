// The folder picker's sidebar: the root's folder tree with photo counts,
// the ratings that occur, and the capture-date tree, with one selected row.
// Pure state: the picker builds it from the index's contents each time they
// load, and turns the selection into the grid's scope.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "CatalogPicker/Shared/DateTree.h"
#include "Coding/Coding.h"
#include "FeatureStore/Effect.h"
#include "FolderCatalog/FolderCatalog.h"

namespace pelora {

// What a sidebar row selects; remembered in the picker position. JSON: one
// case key holding an object, the payload under "_0": {"all": {}},
// {"folder": {"_0": "2024/Trip"}}, {"date": {"_0": <date-tree item>}},
// {"rating": {"_0": 3}}, {"undated": {}}; exactly one case key (others are
// not counted) or reading fails with "Invalid number of keys found,
// expected one.".
struct FolderSidebarItem {
  struct All {
    PELORA_EMPTY_CASE(All, "all")
  };
  struct Folder {
    std::string relativePath;
    PELORA_UNLABELLED_CASE(Folder, "folder", relativePath)
  };
  struct Date {
    DateTreeItem item;
    PELORA_UNLABELLED_CASE(Date, "date", item)
  };
  struct Rating {
    std::int64_t rating = 0;  // -1 rejected, 0 unrated, 1...5 stars
    PELORA_UNLABELLED_CASE(Rating, "rating", rating)
  };
  struct Undated {
    PELORA_EMPTY_CASE(Undated, "undated")
  };
  std::variant<All, Folder, Date, Rating, Undated> value;

  static FolderSidebarItem all() { return {All{}}; }
  static FolderSidebarItem folder(std::string relativePath) { return {Folder{std::move(relativePath)}}; }
  static FolderSidebarItem date(DateTreeItem item) { return {Date{std::move(item)}}; }
  static FolderSidebarItem rating(std::int64_t rating) { return {Rating{rating}}; }
  static FolderSidebarItem undated() { return {Undated{}}; }

  PELORA_SINGLE_VALUE(FolderSidebarItem, value)
};

// One folder of the tree: its path below the root ("" for the root), its
// row title, the photos in it and below it, and its sub-folders in the
// file manager's order.
struct FolderNode {
  std::string relativePath;
  std::string name;
  std::int64_t photoCount = 0;
  std::vector<FolderNode> children;

  bool operator==(const FolderNode&) const = default;

  // The root node over the index's folders (each with the photos directly
  // in it): every folder above a listed one is in the tree too, counts add
  // up the tree, and sub-folders sort as a file manager sorts names (the
  // user's locale, case ignored, digit runs by value; equal ones by bytes).
  // A path listed twice adds its counts.
  static FolderNode makeTree(const std::string& rootName, const std::vector<FolderCatalog::Folder>& folders);
};

struct FolderSidebarFeature {
  struct State {
    std::string rootName;
    std::vector<FolderNode> folders;  // after a load, one node: the root
    std::vector<FolderCatalog::RatingCount> ratings;  // ratings -1...5 only, in the index's order
    std::vector<DateTreeRow> years;
    std::int64_t undatedPhotoCount = 0;
    std::optional<FolderSidebarItem> selection = FolderSidebarItem::all();

    State() = default;
    // The whole sidebar of a root's contents, `all` selected.
    State(std::string rootName, const FolderCatalog::Contents& contents);

    // What the grid shows for the selection; none when nothing is selected.
    std::optional<FolderCatalog::Scope> scope() const;
    // Whether the "Ratings" section shows: some rating other than 0 occurs.
    bool showsRatings() const;

    bool operator==(const State&) const = default;
  };

  struct selectionChanged {
    std::optional<FolderSidebarItem> selection;
    PELORA_UNLABELLED_CASE(selectionChanged, "selectionChanged", selection)
  };
  using Action = std::variant<selectionChanged>;

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
