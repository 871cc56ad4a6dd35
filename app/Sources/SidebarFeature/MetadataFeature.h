// The Metadata part of the sidebar: how many of the project's photos carry
// each capture day, camera, lens and file type, and the tree of rows built
// from those counts and the selected sidebar item.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "BaseModel/ContentType.h"
#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "ProjectModel/Browsing/SidebarItemID.h"
#include "ProjectModel/FacetValues.h"
#include "SharedFetch/SharedFetch.h"
#include "SidebarFeature/NoSectionAction.h"

namespace pelora {

class Connection;
struct MetadataFacetNode;

// The facet values of the project's photos that are not rejected, each with
// its number of photos (a photo counts once, through its primary image).
struct MetadataFacets {
  std::map<ImportItemFactsCaptureDay, std::int64_t> captureDays;
  std::map<ImportItemFactsCamera, std::int64_t> cameras;
  std::map<std::string, std::int64_t> lenses;
  std::map<ContentType, std::int64_t> fileTypes;
  bool operator==(const MetadataFacets&) const = default;

  // The same as MetadataFacetNode::make(*this, selectedItem).
  std::vector<MetadataFacetNode> nodes(const SidebarItemID& selectedItem) const;
};

// A row of the metadata part of the sidebar.
struct MetadataFacetNode {
  SidebarItemID id;
  std::string title;
  std::int64_t count = 0;
  std::vector<MetadataFacetNode> children;
  bool operator==(const MetadataFacetNode&) const = default;

  // The root rows, in the order Dates, Cameras, Lenses, File Types; a root
  // is left out when its table is empty and no row of it is selected.
  //
  // The selected day, camera, lens or file type keeps its row (count 0 when
  // no photo carries it), a selected month or year likewise, without days.
  // Dates run newest first: years, months ("May") and days ("May 17, 2024")
  // titled in the user's locale, read as the stored calendar day in every
  // time zone; a month or day that is no calendar date is titled
  // "2024-13-01". A make with one camera is one row titled with the camera's
  // name, unless the make itself is selected; otherwise a make row with one
  // child per model (a photo without model counts on the make only). Makes,
  // models, lenses and file-type titles run in the locale's standard order.
  static std::vector<MetadataFacetNode> make(const MetadataFacets& facets, const SidebarItemID& selected);
};

// The key of the observed facet counts of a project.
struct MetadataFacetsRequest {
  using Value = MetadataFacets;
  std::int64_t projectId = 0;
  // One grouped statement over the project's photos, whatever the filter
  // bar and the selection; throws the database's error.
  MetadataFacets fetch(Connection& connection) const;
  bool operator==(const MetadataFacetsRequest&) const = default;
  template <class Hasher>
  void hashInto(Hasher& hasher) const {
    hasher.combine(projectId);
  }
};

struct MetadataFeature {
  struct State {
    std::int64_t projectId = 0;
    SharedFetch<MetadataFacets> facets{MetadataFacets()};
    State();
    // Observes the counts on the default database; they arrive after the
    // first fetch.
    explicit State(std::int64_t projectId);
    // Copied, moved and destroyed in the section's source, as made there:
    // the observed fields' boxes and observations compile once, not in each
    // unit of the sidebar, its views and tests that holds the state.
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();
    PELORA_STATE(State, projectId, facets)
  };
  struct Action : std::variant<NoSectionAction> {
    PELORA_ACTION(Action)
  };
  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
