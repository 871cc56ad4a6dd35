// The project template resolved for one machine: the template, the
// registration of its projects folder and that machine's binding of it; the
// fetch requests through which it is observed, and the proposal of a new
// project's folder below the projects folder.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Coding/Hashing.h"
#include "Database/Connection.h"
#include "DistributionClient/DistributionEnvironment.h"
#include "ProjectStorage/ProjectLayout.h"
#include "SettingsModel/PathRegistration.h"
#include "SettingsModel/ProjectTemplate.h"

namespace pelora {

struct ProjectConfiguration {
  // Why no folder can be proposed; `errorDescription` is shown as it stands.
  class ProposalError : public std::runtime_error {
   public:
    enum class Kind { rootVolumeOffline, missingBinding, rootMissing };

    static ProposalError rootVolumeOffline(std::string volumeName) {
      return ProposalError(Kind::rootVolumeOffline, std::move(volumeName));
    }
    static ProposalError missingBinding() { return ProposalError(Kind::missingBinding, {}); }
    static ProposalError rootMissing() { return ProposalError(Kind::rootMissing, {}); }

    Kind kind() const { return kind_; }
    // Of `rootVolumeOffline`.
    const std::string& volumeName() const { return volumeName_; }
    std::string errorDescription() const { return what(); }
    friend bool operator==(const ProposalError& a, const ProposalError& b) {
      return a.kind_ == b.kind_ && a.volumeName_ == b.volumeName_;
    }

   private:
    ProposalError(Kind kind, std::string volumeName);
    Kind kind_;
    std::string volumeName_;
  };

  // The machine the row was resolved for (the query's parameter).
  MachineID machineId;
  ProjectTemplate projectTemplate;
  PathRegistration pathRegistration;
  // That machine's binding; absent when the folder was never bound there.
  std::optional<PathBinding> pathBinding;

  const ProjectTemplate::ID& id() const { return projectTemplate.id; }
  // The binding's `currentUrl`, else the registration's `originalUrl`.
  RootURL rootURL() const;

  // The first free folder below the bound projects folder named by the name
  // template ("{date} {name}" when none is stored or the stored one is not
  // usable), " 2", " 3"... appended while an item of that name exists.
  // Checks, in order: a binding on this machine, its volume mounted, the
  // folder existing. Reads the file system, creates nothing; logs under
  // "Settings".
  ProjectFolder proposeProjectFolder(const std::optional<std::string>& name) const;

  // Every template with its registration and the machine's binding: one
  // statement, no ordering.
  static std::string querySQL();
  static std::vector<ProjectConfiguration> fetchAll(Connection& connection, const MachineID& machineId);

  bool operator==(const ProjectConfiguration&) const = default;
};

// All configurations of a machine (this machine's, read when made).
struct AllProjectConfigurations {
  using Value = std::vector<ProjectConfiguration>;
  MachineID machineId;

  AllProjectConfigurations();
  explicit AllProjectConfigurations(MachineID machineId) : machineId(std::move(machineId)) {}
  Value fetch(Connection& connection) const { return ProjectConfiguration::fetchAll(connection, machineId); }
  bool operator==(const AllProjectConfigurations&) const = default;
};

// The first configuration the query yields, or none.
struct DefaultProjectConfiguration {
  using Value = std::optional<ProjectConfiguration>;
  MachineID machineId;

  DefaultProjectConfiguration();
  explicit DefaultProjectConfiguration(MachineID machineId) : machineId(std::move(machineId)) {}
  Value fetch(Connection& connection) const;
  bool operator==(const DefaultProjectConfiguration&) const = default;
};

// The root of this machine's default configuration (the machine id read at
// each fetch), or none.
struct DefaultProjectsRoot {
  using Value = std::optional<RootURL>;
  Value fetch(Connection& connection) const;
  bool operator==(const DefaultProjectsRoot&) const = default;
};

}  // namespace pelora

template <>
struct std::hash<pelora::AllProjectConfigurations> {
  std::size_t operator()(const pelora::AllProjectConfigurations& r) const noexcept {
    return std::hash<std::string>()(r.machineId.rawValue);
  }
};
template <>
struct std::hash<pelora::DefaultProjectConfiguration> {
  std::size_t operator()(const pelora::DefaultProjectConfiguration& r) const noexcept {
    return std::hash<std::string>()(r.machineId.rawValue) ^ 0x5bd1e995;
  }
};
template <>
struct std::hash<pelora::DefaultProjectsRoot> {
  std::size_t operator()(const pelora::DefaultProjectsRoot&) const noexcept { return 0; }
};
