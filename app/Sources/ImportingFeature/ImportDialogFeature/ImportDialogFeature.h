// The import dialog of a project window: every way of adding photos (the
// import commands, the open panel, the list of import sources and the
// catalog picker of one source, photo-library albums, Lightroom Classic
// collections recorded in the project, drops and requests from outside the
// window) becomes a screened import request, and each accepted request one
// import batch of the project. It also imports look documents.
//
// It presents one thing at a time (`destination`): an alert, a catalog
// picker, the open panel or the source list. While the open panel is up or
// its answer is still on its way, nothing replaces it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "CatalogPicker/CatalogPickerFeature.h"
#include "CatalogPicker/SourceListFeature.h"
#include "CatalogPickerModel/CatalogPickerSource.h"
#include "CatalogPickerModel/CatalogSelection.h"
#include "Coding/Coding.h"
#include "Coding/Data.h"
#include "Coding/UUID.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "FeatureStore/Presentation.h"
#include "ImportingFeature/ImportDialogFeature/ImportDialogFeatureFwd.h"
#include "PhotosLibraryClient/PhotosLibraryClient.h"
#include "ProjectModel/Tables/ImportRequest.h"
#include "RootedPaths/RootedPaths.h"
#include "RootedPaths/RootedPathsCoding.h"
#include "SettingsModel/ImportSources.h"
#include "SharedFetch/SharedFetch.h"
#include "SharedState/Shared.h"
#include "UniformTypes/UTType.h"
#include "URL/URL.h"

namespace pelora {

// Where the photos of a new import go besides the project.
struct CreateImportOption {
  // Into this existing group, the batch's default group.
  struct AddToGroup {
    std::int64_t groupId = 0;
    PELORA_UNLABELLED_CASE(AddToGroup, "addToGroup", groupId)
  };
  // Into a group made for the batch.
  struct AddToNewGroup {
    PELORA_EMPTY_CASE(AddToNewGroup, "addToNewGroup")
  };
  struct AddToProject {
    PELORA_EMPTY_CASE(AddToProject, "addToProject")
  };
  std::variant<AddToGroup, AddToNewGroup, AddToProject> value;

  static CreateImportOption addToGroup(std::int64_t groupId) { return {AddToGroup{groupId}}; }
  static CreateImportOption addToNewGroup() { return {AddToNewGroup{}}; }
  static CreateImportOption addToProject() { return {AddToProject{}}; }
  PELORA_SINGLE_VALUE(CreateImportOption, value)
};

// The settings of the open panel for the pending file import.
struct FileImportDialogConfiguration {
  std::vector<UTType> allowedContentTypes;
  bool allowsMultipleSelection = false;
  // Keys the panel's remembered folder; empty: remembers nothing.
  std::string fileDialogCustomizationID;
  std::string fileDialogConfirmationLabel;
  // Where the panel starts when it remembers nothing; none: the platform's.
  std::optional<URL> fileDialogDefaultDirectory;
  std::string fileDialogMessage;
};

// The source as the catalog picker sees it (the path binding is dropped).
CatalogPickerSource catalogPickerSource(const LocatedImportSource& source);
// Each source converted, in order.
std::vector<CatalogPickerSource> catalogPickerSources(const std::vector<LocatedImportSource>& sources);

// The dialog's name, its panels' identifiers, its alerts and its reduce are
// declared in ImportDialogFeatureFwd.h; its nested types are defined here.

// A request for the open panel: images (starting in a folder, when one is
// given) or look documents. It stays in `destination` with `isPresented`
// false once the panel has closed, until its answer arrives.
struct ImportDialogFeature::FileImport {
  struct Images {
    std::optional<RootURL> from;
    PELORA_UNLABELLED_CASE(Images, "images", from)
  };
  struct Looks {
    PELORA_EMPTY_CASE(Looks, "looks")
  };
  using Kind = std::variant<Images, Looks>;
  Kind kind;
  bool isPresented = false;
  PELORA_RECORD(FileImport, kind, isPresented)
};

struct ImportDialogFeature::Destination {
  using State = std::variant<Alert, CatalogPickerFeature::State, FileImport, SourceListFeature::State>;
  struct catalogPicker {
    CatalogPickerFeature::Action action;
    PELORA_UNLABELLED_CASE(catalogPicker, "catalogPicker", action)
  };
  struct sourceList {
    SourceListFeature::Action action;
    PELORA_UNLABELLED_CASE(sourceList, "sourceList", action)
  };
  // The alert and the open panel have no actions of their own.
  using Action = std::variant<catalogPicker, sourceList>;
  Effect<Action> reduce(State& state, const Action& action) const;
};

struct ImportDialogFeature::State {
  // The open project's row; every batch written belongs to it.
  std::int64_t projectId = 0;
  Presentation<Destination::State> destination;
  // Chosen in the source list; its picker opens once the list has gone.
  std::optional<CatalogPickerSource> pendingSource;
  // The preference "project:import:folder - NSOSPLastRootDirectory",
  // shared by every window; only ever cleared here.
  Shared<std::optional<Data>> lastDirectory{std::optional<Data>()};
  // The preference "lastImportSourceId" (the UUID as a JSON string); an
  // entry that does not decode reads as none.
  Shared<std::optional<UUID>> lastImportSourceId{std::optional<UUID>()};
  // This machine's import sources by position, following the settings.
  SharedFetch<std::vector<LocatedImportSource>> sources{std::vector<LocatedImportSource>()};

