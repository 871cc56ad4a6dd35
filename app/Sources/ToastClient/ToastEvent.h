// `ToastEvent`: what a project window's toasts tell of, one case per kind of
// finished operation. Features send these; the window's toast stack chooses
// texts, icons and durations.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "Coding/Coding.h"
#include "Coding/Frozen.h"
#include "Coding/Hashing.h"
#include "EditingComponents/EditingScope.h"
#include "ProjectModel/Browsing/Ratings.h"

namespace pelora {

namespace detail {
// Sets of editing scopes hash alike whatever order they iterate in.
std::size_t hashEditingScopes(const EditingScopes& scopes);
}  // namespace detail

struct ToastEvent {
  // An export has finished.
  struct ExportEvent {
    // First cases carry no member initialisers, which would keep their
    // variants from being default-constructed inside this unfinished type.
    struct Completed {
      std::int64_t count;  // photos written
      PELORA_CASE(Completed, "completed", count)
    };
    std::variant<Completed> value;
    static ExportEvent completed(std::int64_t count);
    PELORA_SINGLE_VALUE(ExportEvent, value)
  };

  // How an import ended.
  struct ImportOutcome {
    struct NothingFound {
      PELORA_EMPTY_CASE(NothingFound, "nothingFound")
    };
    struct Imported {
      std::int64_t files = 0;
      std::int64_t skipped = 0;
      PELORA_CASE(Imported, "imported", files, skipped)
    };
    struct ImportedAndFiled {
      std::int64_t files = 0;
      std::int64_t photos = 0;
      std::string groupName;
      PELORA_CASE(ImportedAndFiled, "importedAndFiled", files, photos, groupName)
    };
    struct AllAlreadyImported {
      std::int64_t files = 0;
      PELORA_CASE(AllAlreadyImported, "allAlreadyImported", files)
    };
    struct FiledExisting {
      std::int64_t photos = 0;
      std::string groupName;
      PELORA_CASE(FiledExisting, "filedExisting", photos, groupName)
    };
    struct AllAlreadyInGroup {
      std::int64_t files = 0;
      std::string groupName;
      PELORA_CASE(AllAlreadyInGroup, "allAlreadyInGroup", files, groupName)
    };
    struct ImportedPartly {
      std::int64_t files = 0;
      std::int64_t foldersNotRead = 0;
      PELORA_CASE(ImportedPartly, "importedPartly", files, foldersNotRead)
    };
    struct NothingReadable {
      PELORA_EMPTY_CASE(NothingReadable, "nothingReadable")
    };
    struct Failed {
      PELORA_EMPTY_CASE(Failed, "failed")
    };
    // Failed because the disk holding the project was full.
    struct DiskFull {
      PELORA_EMPTY_CASE(DiskFull, "diskFull")
    };
    // Not added yet: the system refused, for the moment, what adding needs
    // (`reason`, a sentence); the import goes on by itself.
    struct Refused {
      std::string reason;
      PELORA_CASE(Refused, "refused", reason)
    };

    std::variant<NothingFound, Imported, ImportedAndFiled, AllAlreadyImported, FiledExisting, AllAlreadyInGroup,
                 ImportedPartly, NothingReadable, Failed, DiskFull, Refused>
        value;

    // The outcome of an import that ended normally, from the files added,
    // the files skipped as already in the project, the photos placed in a
    // group and that group's name (when the import files into one):
    //
    //   group   added  filed  skipped  outcome
    //   none    > 0    any    any      imported(added, skipped)
    //   none    0      any    > 0      allAlreadyImported(skipped)
    //   none    0      any    0        nothingFound
    //   named   > 0    > 0    any      importedAndFiled(added, filed, name)
    //   named   > 0    0      any      imported(added, skipped)
    //   named   0      > 0    any      filedExisting(filed, name)
    //   named   0      0      > 0      allAlreadyInGroup(skipped, name)
    //   named   0      0      0        nothingFound
    //
    // An import that found nothing at all says so even when it was to file
    // into a group: "already in the group" would claim photos that do not
    // exist.
    static ImportOutcome make(std::int64_t added, std::int64_t skipped, std::int64_t filed,
                              const std::optional<std::string>& groupName);

    static ImportOutcome nothingFound();
    static ImportOutcome imported(std::int64_t files, std::int64_t skipped);
    static ImportOutcome importedAndFiled(std::int64_t files, std::int64_t photos, std::string groupName);
    static ImportOutcome allAlreadyImported(std::int64_t files);
    static ImportOutcome filedExisting(std::int64_t photos, std::string groupName);
    static ImportOutcome allAlreadyInGroup(std::int64_t files, std::string groupName);
    static ImportOutcome importedPartly(std::int64_t files, std::int64_t foldersNotRead);
    static ImportOutcome nothingReadable();
    static ImportOutcome failed();
    static ImportOutcome diskFull();
    static ImportOutcome refused(std::string reason);
    PELORA_SINGLE_VALUE(ImportOutcome, value)
  };

  // How relocating missing files ended.
  struct LocateOutcome {
    struct Located {
      std::int64_t files;
      PELORA_CASE(Located, "located", files)
    };
    struct LocatedPartly {
      std::int64_t files = 0;
      std::int64_t foldersNotFound = 0;
      PELORA_CASE(LocatedPartly, "locatedPartly", files, foldersNotFound)
    };
    struct NothingFound {
      PELORA_EMPTY_CASE(NothingFound, "nothingFound")
    };
    std::variant<Located, LocatedPartly, NothingFound> value;
    static LocateOutcome located(std::int64_t files);
    static LocateOutcome locatedPartly(std::int64_t files, std::int64_t foldersNotFound);
    static LocateOutcome nothingFound();
    PELORA_SINGLE_VALUE(LocateOutcome, value)
  };

