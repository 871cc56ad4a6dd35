// What a right-click in the sidebar hit, and the targets among those that
// have a context menu. The menus themselves are entry lists of the section
// views; this is only the choice of menu.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "PhotosLibraryClient/PhotosLibraryClient.h"
#include "ProjectModel/Browsing/SidebarItemID.h"
#include "RootedPaths/RootedPaths.h"
#include "SidebarFeature/SidebarList.h"

namespace pelora {

// A row or a section header.
struct SidebarMenuTarget {
  struct Row {
    SidebarItemID id;
    bool operator==(const Row&) const = default;
  };
  struct Section {
    SidebarList::SectionID id = SidebarList::SectionID::library;
    bool operator==(const Section&) const = default;
  };
  std::variant<Row, Section> value;

  static SidebarMenuTarget row(SidebarItemID id) { return {Row{std::move(id)}}; }
  static SidebarMenuTarget section(SidebarList::SectionID id) { return {Section{id}}; }
  bool operator==(const SidebarMenuTarget&) const = default;
};

struct SidebarContextMenu {
  // The targets that have a menu.
  struct Target {
    struct group {
      std::int64_t id = 0;
      bool operator==(const group&) const = default;
    };
    struct folder {
      RootURL root;
      bool operator==(const folder&) const = default;
    };
    struct lightroomCatalog {
      AbsoluteURL catalog;
      bool operator==(const lightroomCatalog&) const = default;
    };
    struct lightroomCollection {
      std::int64_t id = 0;
      bool operator==(const lightroomCollection&) const = default;
    };
    struct photosCollection {
      PhotosCollectionLocalIdentifier id;
      bool operator==(const photosCollection&) const = default;
    };
    struct groupsSection {
      bool operator==(const groupsSection&) const = default;
    };
    struct sourcesSection {
      bool operator==(const sourcesSection&) const = default;
    };
    struct folders {
      bool operator==(const folders&) const = default;
    };
    struct photosLibrary {
      bool operator==(const photosLibrary&) const = default;
    };
    std::variant<group, folder, lightroomCatalog, lightroomCollection, photosCollection, groupsSection,
                 sourcesSection, folders, photosLibrary>
        value;

    // The menu of a right-clicked target; nothing when it has none (the
    // library rows, every metadata row, the Metadata header). The outline's
    // "has a menu" answer is whether this gives a value.
    static std::optional<Target> make(const SidebarMenuTarget& menuTarget);

    template <class Case>
    const Case* as() const {
      return std::get_if<Case>(&value);
    }
    bool operator==(const Target&) const = default;
  };
};

}  // namespace pelora

template <>
struct std::hash<pelora::SidebarMenuTarget> {
  std::size_t operator()(const pelora::SidebarMenuTarget& target) const noexcept;
};
