// The empty states of a project window: what a project without photos offers
// (its configured import sources, adding files, a card's transfer) and the
// catalog picker of a source tapped there. It imports nothing itself: every
// request and every selection the picker hands back leaves as a delegate
// message to the window. The primary area owns one store of it for every
// view mode.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "CatalogPicker/CatalogPickerFeature.h"
#include "CatalogPicker/SourceListFeature.h"
#include "CatalogPickerModel/CatalogPickerSource.h"
#include "CatalogPickerModel/CatalogSelection.h"
#include "Coding/Coding.h"
#include "Coding/UUID.h"
#include "EmptyStateFeature/EmptyStateFeatureFwd.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "FeatureStore/Presentation.h"
#include "SharedState/Shared.h"

namespace pelora {

struct EmptyStateFeature::State {
  // The picker of the source last tapped, while it is open.
  Presentation<CatalogPickerFeature::State> catalogPicker;
  // Shows `sources`, with editing.
  SourceListFeature::State sourceList{SharedReader<std::vector<CatalogPickerSource>>::constant({}), true};
  SharedReader<std::int64_t> projectItemsCount = SharedReader<std::int64_t>::constant(0);
  SharedReader<std::vector<CatalogPickerSource>> sources =
      SharedReader<std::vector<CatalogPickerSource>>::constant({});
  // The in-memory keys the transfer window writes; false until then.
  SharedReader<bool> isCameraCardMounted = SharedReader<bool>::constant(false);
  SharedReader<bool> isCameraConnected = SharedReader<bool>::constant(false);

  State();
  State(SharedReader<std::int64_t> projectItemsCount, SharedReader<std::vector<CatalogPickerSource>> sources);
  // Made, copied, moved and destroyed in EmptyStateFeature.cpp: the
  // presented picker's and the source list's subtrees compile there only,
  // not in the primary area's units.
  State(const State&);
  State(State&&) noexcept;
  State& operator=(const State&);
  State& operator=(State&&) noexcept;
  ~State();

  PELORA_STATE(State, catalogPicker, sourceList, projectItemsCount, sources, isCameraCardMounted, isCameraConnected)
};

// What the empty state asks of the window, in this order.
struct EmptyStateFeature::Delegate {
  struct didImport {
    CatalogSelection selection;
    UUID from;
    PELORA_CASE(didImport, "didImport", selection, from)
  };
  // The import source's UUID, or none for the sources in general.
  struct didRequestEditImportSource {
    std::optional<UUID> sourceId;
    PELORA_UNLABELLED_CASE(didRequestEditImportSource, "didRequestEditImportSource", sourceId)
  };
  struct didRequestImportFiles {
    PELORA_EMPTY_CASE(didRequestImportFiles, "didRequestImportFiles")
  };
  struct didRequestManageImports {
    PELORA_EMPTY_CASE(didRequestManageImports, "didRequestManageImports")
  };
  struct didRequestTransfer {
    PELORA_EMPTY_CASE(didRequestTransfer, "didRequestTransfer")
  };
  std::variant<didImport, didRequestEditImportSource, didRequestImportFiles, didRequestManageImports,
               didRequestTransfer>
      value;
  PELORA_SINGLE_VALUE(Delegate, value)
};

struct EmptyStateFeature::catalogPicker {
  PresentationAction<CatalogPickerFeature::Action> action;
  PELORA_UNLABELLED_CASE(catalogPicker, "catalogPicker", action)
};
struct EmptyStateFeature::delegate {
  Delegate message;
  PELORA_UNLABELLED_CASE(delegate, "delegate", message)
};
struct EmptyStateFeature::sourceList {
  SourceListFeature::Action action;
  PELORA_UNLABELLED_CASE(sourceList, "sourceList", action)
};
// "Add from Files…".
struct EmptyStateFeature::importFilesButtonTapped {
  PELORA_EMPTY_CASE(importFilesButtonTapped, "importFilesButtonTapped")
};
// "Add Sources".
struct EmptyStateFeature::manageImportSourceButtonTapped {
  PELORA_EMPTY_CASE(manageImportSourceButtonTapped, "manageImportSourceButtonTapped")
};
// "Transfer from Card".
struct EmptyStateFeature::transferButtonTapped {
  PELORA_EMPTY_CASE(transferButtonTapped, "transferButtonTapped")
};
// A class, copied, compared and dumped in EmptyStateFeature.cpp: the
// picker's and the source list's actions it carries then compile there
// only, not in every unit of the primary area that holds or sends one.
struct EmptyStateFeature::Action : std::variant<catalogPicker, delegate, sourceList, importFilesButtonTapped,
                                                manageImportSourceButtonTapped, transferButtonTapped> {
  PELORA_ACTION(Action)
};

}  // namespace pelora