  // How re-reading metadata from files ended.
  struct ReImportOutcome {
    std::int64_t reread = 0;
    std::int64_t unavailable = 0;  // skipped: the file is offline
    std::int64_t unreadable = 0;
    PELORA_RECORD(ReImportOutcome, reread, unavailable, unreadable)
  };

  // What was done to some photos of the project.
  struct ProjectItemEvent {
    struct AddToGroup {
      std::string groupName;
      PELORA_UNLABELLED_CASE(AddToGroup, "addToGroup", groupName)
    };
    struct CopyAdjustments {
      PELORA_EMPTY_CASE(CopyAdjustments, "copyAdjustments")
    };
    struct MoveToTrash {
      std::int64_t failed = 0;  // files not moved
      PELORA_CASE(MoveToTrash, "moveToTrash", failed)
    };
    struct PasteAdjustments {
      EditingScopes scopes;
      PELORA_UNLABELLED_CASE(PasteAdjustments, "pasteAdjustments", scopes)
      void hashInto(Hasher& hasher) const { hasher.combineBits(detail::hashEditingScopes(scopes)); }
    };
    struct PasteAdjustmentsFromPrevious {
      EditingScopes scopes;
      PELORA_UNLABELLED_CASE(PasteAdjustmentsFromPrevious, "pasteAdjustmentsFromPrevious", scopes)
      void hashInto(Hasher& hasher) const { hasher.combineBits(detail::hashEditingScopes(scopes)); }
    };
    struct ResetAdjustments {
      EditingScopes scopes;
      PELORA_UNLABELLED_CASE(ResetAdjustments, "resetAdjustments", scopes)
      void hashInto(Hasher& hasher) const { hasher.combineBits(detail::hashEditingScopes(scopes)); }
    };
    struct RemoveFromGroup {
      std::string groupName;
      PELORA_UNLABELLED_CASE(RemoveFromGroup, "removeFromGroup", groupName)
    };
    struct RemoveFromProject {
      PELORA_EMPTY_CASE(RemoveFromProject, "removeFromProject")
    };
    struct RemoveFromRejected {
      PELORA_EMPTY_CASE(RemoveFromRejected, "removeFromRejected")
    };
    struct RemoveFromStarred {
      PELORA_EMPTY_CASE(RemoveFromStarred, "removeFromStarred")
    };
    struct SetLook {
      std::int64_t lookId = 0;
      std::string lookName;
      PELORA_CASE(SetLook, "setLook", lookId, lookName)
    };
    struct SetDefaultLook {
      PELORA_EMPTY_CASE(SetDefaultLook, "setDefaultLook")
    };
    struct SetRating {
      std::optional<Rating> rating;  // absent: the stars were removed
      PELORA_UNLABELLED_CASE(SetRating, "setRating", rating)
    };
    struct SetRejected {
      PELORA_EMPTY_CASE(SetRejected, "setRejected")
    };

    std::variant<AddToGroup, CopyAdjustments, MoveToTrash, PasteAdjustments, PasteAdjustmentsFromPrevious,
                 ResetAdjustments, RemoveFromGroup, RemoveFromProject, RemoveFromRejected, RemoveFromStarred, SetLook,
                 SetDefaultLook, SetRating, SetRejected>
        value;
    PELORA_SINGLE_VALUE(ProjectItemEvent, value)
  };

  struct Export {
    ExportEvent event;
    PELORA_UNLABELLED_CASE(Export, "export", event)
  };
  struct Importing {
    ImportOutcome outcome;
    PELORA_UNLABELLED_CASE(Importing, "importing", outcome)
  };
  struct Locating {
    LocateOutcome outcome;
    PELORA_UNLABELLED_CASE(Locating, "locating", outcome)
  };
  // The number of items is the size of the set. Shared, not copied, by the
  // copies of the event and of the toast that shows it.
  struct ProjectItem {
    Frozen<std::set<std::int64_t>> ids;
    ProjectItemEvent event;
    static constexpr std::string_view caseName = "projectItem";
    // A template, like PELORA_FIELDS, so that only the units that code, hash
    // or dump the event build its field list.
    template <class PeloraRecord = ProjectItem>
    static constexpr auto codingFields() {
      return std::make_tuple(field("_0", &PeloraRecord::ids), field("_1", &PeloraRecord::event));
    }
    bool operator==(const ProjectItem&) const = default;
  };
  struct ReImporting {
    ReImportOutcome outcome;
    PELORA_UNLABELLED_CASE(ReImporting, "reImporting", outcome)
  };
  // The name of the undo step, as the undo engine recorded it.
  struct Undo {
    std::string name;
    PELORA_UNLABELLED_CASE(Undo, "undo", name)
  };
  struct Redo {
    std::string name;
    PELORA_UNLABELLED_CASE(Redo, "redo", name)
  };

  std::variant<Export, Importing, Locating, ProjectItem, ReImporting, Undo, Redo> value;

  // The factories of the event and its outcomes are compiled in
  // ToastEvent.cpp: each builds and moves variants, which every unit that
  // includes this header would otherwise instantiate again.
  static ToastEvent exportCompleted(std::int64_t count);
  static ToastEvent importing(ImportOutcome outcome);
  static ToastEvent locating(LocateOutcome outcome);
  static ToastEvent projectItem(std::set<std::int64_t> ids, ProjectItemEvent event);
  static ToastEvent reImporting(ReImportOutcome outcome);
  static ToastEvent undo(std::string name);
  static ToastEvent redo(std::string name);

  PELORA_SINGLE_VALUE(ToastEvent, value)
};

}  // namespace pelora

template <>
struct std::hash<pelora::ToastEvent> {
  std::size_t operator()(const pelora::ToastEvent& event) const noexcept;
};
