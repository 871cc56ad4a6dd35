// The whole sidebar outline as one plain value: ordered sections, each an
// ordered tree of rows. The list builder makes a fresh one on every change of
// the sidebar state; the outline compares it with the one it shows (equal:
// nothing to do; equal shape: refresh rows in place; else reload).
//
// A row is identified by its `SidebarItemID` alone, across rebuilds and at
// every depth: no two rows of a list share an id.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ProjectModel/Browsing/SidebarItemID.h"
#include "SidebarFeature/FolderTree.h"

namespace pelora {

struct SidebarList {
  enum class SectionID { library, groups, sources, metadata };

  // An sRGB colour of an icon, kept free of any drawing library; the cells
  // turn it into what they draw with.
  struct Color {
    double red = 0, green = 0, blue = 0, opacity = 1;
    bool operator==(const Color&) const = default;

    static const Color& starYellow();     // 0.97, 0.89, 0.63
    static const Color& gray55();         // the style kit's gray55
    static const Color& warningOrange();  // the style kit's 1.0, 0.62, 0.34
    static const Color& accentGreen();    // the style kit's 0.12, 0.88, 0.64
  };

  // Where a custom symbol image lives: a resource folder, named by the module
  // that owns it. Two resource folders are the same exactly when their names are.
  struct SymbolResources {
    std::string module;
    bool operator==(const SymbolResources&) const = default;

    // The sidebar module's own folder (sidebarResources::folder()).
    static const SymbolResources& sidebar();
  };

  struct Icon {
    std::string symbolName;
    // Absent: a system symbol; present: a custom image in that folder. An icon
    // with a resource folder never equals the same name without one.
    std::optional<SymbolResources> symbolResources;
    // Absent: the cell's default title colour.
    std::optional<Color> color;
    // Point size; absent: 13.
    std::optional<std::int64_t> size;
    bool operator==(const Icon&) const = default;

    static constexpr std::int64_t defaultSize = 13;
    std::int64_t pointSize() const { return size.value_or(defaultSize); }

    static Icon system(std::string name, std::optional<Color> color = std::nullopt,
                       std::optional<std::int64_t> size = std::nullopt) {
      return {std::move(name), std::nullopt, std::move(color), size};
    }

    static const Icon& group();        // "square.stack.3d.down.right" in gray55
    static const Icon& targetGroup();  // the sidebar's "custom.square.stack.3d.down.forward.badge"
    static const Icon& starred();      // "star.square.fill" in starYellow
    static const Icon& rejected();     // "xmark.app" in warningOrange
    // The icon of a folder tree node; the status decides before the watch.
    static Icon folder(const FolderTree::Node& node, bool isTopLevel);
    // The icon of a metadata group row; nothing for every other id.
    static std::optional<Icon> facet(const SidebarItemID& id);
  };

  // The dragged contents a row takes, as bits; empty accepts nothing.
  struct DropKinds {
    std::int64_t rawValue = 0;
    static constexpr std::int64_t photoItemsBit = 1;  // photos of this project
    static constexpr std::int64_t urlsBit = 2;        // file URLs from elsewhere

    static constexpr DropKinds none() { return {0}; }
    static constexpr DropKinds photoItems() { return {photoItemsBit}; }
    static constexpr DropKinds urls() { return {urlsBit}; }
    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr bool contains(DropKinds other) const { return (rawValue & other.rawValue) == other.rawValue; }
    friend constexpr DropKinds operator|(DropKinds a, DropKinds b) { return {a.rawValue | b.rawValue}; }
    friend constexpr DropKinds operator&(DropKinds a, DropKinds b) { return {a.rawValue & b.rawValue}; }
    bool operator==(const DropKinds&) const = default;
  };

  struct Row {
    SidebarItemID id;
    std::string title;  // also where an inline rename starts
    std::optional<std::string> toolTip;
    std::optional<Icon> icon;  // absent: the title takes the icon's place
    std::optional<std::int64_t> badge;  // absent or 0: no badge
    std::vector<Row> children;
    bool isDimmed = false;
    bool isRenamable = false;
    DropKinds accepts;
    bool operator==(const Row&) const = default;
  };

  struct Section {
    SectionID id = SectionID::library;
    // Absent: no header row; the rows stand at the outline's top level.
    std::optional<std::string> title;
    std::vector<Row> rows;
    bool isReorderable = false;  // rows may be dragged among each other
    bool operator==(const Section&) const = default;
  };

  // The structure of a list without its content: ids, nesting, order, and
  // whether each section has a header.
  struct RowShape {
    SidebarItemID id;
    std::vector<RowShape> children;
    bool operator==(const RowShape&) const = default;
  };
  struct SectionShape {
    SectionID id = SectionID::library;
    bool hasTitle = false;
    bool isReorderable = false;
    std::vector<RowShape> rows;
    bool operator==(const SectionShape&) const = default;
  };

  std::vector<Section> sections;

  std::vector<SectionShape> shape() const;
  // shape() == other.shape(), without building either.
  bool hasSameShape(const SidebarList& other) const;

  // Lookups by identity, at any depth; nothing when absent.
  const Section* section(SectionID id) const;
  const Row* row(const SidebarItemID& id) const;
  // The section that holds the row `id` at any depth.
  const Section* sectionOf(const SidebarItemID& id) const;

  bool operator==(const SidebarList&) const = default;
};

}  // namespace pelora
