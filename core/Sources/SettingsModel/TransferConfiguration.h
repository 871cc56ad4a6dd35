// Transfer presets resolved for one machine: each preset with its
// destination folders in order, their registrations and that machine's
// bindings; the settings a transfer takes from them; and the edits of the
// transfer presets pane (a preset under a unique name, its settings and
// destinations saved, deletion), each keeping registrations tidy.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Database/Connection.h"
#include "DistributionClient/DistributionEnvironment.h"
#include "SettingsModel/PathRegistration.h"
#include "SettingsModel/TransferPreset.h"
#include "TransferModel/TransferSettings.h"

namespace pelora {

struct TransferConfigurationDestination {
  TransferPresetDestination destination;
  PathRegistration pathRegistration;
  std::optional<PathBinding> pathBinding;

  const TransferPresetDestination::ID& id() const { return destination.id; }
  // The binding's `currentUrl`, else the registration's `originalUrl`.
  const RootURL& url() const { return pathBinding ? pathBinding->currentUrl : pathRegistration.originalUrl; }
  bool operator==(const TransferConfigurationDestination&) const = default;
};

struct TransferConfiguration {
  TransferPreset transferPreset;
  // In ascending position.
  std::vector<TransferConfigurationDestination> destinations;

  const TransferPreset::ID& id() const { return transferPreset.id; }
  std::vector<RootURL> destinationURLs() const;
  // Stored values, else "{path}/{original}" (also for a template of only
  // spaces and tabs), verifyDestination and verifyBySize.
  TransferSettings transferSettings() const;
  bool operator==(const TransferConfiguration&) const = default;
};

// The stored template unless it is absent or blank (spaces and tabs; line
// breaks count as content), then the default. Never trimmed.
TransferPathTemplate effectivePathTemplate(const TransferPreset& preset);

// The destinations of the presets, by preset, each in ascending position:
// one statement for all of them; nothing runs for an empty list.
std::unordered_map<TransferPreset::ID, std::vector<TransferConfigurationDestination>> fetchDestinations(
    Connection& connection, const std::vector<TransferPreset::ID>& presetIds, const MachineID& machineId);

// One preset on a machine (this one's, read when made).
struct TransferConfigurationRequest {
  using Value = std::optional<TransferConfiguration>;
  TransferPreset::ID presetId;
  MachineID machineId;

  explicit TransferConfigurationRequest(TransferPreset::ID presetId);
  TransferConfigurationRequest(TransferPreset::ID presetId, MachineID machineId)
      : presetId(std::move(presetId)), machineId(std::move(machineId)) {}
  Value fetch(Connection& connection) const;
  bool operator==(const TransferConfigurationRequest&) const = default;
};

// Every preset on a machine, by name (byte order: upper case first).
struct TransferConfigurations {
  using Value = std::vector<TransferConfiguration>;
  MachineID machineId;

  TransferConfigurations();
  explicit TransferConfigurations(MachineID machineId) : machineId(std::move(machineId)) {}
  Value fetch(Connection& connection) const;
  bool operator==(const TransferConfigurations&) const = default;
};

// Each runs inside the caller's settings write and throws its errors.

// Inserts a preset without destinations under `name`, or "name 2",
// "name 3"... the first no preset has (exact text).
TransferPreset createTransferPreset(Connection& connection, std::string_view name,
                                    const TransferPathTemplate& pathTemplate, CopiedFilePolicy copiedFilePolicy,
                                    ExistingFilePolicy existingFilePolicy);
// Writes the template and policies (not the name), then the destinations.
void saveTransferPresetSettings(Connection& connection, const TransferPreset::ID& presetId,
                                const std::vector<RootURL>& folders, const TransferPathTemplate& pathTemplate,
                                CopiedFilePolicy copiedFilePolicy, ExistingFilePolicy existingFilePolicy);
// Rewrites the destinations in list order: a folder at the location one of
// the preset's registrations has on this machine keeps it, others are
// registered anew; registrations left behind go when nothing refers to them.
void replaceTransferPresetDestinations(Connection& connection, const TransferPreset::ID& presetId,
                                       const std::vector<RootURL>& folders);
// Deletes the preset, then its destinations' registrations that nothing
// else refers to.
void deleteTransferPreset(Connection& connection, const TransferPreset::ID& presetId);

}  // namespace pelora

template <>
struct std::hash<pelora::TransferConfigurationRequest> {
  std::size_t operator()(const pelora::TransferConfigurationRequest& r) const noexcept {
    return r.presetId.hashValue() ^ (std::hash<std::string>()(r.machineId.rawValue) << 1);
  }
};
template <>
struct std::hash<pelora::TransferConfigurations> {
  std::size_t operator()(const pelora::TransferConfigurations& r) const noexcept {
    return std::hash<std::string>()(r.machineId.rawValue);
  }
};
