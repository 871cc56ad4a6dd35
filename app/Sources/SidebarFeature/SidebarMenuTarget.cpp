/*
 * Chooses the context menu target for a right-clicked row or section header, and hashes what was
 * clicked. `make` settles section headers by their id first, then tries the row id's cases one by
 * one; no match means no menu. The hash takes in the same alternative and id that equality
 * compares, so equal targets hash alike.
 */
#include "SidebarFeature/SidebarMenuTarget.h"

#include "Coding/Hashing.h"

namespace pelora {

using T = SidebarContextMenu::Target;

std::optional<T> T::make(const SidebarMenuTarget& menuTarget) {
  if (const auto* section = std::get_if<SidebarMenuTarget::Section>(&menuTarget.value)) {
    switch (section->id) {
      case SidebarList::SectionID::groups: return T{groupsSection{}};
      case SidebarList::SectionID::sources: return T{sourcesSection{}};
      case SidebarList::SectionID::library:
      case SidebarList::SectionID::metadata: return std::nullopt;
    }
    // Keeps a section with an unlisted id from reaching the `std::get` below, which would throw
    // for it.
    return std::nullopt;
  }
  // Sections have all returned by now, so the value holds a row.
  const SidebarItemID& id = std::get<SidebarMenuTarget::Row>(menuTarget.value).id;
  using I = SidebarItemID;
  if (const auto* row = id.as<I::Group>()) return T{group{row->id}};
  if (const auto* row = id.as<I::Folder>()) return T{folder{row->root}};
  if (const auto* row = id.as<I::LightroomCatalog>()) return T{lightroomCatalog{row->catalog}};
  if (const auto* row = id.as<I::LightroomCollection>()) return T{lightroomCollection{row->id}};
  if (const auto* row = id.as<I::PhotosCollection>()) return T{photosCollection{row->localIdentifier}};
  if (id.is<I::Folders>()) return T{folders{}};
  if (id.is<I::PhotosLibrary>()) return T{photosLibrary{}};
  return std::nullopt;
}

}  // namespace pelora

std::size_t std::hash<pelora::SidebarMenuTarget>::operator()(const pelora::SidebarMenuTarget& target) const noexcept {
  // 0 and the row's id, or 1 and the section's id.
  pelora::Hasher hasher;
  // The leading number keeps a row and a section apart even where their ids feed the hasher alike.
  if (const auto* row = std::get_if<pelora::SidebarMenuTarget::Row>(&target.value)) {
    hasher.combine(std::int64_t(0));
    hasher.combine(row->id);
  } else {
    hasher.combine(std::int64_t(1));
    hasher.combine(static_cast<std::int64_t>(std::get<pelora::SidebarMenuTarget::Section>(target.value).id));
  }
  return hasher.finalize();
}
