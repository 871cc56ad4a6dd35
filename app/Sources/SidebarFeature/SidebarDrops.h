// The drag and drop rules of the sidebar outline, as functions of plain
// values so that the view's handlers only read the drag and apply the
// answer.
//
// The outline is a drag source only for rows of reorderable sections (the
// groups), carrying the row's id as JSON under co.sorvanel.pelora.sidebarRow;
// it takes photos of its own project on rows that accept them, and files on
// rows that accept them or, over a header or the empty area, on the outline
// as a whole.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Coding/UUID.h"
#include "ProjectDragAndDrop/ProjectDragAndDrop.h"
#include "ProjectModel/Browsing/SidebarItemID.h"
#include "SidebarFeature/SidebarList.h"
#include "URL/URL.h"
#include "UniformTypes/UTType.h"

namespace pelora {

// co.sorvanel.pelora.sidebarRow, carried as this MIME type.
const UTType& sidebarRowType();
inline constexpr std::string_view kSidebarRowMIMEType = "application/x-co.sorvanel.pelora.sidebarRow";

// The payload of a dragged row: its id as compact JSON, such as
// {"group":{"_0":42}}; nothing when the row is not in `list` or its section
// is not reorderable (that row cannot be dragged).
std::optional<std::string> sidebarRowPayload(const SidebarList& list, const SidebarItemID& row);
// Any sidebar item id; nothing when the bytes do not decode.
std::optional<SidebarItemID> readSidebarRow(std::string_view payload);

// Where in the outline a drop is proposed or lands: the parent node (the
// outline's root, a section header or a row) and the child index, -1 for a
// drop on the parent itself.
struct SidebarDropLocation {
  struct Root {
    bool operator==(const Root&) const = default;
  };
  std::variant<Root, SidebarList::SectionID, SidebarItemID> parent;
  std::int64_t childIndex = -1;

  static constexpr std::int64_t onItem = -1;
  static SidebarDropLocation root(std::int64_t childIndex = onItem) { return {Root{}, childIndex}; }
  static SidebarDropLocation section(SidebarList::SectionID id, std::int64_t childIndex = onItem) {
    return {id, childIndex};
  }
  static SidebarDropLocation row(SidebarItemID id, std::int64_t childIndex = onItem) {
    return {std::move(id), childIndex};
  }
  bool isOnItem() const { return childIndex == onItem; }
  bool operator==(const SidebarDropLocation&) const = default;
};

// What a drag carries, read from its data by the view: a decoded sidebar row,
// decoded project items (of any project), and the file URLs (empty when
// there are none or any of them could not be read).
struct SidebarDragContents {
  std::optional<SidebarItemID> sidebarRow;
  std::optional<DraggedProjectItems> projectItems;
  std::vector<URL> fileURLs;
  bool operator==(const SidebarDragContents&) const = default;
};

// The project items of a drag when they are of `projectUUID`'s project;
// nothing without a project or for another project's items.
std::optional<DraggedProjectItems> projectItemsOf(const SidebarDragContents& contents,
                                                  const std::optional<UUID>& projectUUID);

// The answer to a drag over the outline.
struct SidebarDropValidation {
  enum class Operation { none, move, copy };
  Operation operation = Operation::none;
  // The drop goes to the whole outline (root, on item) rather than where it
  // was proposed; the view highlights the outline.
  bool retargetsToOutline = false;
  // Photos go onto a row that takes them (a drag image could turn into a
  // pile here).
  bool offersPhotos = false;
  bool operator==(const SidebarDropValidation&) const = default;
};

SidebarDropValidation validateSidebarDrop(const SidebarList& list, const SidebarDropLocation& proposed,
                                          const SidebarDragContents& contents,
                                          const std::optional<UUID>& projectUUID);

// What a drop reports when it is taken. Acceptance does not consult the
// rows' `accepts`: validation refused what a row does not take.
struct SidebarDrop {
  // A row dropped between rows: its id and the proposed child index.
  struct move {
    SidebarItemID id;
    std::int64_t index = 0;
    bool operator==(const move&) const = default;
  };
  // Photos of this project on a row.
  struct photoItems {
    SidebarItemID id;
    DraggedProjectItems items;
    bool operator==(const photoItems&) const = default;
  };
  // Files on a row, or on the outline as a whole (no id).
  struct urls {
    std::optional<SidebarItemID> id;
    std::vector<URL> fileURLs;
    bool operator==(const urls&) const = default;
  };
  std::variant<move, photoItems, urls> value;
  bool operator==(const SidebarDrop&) const = default;
};

// The drop at its final location; nothing when it is refused. Photos win
// over files when a drag carries both; photos with no item ids fall through
// to the files.
std::optional<SidebarDrop> acceptSidebarDrop(const SidebarDropLocation& location, const SidebarDragContents& contents,
                                             const std::optional<UUID>& projectUUID);

}  // namespace pelora
