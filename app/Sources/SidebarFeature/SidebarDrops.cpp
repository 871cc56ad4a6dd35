#include "SidebarFeature/SidebarDrops.h"

#include <exception>

namespace pelora {

using L = SidebarList;

const UTType& sidebarRowType() {
  static const UTType type("co.sorvanel.pelora.sidebarRow");
  return type;
}

std::optional<std::string> sidebarRowPayload(const SidebarList& list, const SidebarItemID& row) {
  const L::Section* section = list.sectionOf(row);
  if (!section || !section->isReorderable) return std::nullopt;
  try {
    return encodeJSON(row);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<SidebarItemID> readSidebarRow(std::string_view payload) {
  try {
    return decodeJSON<SidebarItemID>(payload);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<DraggedProjectItems> projectItemsOf(const SidebarDragContents& contents,
                                                  const std::optional<UUID>& projectUUID) {
  if (!contents.projectItems || !projectUUID || contents.projectItems->projectUUID != *projectUUID)
    return std::nullopt;
  return contents.projectItems;
}

SidebarDropValidation validateSidebarDrop(const SidebarList& list, const SidebarDropLocation& proposed,
                                          const SidebarDragContents& contents,
                                          const std::optional<UUID>& projectUUID) {
  using Operation = SidebarDropValidation::Operation;
  const SidebarDropValidation refused;

  if (contents.sidebarRow) {
    // A reordering drag lands between the rows of a reorderable section; the
    // dragged row's own section is not compared with it.
    if (proposed.isOnItem()) return refused;
    const auto* sectionId = std::get_if<L::SectionID>(&proposed.parent);
    if (!sectionId) return refused;
    const L::Section* section = list.section(*sectionId);
    if (!section || !section->isReorderable) return refused;
    return {Operation::move, false, false};
  }

  const bool photos = projectItemsOf(contents, projectUUID).has_value();
  const bool files = !contents.fileURLs.empty();
  L::DropKinds offered;
  if (files)
    offered = photos ? L::DropKinds::urls() | L::DropKinds::photoItems() : L::DropKinds::urls();
  else if (photos)
    offered = L::DropKinds::photoItems();
  else
    return refused;
  // Photos and files go onto a row or onto the outline, never between rows.
  if (!proposed.isOnItem()) return refused;

  if (const auto* rowId = std::get_if<SidebarItemID>(&proposed.parent)) {
    const L::Row* row = list.row(*rowId);
    if (!row) return refused;
    const L::DropKinds left = offered & row->accepts;
    if (left.isEmpty()) return refused;
    return {Operation::copy, false, left.contains(L::DropKinds::photoItems())};
  }
  // Over a header or the empty area only files from outside the project go,
  // to the outline as a whole; a drag of this project's photos (which also
  // carries their files) is refused there.
  if (offered.contains(L::DropKinds::urls()) && !photos) return {Operation::copy, true, false};
  return refused;
}

std::optional<SidebarDrop> acceptSidebarDrop(const SidebarDropLocation& location, const SidebarDragContents& contents,
                                             const std::optional<UUID>& projectUUID) {
  std::optional<SidebarItemID> target;
  if (const auto* rowId = std::get_if<SidebarItemID>(&location.parent)) target = *rowId;

  if (contents.sidebarRow) {
    if (location.isOnItem()) return std::nullopt;
    return SidebarDrop{SidebarDrop::move{*contents.sidebarRow, location.childIndex}};
  }
  if (target) {
    auto items = projectItemsOf(contents, projectUUID);
    if (items && !items->projectItemIds.empty())
      return SidebarDrop{SidebarDrop::photoItems{*target, std::move(*items)}};
  }
  if (!contents.fileURLs.empty()) return SidebarDrop{SidebarDrop::urls{target, contents.fileURLs}};
  return std::nullopt;
}

}  // namespace pelora
