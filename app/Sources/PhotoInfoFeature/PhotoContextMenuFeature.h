// The context menu of the photos a view mode shows: the photos it acts on
// (the working-set photos of one scope), the project's groups and the
// targets' image files, all observed. Ratings, rejection, cover image and
// source file are written here; reveals run as effects; groups, the Trash,
// re-reading metadata and removal are requests to the parent.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "PhotoInfoFeature/SourceImages.h"
#include "ProjectModel/Browsing/Ratings.h"
#include "ProjectModel/ProjectGroup.h"
#include "ProjectModel/WorkingSet/WorkingSetItem.h"
#include "SharedFetch/SharedFetch.h"

namespace pelora {

struct PhotoContextMenuFeature {
  struct State {
    // The project's groups, by position.
    SharedFetch<std::vector<ProjectGroup>> groups{std::vector<ProjectGroup>()};
    // The targeted photos, in working-set order.
    SharedFetch<WorkingSetIds> projectItemIds{WorkingSetIds()};
    // Every image file of the targeted photos.
    SharedFetch<std::vector<SourceImage>> sourceImages{std::vector<SourceImage>()};

    // Observes nothing: every list stays empty.
    State() = default;
    // Observes the groups of `projectId` and the photos of `scope` on the
    // default database; the lists are empty until their first results.
    // Project id 0 (no project yet) observes nothing.
    State(std::int64_t projectId, WorkingSetScope scope);

    // The one targeted photo; none for zero or several.
    std::optional<std::int64_t> singleProjectItemId() const;

    PELORA_STATE(State, groups, projectItemIds, sourceImages)
  };

  // What the menu asks of its parent.
  struct Delegate {
    struct didRequestAddToGroup {
      std::int64_t groupId = 0;
      std::vector<std::int64_t> itemIds;
      PELORA_CASE(didRequestAddToGroup, "didRequestAddToGroup", groupId, itemIds)
    };
    struct didRequestAddToNewGroup {
      std::vector<std::int64_t> itemIds;
      PELORA_UNLABELLED_CASE(didRequestAddToNewGroup, "didRequestAddToNewGroup", itemIds)
    };
    struct didRequestMoveFileToTrash {
      std::set<std::int64_t> itemIds;
      PELORA_UNLABELLED_CASE(didRequestMoveFileToTrash, "didRequestMoveFileToTrash", itemIds)
    };
    struct didRequestReImport {
      std::set<std::int64_t> itemIds;
      PELORA_UNLABELLED_CASE(didRequestReImport, "didRequestReImport", itemIds)
    };
    struct didRequestRemoveFromProject {
      std::set<std::int64_t> itemIds;
      PELORA_UNLABELLED_CASE(didRequestRemoveFromProject, "didRequestRemoveFromProject", itemIds)
    };
    std::variant<didRequestAddToGroup, didRequestAddToNewGroup, didRequestMoveFileToTrash, didRequestReImport,
                 didRequestRemoveFromProject>
        value;
    PELORA_SINGLE_VALUE(Delegate, value)
  };

  struct delegate {
    Delegate message;
    PELORA_UNLABELLED_CASE(delegate, "delegate", message)
  };
  struct groupButtonTapped {
    std::int64_t groupId = 0;
    PELORA_UNLABELLED_CASE(groupButtonTapped, "groupButtonTapped", groupId)
  };
  // No rating: no stars (which also ends a rejection).
  struct ratingButtonTapped {
    std::optional<Rating> rating;
    PELORA_UNLABELLED_CASE(ratingButtonTapped, "ratingButtonTapped", rating)
  };
  struct setSourceFile {
    SourceFileSelection selection;
    PELORA_UNLABELLED_CASE(setSourceFile, "setSourceFile", selection)
  };
  struct moveFileToTrashButtonTapped {
    PELORA_EMPTY_CASE(moveFileToTrashButtonTapped, "moveFileToTrashButtonTapped")
  };
  struct newGroupButtonTapped {
    PELORA_EMPTY_CASE(newGroupButtonTapped, "newGroupButtonTapped")
  };
  struct reImportButtonTapped {
    PELORA_EMPTY_CASE(reImportButtonTapped, "reImportButtonTapped")
  };
  struct rejectButtonTapped {
    PELORA_EMPTY_CASE(rejectButtonTapped, "rejectButtonTapped")
  };
  struct removeFromProjectButtonTapped {
    PELORA_EMPTY_CASE(removeFromProjectButtonTapped, "removeFromProjectButtonTapped")
  };
  struct setCoverImageButtonTapped {
    PELORA_EMPTY_CASE(setCoverImageButtonTapped, "setCoverImageButtonTapped")
  };
  struct revealInFileManagerButtonTapped {
    PELORA_EMPTY_CASE(revealInFileManagerButtonTapped, "revealInFileManagerButtonTapped")
  };
  struct showInPhotosButtonTapped {
    PELORA_EMPTY_CASE(showInPhotosButtonTapped, "showInPhotosButtonTapped")
  };
  struct Action : std::variant<delegate, groupButtonTapped, ratingButtonTapped, setSourceFile,
                              moveFileToTrashButtonTapped, newGroupButtonTapped, reImportButtonTapped,
                              rejectButtonTapped, removeFromProjectButtonTapped, setCoverImageButtonTapped,
                              revealInFileManagerButtonTapped, showInPhotosButtonTapped> {
    PELORA_ACTION(Action)
  };

  // Writes synchronously on the default database (ratings and rejection as
  // one undo step each, with a toast only once the write has succeeded; the
  // cover image without a step); returns the reveals as tasks and the
  // requests as delegate actions. Never changes the state.
  Effect<Action> reduce(State& state, const Action& action) const;
};

// One entry of the photo context menu, free of any toolkit: a divider, or a
// titled entry that sends `action` when chosen or opens `submenu`.
struct PhotoContextMenuEntry {
  enum class Role { normal, destructive };

  std::string title;
  std::optional<PhotoContextMenuFeature::Action> action;
  bool enabled = true;
  std::optional<bool> checked;  // a toggle, on or off
  Role role = Role::normal;
  bool isSeparator = false;
  std::vector<PhotoContextMenuEntry> submenu;  // non-empty for a submenu

  static PhotoContextMenuEntry separator() {
    PhotoContextMenuEntry entry;
    entry.isSeparator = true;
    return entry;
  }
  bool isSubmenu() const { return !submenu.empty(); }
  bool operator==(const PhotoContextMenuEntry&) const = default;
};

// The menu's entries for `state`, in order. With two or more targets the
// first entry is the disabled header "N photos"; with none every entry is
// disabled.
std::vector<PhotoContextMenuEntry> photoContextMenuEntries(const PhotoContextMenuFeature::State& state);

// The "Source File" submenu over `images`: for one photo a toggle per file
// (on for the primary one), for several a toggle per role present;
// "No Alternate File" when there is nothing to choose, "No Files" without
// images. Entries send `setSourceFile`.
PhotoContextMenuEntry sourceFilePickerEntry(const std::vector<SourceImage>& images);

}  // namespace pelora
