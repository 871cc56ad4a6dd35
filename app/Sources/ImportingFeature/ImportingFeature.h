// Importing into a project window: the import dialog (sources, requests)
// and the import processor (the batches and their progress).
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "CatalogPickerModel/CatalogSelection.h"
#include "Coding/Coding.h"
#include "Coding/UUID.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "FeatureStore/Indirect.h"
#include "ImportingFeature/ImportingFeatureFwd.h"
#include "ImportingFeature/ImportDialogFeature/ImportDialogFeatureFwd.h"
#include "ImportingFeature/ImportProcessorFeature/ImportProcessorFeature.h"
#include "PhotosLibraryClient/PhotosLibraryClient.h"
#include "ProjectModel/Browsing/SidebarItemID.h"
#include "ProjectModel/Tables/ImportRequest.h"
#include "RootedPaths/RootedPaths.h"
#include "RootedPaths/RootedPathsCoding.h"
#include "SettingsModel/ImportSources.h"
#include "SharedState/Shared.h"

namespace pelora {


struct ImportingFeature::State {
  std::int64_t projectId = 0;
  // Boxed, as its actions are: the dialog's subtree (the catalog pickers and
  // the source list) compiles only where the dialog is used.
  Indirect<ImportDialogFeature::State> dialog;
  ImportProcessorFeature::State processor;

  State();
  explicit State(std::int64_t projectId);
  // Made, copied, moved and destroyed in ImportingFeature.cpp: the dialog's
  // and the processor's subtrees compile there only, not in the window's
  // units that hold the importing state.
  State(const State&);
  State(State&&) noexcept;
  State& operator=(const State&);
  State& operator=(State&&) noexcept;
  ~State();
  PELORA_STATE(State, projectId, dialog, processor)
};

struct ImportingFeature::Delegate {
  struct didBeginImporting {
    SidebarItemID sidebarItemId;
    std::optional<std::int64_t> projectItemId;
    PELORA_CASE(didBeginImporting, "didBeginImporting", sidebarItemId, projectItemId)
  };
  struct didRequestEditImportSource {
    std::optional<UUID> sourceId;
    PELORA_UNLABELLED_CASE(didRequestEditImportSource, "didRequestEditImportSource", sourceId)
  };
  struct didChangeProgress {
    PELORA_EMPTY_CASE(didChangeProgress, "didChangeProgress")
  };
  struct didRequestOpenTransferWindow {
    PELORA_EMPTY_CASE(didRequestOpenTransferWindow, "didRequestOpenTransferWindow")
  };
  std::variant<didBeginImporting, didRequestEditImportSource, didChangeProgress, didRequestOpenTransferWindow> value;
  PELORA_SINGLE_VALUE(Delegate, value)
};

struct ImportingFeature::dialog {
  Indirect<ImportDialogFeature::Action> action;
  PELORA_BOXED_CASE(dialog, ImportDialogFeature::Action)
  PELORA_CASE(dialog, "dialog", action)
};

struct ImportingFeature::closeTransferWatch {
  CloseTransferWatchRequest request;
  PELORA_UNLABELLED_CASE(closeTransferWatch, "closeTransferWatch", request)
};

struct ImportingFeature::failTransferCopy {
  UUID runId;
  std::string message;
  PELORA_CASE(failTransferCopy, "failTransferCopy", runId, message)
};

// Reads the metadata of these import items' files again.
struct ImportingFeature::reImport {
  std::set<std::int64_t> importItemIds;
  PELORA_UNLABELLED_CASE(reImport, "reImport", importItemIds)
};

struct ImportingFeature::processor {
  ImportProcessorFeature::Action action;
  PELORA_CASE(processor, "processor", action)
};

struct ImportingFeature::delegate {
  Delegate message;
  PELORA_CASE(delegate, "delegate", message)
};

// The window's content is on screen: relays the progress rows' changes
// as `didChangeProgress` until the view's task ends.
struct ImportingFeature::task {
  PELORA_EMPTY_CASE(task, "task")
};

struct ImportingFeature::Action : std::variant<dialog, closeTransferWatch, failTransferCopy, reImport, processor, delegate, task> {
  PELORA_ACTION(Action)
};

}  // namespace pelora
