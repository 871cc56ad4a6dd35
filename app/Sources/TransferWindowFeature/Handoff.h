// What happens to the copies of a transfer, as the photographer chose it
// (`Handoff`, remembered between transfers), as the application prepares it
// (`TransferHandoff`), and once a run into a project has begun
// (`ProjectTransferStart`); the answer to a preparation (`HandoffResult`);
// and the two choices a new transfer starts from: the last hand-off and the
// last transfer preset, kept as user preferences.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "CatalogDatabase/Schema.h"
#include "Coding/Coding.h"
#include "ProjectModel/Tables/ImportRequestPayloads.h"
#include "ProjectStorageClient/Client.h"
#include "SettingsModel/TransferPreset.h"
#include "SharedState/Shared.h"
#include "URL/URL.h"

namespace pelora {

// JSON: {"newProject":{}}, {"existingProject":{"_0":"<UUID>"}} or
// {"transferOnly":{}}; an object with no or several of these keys fails
// with "Invalid number of keys found, expected one.".
struct Handoff {
  struct newProject {
    PELORA_EMPTY_CASE(newProject, "newProject")
  };
  struct existingProject {
    CatalogProject::ID id;
    PELORA_UNLABELLED_CASE(existingProject, "existingProject", id)
  };
  struct transferOnly {
    PELORA_EMPTY_CASE(transferOnly, "transferOnly")
  };
  std::variant<newProject, existingProject, transferOnly> value;
  PELORA_SINGLE_VALUE(Handoff, value)

  static Handoff toNewProject() { return {newProject{}}; }
  static Handoff toProject(CatalogProject::ID id) { return {existingProject{id}}; }
  static Handoff toNothing() { return {transferOnly{}}; }
  // The project chosen, for `existingProject`.
  std::optional<CatalogProject::ID> projectId() const;
};

// Where the files of a run go: a new project (its proposed name, if any) or
// the project package at a URL.
struct TransferHandoff {
  struct importIntoNewProject {
    std::optional<std::string> name;
    static constexpr std::string_view caseName = "importIntoNewProject";
    PELORA_FIELDS(importIntoNewProject, name)
    // Both absent, or both present and canonically equivalent texts.
    friend bool operator==(const importIntoNewProject& a, const importIntoNewProject& b);
  };
  struct importIntoExistingProject {
    URL url;
    PELORA_CASE(importIntoExistingProject, "importIntoExistingProject", url)
  };
  std::variant<importIntoNewProject, importIntoExistingProject> value;
  PELORA_SINGLE_VALUE(TransferHandoff, value)
};

// A run that has begun copying into a project: what the project imports,
// and the project's database.
struct ProjectTransferStart {
  TransferCopyRequest request;
  ProjectDatabaseReference reference;
  bool operator==(const ProjectTransferStart&) const = default;
};

// A project made ready for a hand-off, or why it could not be. A failure
// the user chose (a cancelled naming prompt) is told apart, since the user
// needs no word about it.
struct HandoffResult {
  std::optional<ProjectDatabaseReference> reference;
  std::string errorDescription;
  bool isUserCancel = false;
  static HandoffResult success(ProjectDatabaseReference r) { return {std::move(r), {}, false}; }
  static HandoffResult failure(std::string description) { return {std::nullopt, std::move(description), false}; }
  static HandoffResult cancelledByUser(std::string description) {
    return {std::nullopt, std::move(description), true};
  }
  bool operator==(const HandoffResult&) const = default;
};

namespace TransferWindowPreferenceKeys {
inline constexpr std::string_view lastUsedTransferHandoff = "lastUsedTransferHandoff";
inline constexpr std::string_view lastUsedTransferPresetId = "lastUsedTransferPresetId";
}  // namespace TransferWindowPreferenceKeys

// The preference entries hold the JSON text of the optional value (null for
// none). A missing entry, or one that does not decode, reads as none and is
// left as it is until the next write.
Shared<std::optional<Handoff>> lastUsedTransferHandoff();
Shared<std::optional<TransferPreset::ID>> lastUsedTransferPresetId();

}  // namespace pelora
