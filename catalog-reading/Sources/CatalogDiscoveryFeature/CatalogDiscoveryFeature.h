// The search of this computer for import sources as a feature: it lists the
// sources found that are not registered yet, all ticked, lets the user
// untick some and hands the ticked ones to its parent, which registers them.
//
// Two comparisons of sources are kept apart. The ticks and the keys of the
// list compare whole sources (a catalog with its root locations); hiding the
// registered sources compares locations only (a catalog by its file alone),
// so a catalog registered with root locations hides the same file found bare.
#pragma once

#include <optional>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

#include "CatalogDiscoveryFeature/CatalogDiscoveryClient.h"
#include "CatalogPickerModel/CatalogSource.h"
#include "Coding/Coding.h"
#include "Dumping/Dump.h"
#include "FeatureStore/Effect.h"

namespace pelora {

// Whether two sources name the same place: the same case, and for a catalog
// the same file whatever its root locations.
bool isSameLocation(const CatalogSource& a, const CatalogSource& b);

struct CatalogDiscoveryFeature {
  struct State {
    struct Search {
      // The candidates in result order, registered sources removed; no
      // source appears twice.
      struct found {
        std::vector<DiscoveredSource> candidates;
        PELORA_UNLABELLED_CASE(found, "found", candidates)
      };
      struct searching {
        PELORA_EMPTY_CASE(searching, "searching")
      };
      std::variant<found, searching> value;
      PELORA_SINGLE_VALUE(Search, value)
    };

    // The sources registered already; never changed here.
    std::vector<CatalogSource> existing;
    // Absent until the first search.
    std::optional<Search> search;
    // The ticked candidates.
    std::unordered_set<CatalogSource> selection;

    State() = default;
    explicit State(std::vector<CatalogSource> existing) : existing(std::move(existing)) {}

    bool isSearching() const;
    // Found, and the list is not empty.
    bool isFound() const;
    // The found list; empty before a search and while searching.
    const std::vector<DiscoveredSource>& candidates() const;
    std::optional<DiscoveredSource> photosLibraryCandidate() const;
    std::vector<DiscoveredSource> folderCandidates() const;
    std::vector<DiscoveredSource> lightroomCandidates() const;
    // The photo library, the folders, then the catalogs, each in list order,
    // of those that are ticked.
    std::vector<DiscoveredSource> selectedCandidates() const;
    bool isSelected(const CatalogSource& source) const { return selection.contains(source); }

    PELORA_RECORD(State, existing, search, selection)
  };

  struct Delegate {
    struct didAdd {
      std::vector<DiscoveredSource> sources;
      PELORA_UNLABELLED_CASE(didAdd, "didAdd", sources)
    };
    struct didCancel {
      PELORA_EMPTY_CASE(didCancel, "didCancel")
    };
    std::variant<didAdd, didCancel> value;
    PELORA_SINGLE_VALUE(Delegate, value)
  };

  struct candidateToggled {
    CatalogSource source;
    bool isOn = false;
    PELORA_CASE(candidateToggled, "candidateToggled", source, isOn)
  };
  struct delegate {
    Delegate message;
    PELORA_UNLABELLED_CASE(delegate, "delegate", message)
  };
  struct searchFinished {
    std::vector<DiscoveredSource> sources;
    PELORA_UNLABELLED_CASE(searchFinished, "searchFinished", sources)
  };
  struct addButtonTapped {
    PELORA_EMPTY_CASE(addButtonTapped, "addButtonTapped")
  };
  struct cancelButtonTapped {
    PELORA_EMPTY_CASE(cancelButtonTapped, "cancelButtonTapped")
  };
  struct searchButtonTapped {
    PELORA_EMPTY_CASE(searchButtonTapped, "searchButtonTapped")
  };
  using Action =
      std::variant<candidateToggled, delegate, searchFinished, addButtonTapped, cancelButtonTapped, searchButtonTapped>;

  Effect<Action> reduce(State& state, const Action& action) const;
};

// The selection in a stable order (by its JSON text), so test failures read
// the same from run to run.
template <>
struct Dumper<std::unordered_set<CatalogSource>> {
  static void dump(std::string& out, const std::unordered_set<CatalogSource>& sources);
};

}  // namespace pelora
