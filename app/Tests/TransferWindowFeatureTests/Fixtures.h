// What the transfer window's tests share: a catalog of projects, forms ready
// to start, and the dependencies of a store (its own preferences, shared
// values and catalog).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "CatalogDatabase/Schema.h"
#include "Database/Database.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "SharedState/SharedReferences.h"
#include "SharedState/UserPreferences.h"
#include "TransferFeature/TransferFeature.h"

namespace pelora::testing_transfer_window {

constexpr std::int64_t GB = 1'000'000'000;

inline RootURL rootAt(const std::string& path) { return RootURL::fromFileSystemPath(path); }
inline SourceRoot card(const std::string& name) { return SourceRoot::folder(rootAt("/media/jo/" + name)); }
// A camera's files are told apart by their extensions alone.
inline SourceRoot camera() { return SourceRoot::camera({"cam-1", std::nullopt}); }

// One file per name, in that order.
SourceSurvey surveyOf(const SourceRoot& source, const std::vector<std::string>& names);
DestinationVolumes volumesOf(std::vector<RootURL> roots);

// A form whose card was surveyed and whose destination is known: it can start.
TransferFeature::State readyForm(const SourceSurvey& survey, const std::string& pathTemplate = "{path}/{original}",
                                 const std::string& tags = "");
TransferFeature::State newForm();

CatalogProject::ID projectID(std::uint64_t n);
// Opened `openedAt` seconds after 1970, or never.
CatalogProject project(std::uint64_t n, const std::string& name, std::optional<double> openedAt = std::nullopt,
                       bool available = true);
Database catalogWith(const std::vector<CatalogProject>& rows);

struct Environment {
  std::shared_ptr<UserPreferences> preferences = UserPreferences::inMemory();
  std::shared_ptr<SharedReferences> references = SharedReferences::make({});
  Database catalog = catalogWith({});

  std::function<void(DependencyValues&)> prepare() const {
    return [preferences = preferences, references = references, catalog = catalog](DependencyValues& values) {
      values.set<UserPreferencesKey>(preferences);
      values.set<SharedReferencesKey>(references);
      values.set<CatalogDatabaseKey>(catalog);
      values.set<UUIDGenerator>(UUIDGenerator::incrementing());
    };
  }
  template <class F>
  auto with(F body) const {
    return withDependencies(prepare(), body);
  }
};

}  // namespace pelora::testing_transfer_window
