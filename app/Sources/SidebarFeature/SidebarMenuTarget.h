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
    friend bool operator==(const Row&, const Row&) = default;
  };
  struct Section {
    SidebarList::SectionID id = SidebarList::SectionID::library;
    friend bool operator==(const Section&, const Section&) = default;
  };
  std::variant<Row, Section> value;

  static SidebarMenuTarget row(SidebarItemID id) { return {Row{std::move(id)}}; }
  static SidebarMenuTarget section(SidebarList::SectionID id) { return {Section{id}}; }
  friend bool operator==(const SidebarMenuTarget&, const SidebarMenuTarget&) = default;
};

struct SidebarContextMenu {
  // The targets that have a menu.
  struct Target {
    struct group {
      std::int64_t id = 0;
      friend bool operator==(const group&, const group&) = default;
    };
    struct folder {
      RootURL root;
      friend bool operator==(const folder&, const folder&) = default;
    };
    struct lightroomCatalog {
      AbsoluteURL catalog;
      friend bool operator==(const lightroomCatalog&, const lightroomCatalog&) = default;
    };
    struct lightroomCollection {
      std::int64_t id = 0;
      friend bool operator==(const lightroomCollection&, const lightroomCollection&) = default;
    };
    struct photosCollection {
      PhotosCollectionLocalIdentifier id;
      friend bool operator==(const photosCollection&, const photosCollection&) = default;
    };
    struct groupsSection {
      friend bool operator==(const groupsSection&, const groupsSection&) = default;
    };
    struct sourcesSection {
      friend bool operator==(const sourcesSection&, const sourcesSection&) = default;
    };
    struct folders {
      friend bool operator==(const folders&, const folders&) = default;
    };
    struct photosLibrary {
      friend bool operator==(const photosLibrary&, const photosLibrary&) = default;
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
    friend bool operator==(const Target&, const Target&) = default;
  };
};

}  // namespace pelora

template <>
struct std::hash<pelora::SidebarMenuTarget> {
  std::size_t operator()(const pelora::SidebarMenuTarget& target) const noexcept;
};
