// The import dialog's name and its nested types, declared only: enough for
// the importing root to hold its state and actions in boxes
// (FeatureStore/Indirect.h) without compiling the catalog pickers and the
// source list behind them. ImportDialogFeature.h defines them.
#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "FeatureStore/BoxedValue.h"
#include "FeatureStore/Effect.h"

namespace pelora {

struct CatalogPickerSource;
template <class A>
struct AlertState;

struct ImportDialogFeature {
  // The photo library when no registered source stands for it: the all-zero
  // id, "Apple Photos". Never remembered as the last source.
  static const CatalogPickerSource& builtInPhotosLibrarySource();

  // The identifier of the open panel that adds a folder's images; its
  // remembered folder is forgotten before each use.
  static constexpr const char* folderPanelIdentifier = "project:import:folder";
  static constexpr const char* imagesPanelIdentifier = "project:import";
  static constexpr const char* looksPanelIdentifier = "project:import:looks";
  static constexpr const char* lastImportSourceIdKey = "lastImportSourceId";

  struct FileImport;

  enum class AlertAction {};
  using Alert = AlertState<AlertAction>;

  struct Destination;
  struct State;

  struct FileImporterFailure;
  struct FileImporterURLs;
  using FileImporterResult = std::variant<FileImporterURLs, FileImporterFailure>;

  struct Delegate;

  struct createImportBatch;
  struct delegate;
  struct destination;
  struct excludedFilesNotAdded;
  struct fileImporterCancelled;
  struct fileImporterIsPresented;
  struct fileImporterResponse;
  struct importAllFromLightroomCollection;
  struct importAllFromPhotosCollection;
  struct importCatalogSelection;
  struct importCommand;
  struct importFilesCommand;
  struct importFromLastSourceCommand;
  struct importFromLightroomCatalog;
  struct importFromPhotosLibraryCommand;
  struct importImagesFromFolder;
  struct importLooksCommand;
  struct importLookFiles;
  struct photosLibraryAccessDenied;
  struct requestImport;
  struct sharedWithYouFilesNotAdded;
  struct sourceListDismissed;
  struct Action;

  // The three alerts' texts.
  static Alert excludedFilesAlert();
  static Alert sharedWithYouAlert();
  // Names the library folder that is missing or unreadable.
  static Alert photosLibraryAccessAlert();
  // For a file chosen to import as a look that is of another kind (a LUT,
  // an image): what the command imports, and where LUTs are used instead.
  static Alert notALookAlert();
  // For chosen look files that could not be read: each file's name with
  // what is wrong with it ("It is a folder, not a file.").
  struct UnreadLook {
    std::string fileName;
    std::string problem;
  };
  static Alert unreadLooksAlert(const std::vector<UnreadLook>& files);

  Effect<Action> reduce(State& state, const Action& action) const;
};

// Its parents' boxes compare, dump and diff it through calls.
PELORA_BOXED_FEATURE(ImportDialogFeature)

}  // namespace pelora