  // Unbound values, for a window not made yet.
  State() = default;
  // Binds the two preferences and observes the settings' import sources.
  explicit State(std::int64_t projectId);

  // The source of `lastImportSourceId` among `sources`, if any.
  std::optional<LocatedImportSource> lastImportSource() const;
  // The first source located as the photo library, else the built-in one.
  CatalogPickerSource photosLibrarySource() const;
  // The open panel is pending and on screen.
  bool isFileImporterPresented() const;
  // The open panel is pending, on screen or closing.
  bool isFileImportPending() const;
  // Whether the commands may present something: not while the open panel
  // is pending.
  bool canImport() const { return !isFileImportPending(); }
  FileImportDialogConfiguration fileImportDialogConfiguration() const;

  PELORA_STATE(State, projectId, destination, pendingSource, lastDirectory, lastImportSourceId, sources)
};

struct ImportDialogFeature::FileImporterFailure {
  std::string localizedDescription;
  PELORA_CASE(FileImporterFailure, "failure", localizedDescription)
};
struct ImportDialogFeature::FileImporterURLs {
  std::vector<URL> urls;
  PELORA_UNLABELLED_CASE(FileImporterURLs, "success", urls)
};

struct ImportDialogFeature::Delegate {
  struct didCreateImportBatch {
    std::int64_t batchId = 0;
    PELORA_UNLABELLED_CASE(didCreateImportBatch, "didCreateImportBatch", batchId)
  };
  // For that source, or for the sources in general.
  struct didRequestEditImportSource {
    std::optional<ImportSource::ID> sourceId;
    PELORA_UNLABELLED_CASE(didRequestEditImportSource, "didRequestEditImportSource", sourceId)
  };
  // Files of a request lie on a camera card.
  struct didRequestOpenTransferWindow {
    PELORA_EMPTY_CASE(didRequestOpenTransferWindow, "didRequestOpenTransferWindow")
  };
  std::variant<didCreateImportBatch, didRequestEditImportSource, didRequestOpenTransferWindow> value;
  PELORA_SINGLE_VALUE(Delegate, value)
};

// Writes a batch for a request that passed its checks.
struct ImportDialogFeature::createImportBatch {
  ImportRequest request;
  CreateImportOption option;
  PELORA_CASE(createImportBatch, "createImportBatch", request, option)
};
struct ImportDialogFeature::delegate {
  Delegate message;
  PELORA_UNLABELLED_CASE(delegate, "delegate", message)
};
struct ImportDialogFeature::destination {
  PresentationAction<Destination::Action> action;
  PELORA_UNLABELLED_CASE(destination, "destination", action)
};
struct ImportDialogFeature::excludedFilesNotAdded {
  PELORA_EMPTY_CASE(excludedFilesNotAdded, "excludedFilesNotAdded")
};
struct ImportDialogFeature::fileImporterCancelled {
  PELORA_EMPTY_CASE(fileImporterCancelled, "fileImporterCancelled")
};
struct ImportDialogFeature::fileImporterIsPresented {
  bool isPresented = false;
  PELORA_UNLABELLED_CASE(fileImporterIsPresented, "fileImporterIsPresented", isPresented)
};
struct ImportDialogFeature::fileImporterResponse {
  FileImporterResult result;
  PELORA_UNLABELLED_CASE(fileImporterResponse, "fileImporterResponse", result)
};
// The `lrcatCollections` row of a collection recorded in the project.
struct ImportDialogFeature::importAllFromLightroomCollection {
  std::int64_t collectionId = 0;
  PELORA_UNLABELLED_CASE(importAllFromLightroomCollection, "importAllFromLightroomCollection", collectionId)
};
struct ImportDialogFeature::importAllFromPhotosCollection {
  PhotosCollectionLocalIdentifier collection;
  PELORA_UNLABELLED_CASE(importAllFromPhotosCollection, "importAllFromPhotosCollection", collection)
};
struct ImportDialogFeature::importCatalogSelection {
  CatalogSelection selection;
  UUID from;
  PELORA_CASE(importCatalogSelection, "importCatalogSelection", selection, from)
};
// Opens the source list.
struct ImportDialogFeature::importCommand {
  PELORA_EMPTY_CASE(importCommand, "importCommand")
};
struct ImportDialogFeature::importFilesCommand {
  PELORA_EMPTY_CASE(importFilesCommand, "importFilesCommand")
};
struct ImportDialogFeature::importFromLastSourceCommand {
  PELORA_EMPTY_CASE(importFromLastSourceCommand, "importFromLastSourceCommand")
};
struct ImportDialogFeature::importFromLightroomCatalog {
  AbsoluteURL catalog;
  PELORA_UNLABELLED_CASE(importFromLightroomCatalog, "importFromLightroomCatalog", catalog)
};
struct ImportDialogFeature::importFromPhotosLibraryCommand {
  PELORA_EMPTY_CASE(importFromPhotosLibraryCommand, "importFromPhotosLibraryCommand")
};
struct ImportDialogFeature::importImagesFromFolder {
  RootURL folder;
  PELORA_UNLABELLED_CASE(importImagesFromFolder, "importImagesFromFolder", folder)
};
struct ImportDialogFeature::importLooksCommand {
  PELORA_EMPTY_CASE(importLooksCommand, "importLooksCommand")
};
// Look documents opened from outside the window (a file manager, the
// command line): added as the looks import adds chosen files.
struct ImportDialogFeature::importLookFiles {
  std::vector<URL> urls;
  PELORA_UNLABELLED_CASE(importLookFiles, "importLookFiles", urls)
};
struct ImportDialogFeature::photosLibraryAccessDenied {
  PELORA_EMPTY_CASE(photosLibraryAccessDenied, "photosLibraryAccessDenied")
};
// Screens a request and, when something is left, writes its batch.
struct ImportDialogFeature::requestImport {
  ImportRequest request;
  CreateImportOption option;
  PELORA_CASE(requestImport, "requestImport", request, option)
};
struct ImportDialogFeature::sharedWithYouFilesNotAdded {
  PELORA_EMPTY_CASE(sharedWithYouFilesNotAdded, "sharedWithYouFilesNotAdded")
};
// The source-list sheet has left the screen.
struct ImportDialogFeature::sourceListDismissed {
  PELORA_EMPTY_CASE(sourceListDismissed, "sourceListDismissed")
};

struct ImportDialogFeature::Action
    : std::variant<createImportBatch, delegate, destination, excludedFilesNotAdded, fileImporterCancelled,
                   fileImporterIsPresented, fileImporterResponse, importAllFromLightroomCollection,
                   importAllFromPhotosCollection, importCatalogSelection, importCommand, importFilesCommand,
                   importFromLastSourceCommand, importFromLightroomCatalog, importFromPhotosLibraryCommand,
                   importImagesFromFolder, importLooksCommand, importLookFiles, photosLibraryAccessDenied, requestImport,
                   sharedWithYouFilesNotAdded, sourceListDismissed> {
  PELORA_ACTION(Action)
};


}  // namespace pelora
