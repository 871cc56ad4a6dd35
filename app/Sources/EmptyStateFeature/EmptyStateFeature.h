// The empty states of a project window: what a project without photos offers
// (its configured import sources) and the requests those offers hand to the
// window. The primary area owns one store of it for every view mode. The
// catalog picker and the camera readers are not built yet.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "CatalogPickerModel/CatalogPickerSource.h"
#include "CatalogPickerModel/CatalogSelection.h"
#include "Coding/Coding.h"
#include "Coding/UUID.h"
#include "FeatureStore/Effect.h"
#include "SharedState/Shared.h"

namespace pelora {

struct EmptyStateFeature {
  struct State {
    SharedReader<std::int64_t> projectItemsCount = SharedReader<std::int64_t>::constant(0);
    SharedReader<std::vector<CatalogPickerSource>> sources =
        SharedReader<std::vector<CatalogPickerSource>>::constant({});

    State() = default;
    State(SharedReader<std::int64_t> projectItemsCount, SharedReader<std::vector<CatalogPickerSource>> sources)
        : projectItemsCount(std::move(projectItemsCount)), sources(std::move(sources)) {}

    PELORA_RECORD(State, projectItemsCount, sources)
  };

  // What the empty state asks of the window, in this order.
  struct Delegate {
    struct didImport {
      CatalogSelection selection;
      UUID from;
      PELORA_CASE(didImport, "didImport", selection, from)
    };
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

  struct delegate {
    Delegate message;
    PELORA_UNLABELLED_CASE(delegate, "delegate", message)
  };
  using Action = std::variant<delegate>;

  // The parent takes the delegate messages.
  Effect<Action> reduce(State&, const Action&) const { return Effect<Action>::none(); }
};

}  // namespace pelora
