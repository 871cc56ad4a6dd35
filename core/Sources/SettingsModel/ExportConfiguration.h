// Export presets resolved for one machine: each preset with the registration
// of its folder and that machine's binding; the settings a batch takes from a
// preset; and the edits the presets pane makes (a new preset under a unique
// name, its folder set or cleared, deletion), each keeping registrations
// tidy. The three built-in presets of a settings database without any.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Database/Connection.h"
#include "DistributionClient/DistributionEnvironment.h"
#include "ExportSettingsModel/ExportSettings.h"
#include "SettingsModel/ExportPreset.h"
#include "SettingsModel/PathRegistration.h"

namespace pelora {

struct ExportConfiguration {
  ExportPreset exportPreset;
  // Absent when the preset names no registration or it does not exist.
  std::optional<PathRegistration> pathRegistration;
  // The machine's binding of that registration.
  std::optional<PathBinding> pathBinding;

  const ExportPreset::ID& id() const { return exportPreset.id; }

  // The binding's `currentUrl`, else the registration's `originalUrl`, else
  // none. The binding's state is not consulted.
  std::optional<RootURL> rootURL() const;
  // The same with the caller's default folder as the last choice.
  std::optional<URL> rootURL(const std::optional<RootURL>& defaultRoot) const;
  // That root with the folders the batch alone decides appended.
  std::optional<URL> exportFolderURL(const std::optional<RootURL>& defaultRoot, const ExportBatchContext& batch) const;

  // Every preset (or those with the given ids) with its registration and the
  // machine's binding; no ordering.
  static std::vector<ExportConfiguration> query(Connection& connection, const MachineID& machineId,
                                                const std::optional<std::vector<ExportPreset::ID>>& ids = std::nullopt);
  // The same for this machine (read now).
  static std::vector<ExportConfiguration> query(Connection& connection,
                                                const std::optional<std::vector<ExportPreset::ID>>& ids);

  bool operator==(const ExportConfiguration&) const = default;
};

// One preset's configuration on a machine (this one's, read when made).
struct ExportConfigurationRequest {
  using Value = std::optional<ExportConfiguration>;
  ExportPreset::ID presetId;
  MachineID machineId;

  explicit ExportConfigurationRequest(ExportPreset::ID presetId);
  ExportConfigurationRequest(ExportPreset::ID presetId, MachineID machineId)
      : presetId(std::move(presetId)), machineId(std::move(machineId)) {}
  Value fetch(Connection& connection) const;
  bool operator==(const ExportConfigurationRequest&) const = default;
};

// Every preset's configuration on a machine.
struct ExportConfigurations {
  using Value = std::vector<ExportConfiguration>;
  MachineID machineId;

  ExportConfigurations();
  explicit ExportConfigurations(MachineID machineId) : machineId(std::move(machineId)) {}
  Value fetch(Connection& connection) const { return ExportConfiguration::query(connection, machineId); }
  bool operator==(const ExportConfigurations&) const = default;
};

// A preset's settings, each stored NULL replaced by its default (sRGB JPEG
// at quality 1 at full size, "{preset}/{filename}.{ext}", autoSuffix). A
// stored template is used as it stands, even when blank.
ExportSettings exportSettings(const ExportPreset& preset);
// The summary of those settings' format.
std::string formatSummary(const ExportPreset& preset);

// `base` when no name in `existing` equals it, else "base 2", "base 3"...
// the first free one. Names compare as exact text, canonically equivalent
// texts equal.
std::string uniquePresetName(std::string_view base, const std::set<std::string>& existing);

// Each runs inside the caller's settings write and throws its errors.

// Inserts a preset under a unique name made from `baseName`, every other
// column NULL; answers the stored row.
ExportPreset createExportPreset(Connection& connection, std::string_view baseName);
// Points the preset at `folder` (a new registration, unless the folder is
// the one it names already: then nothing is written) or at none, then
// deletes the former registration when nothing refers to it.
void setExportPresetRootFolder(Connection& connection, const std::optional<RootURL>& folder,
                               const ExportPreset& preset);
// Deletes the preset, then its registration when nothing refers to it.
void deleteExportPreset(Connection& connection, const ExportPreset& preset);
// When no preset exists: inserts "Archival", "Social" and "Web".
void createDefaultExportPresetsIfNeeded(Connection& connection);

}  // namespace pelora

template <>
struct std::hash<pelora::ExportConfigurationRequest> {
  std::size_t operator()(const pelora::ExportConfigurationRequest& r) const noexcept {
    return r.presetId.hashValue() ^ (std::hash<std::string>()(r.machineId.rawValue) << 1);
  }
};
template <>
struct std::hash<pelora::ExportConfigurations> {
  std::size_t operator()(const pelora::ExportConfigurations& r) const noexcept {
    return std::hash<std::string>()(r.machineId.rawValue);
  }
};
