/*
 * Builds the sidebar's rows from the index's contents and translates the selected row into the
 * scope the grid reads. The folder tree takes two passes: the flat folder list is first turned
 * into child lists and photo counts keyed by path, then a recursion from the root path ""
 * assembles the nodes and adds the counts upwards. Ratings and capture days are filtered or
 * grouped in the same constructor. Selecting a row only stores it; the scope is worked out from it
 * when asked for.
 */
#include "CatalogPicker/Folder/FolderSidebarFeature.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "LocalizedText/LocalizedStandardOrder.h"

namespace pelora {

namespace {

// Empty parts are dropped, so "" and "/" both give no parts, which makes them the root folder.
std::vector<std::string> components(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (c == '/') {
      if (!part.empty()) parts.push_back(std::move(part));
      // A moved-from string has unspecified content, so it is cleared before the next component is
      // collected.
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(std::move(part));
  return parts;
}

// A top-level path such as "2024" has the parent "", the key under which the root's own children
// are listed.
std::string parentOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string lastComponent(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct FolderTreeInput {
  std::map<std::string, std::vector<std::string>> childrenOf;  // parent path -> child paths
  std::map<std::string, std::int64_t> counts;
  const std::string& rootName;
};

// Works depth-first, so a child's total is complete before it is added: with 2 photos directly in
// "2024" and 3 in "2024/Trip", the node of "2024" gets 5.
FolderNode makeNode(const std::string& path, const FolderTreeInput& input) {
  FolderNode node;
  node.relativePath = path;
  node.name = path.empty() ? input.rootName : lastComponent(path);
  auto own = input.counts.find(path);
  node.photoCount = own == input.counts.end() ? 0 : own->second;
  if (auto found = input.childrenOf.find(path); found != input.childrenOf.end())
    for (const auto& child : found->second) {
      node.children.push_back(makeNode(child, input));
      node.photoCount += node.children.back().photoCount;
    }
  return node;
}

}  // namespace

FolderNode FolderNode::makeTree(const std::string& rootName, const std::vector<FolderCatalog::Folder>& folders) {
  FolderTreeInput input{{}, {}, rootName};
  std::set<std::string> paths;
  for (const auto& folder : folders) {
    // Normalised to its components, so "a//b/" and "a/b" are one folder.
    const auto parts = components(folder.relativePath);
    std::string joined;
    // Every prefix is entered, so "2024/Trip" alone also yields "2024"; the set keeps one copy
    // however many folders share it.
    for (std::size_t k = 0; k < parts.size(); ++k) {
      joined += (k ? "/" : "") + parts[k];
      paths.insert(joined);
    }
    input.counts[joined] += folder.photoCount;
  }
  for (const auto& path : paths) input.childrenOf[parentOf(path)].push_back(path);
  const LocalizedStandardOrder order = LocalizedStandardOrder::current();
  // Sorted before the nodes are made, because makeNode takes the children in the order it finds
  // them.
  for (auto& [parent, children] : input.childrenOf)
    std::sort(children.begin(), children.end(), [&](const std::string& a, const std::string& b) { return order(a, b); });
  return makeNode("", input);
}

FolderSidebarFeature::State::State(std::string name, const FolderCatalog::Contents& contents)
    : rootName(std::move(name)), undatedPhotoCount(contents.undatedPhotoCount) {
  // Uses the member `rootName`; the parameter `name` has already been moved from.
  folders.push_back(FolderNode::makeTree(rootName, contents.folders));
  for (const auto& entry : contents.ratings)
    if (entry.rating >= -1 && entry.rating <= 5) ratings.push_back(entry);
  std::vector<std::pair<CalendarDay, std::int64_t>> days;
  days.reserve(contents.captureDays.size());
  for (const auto& entry : contents.captureDays)
    days.emplace_back(CalendarDay{entry.day.year, entry.day.month, entry.day.day}, entry.photoCount);
  years = DateTreeRow::makeYearRows(days);
}

std::optional<FolderCatalog::Scope> FolderSidebarFeature::State::scope() const {
  if (!selection) return std::nullopt;
  using Item = FolderSidebarItem;
  return std::visit(
      [](const auto& item) -> FolderCatalog::Scope {
        using T = std::decay_t<decltype(item)>;
        if constexpr (std::is_same_v<T, Item::All>) return FolderCatalog::Scope::all();
        else if constexpr (std::is_same_v<T, Item::Undated>) return FolderCatalog::Scope::undated();
        else if constexpr (std::is_same_v<T, Item::Folder>) return FolderCatalog::Scope::folder(item.relativePath);
        else if constexpr (std::is_same_v<T, Item::Rating>) return FolderCatalog::Scope::rating(item.rating);
        else {
          // A date row becomes the range from its first to its last day.
          const auto [first, last] = item.item.dayRange();
          return FolderCatalog::Scope::captureDays({first.year, first.month, first.day}, {last.year, last.month, last.day});
        }
      },
      selection->value);
}

bool FolderSidebarFeature::State::showsRatings() const {
  // With unrated photos only, filtering by rating would divide nothing, so 0 alone does not count.
  return std::any_of(ratings.begin(), ratings.end(), [](const auto& entry) { return entry.rating != 0; });
}

Effect<FolderSidebarFeature::Action> FolderSidebarFeature::reduce(State& state, const Action& action) const {
  state.selection = std::get<selectionChanged>(action).selection;
  return {};
}

}  // namespace pelora
