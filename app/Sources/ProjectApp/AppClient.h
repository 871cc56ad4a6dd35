// How the application's root feature acts on documents and windows. The root
// never touches the toolkit itself: every request to open, count, save or
// close documents, to show or hide an auxiliary window, or to hand a
// transfer to a project goes through these operations. Each may be called
// from any task and does its window work on the main thread itself.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "CatalogDatabase/Schema.h"
#include "Coding/UUID.h"
#include "ProjectStorageClient/Client.h"
#include "TransferWindowFeature/Handoff.h"
#include "URL/URL.h"

namespace pelora {

// The shared document controller is not the application's.
struct MissingDocumentControllerError : std::exception {
  const char* what() const noexcept override { return "The document controller is missing."; }
};

struct AppClient {
  std::function<void()> closeAllDocumentsAndAuxiliaryWindows;
  std::function<int()> openDocumentsCount;
  // Returns once the opening has begun.
  std::function<void(const std::vector<URL>&)> openDocuments;
  // Begins a new untitled project and returns without waiting for it.
  std::function<void()> openUntitledDocument;
  std::function<void()> openProjectsWindow;
  std::function<void()> openSettingsWindow;
  // True shows the transfer window, false closes it.
  std::function<void(bool)> openTransferWindow;
  std::function<std::optional<CatalogProject::ID>()> currentProjectCatalogId;
  // Returns once the project's storage is ready; throws when it cannot be.
  std::function<ProjectDatabaseReference(const TransferHandoff&)> ensureProjectForHandoff;
  std::function<void(const ProjectTransferStart&)> beginTransferIntoProject;
  std::function<void(const ProjectTransferStart&, const std::string&)> failTransferIntoProject;
  // Returns once the request has been sent to the project.
  std::function<void(const ProjectDatabaseReference&, const std::set<UUID>&)> closeAbandonedTransferWatches;
  std::function<void()> saveCurrentProject;
  // True shows the onboarding window, false closes it.
  std::function<void(bool)> showOnboarding;

  static constexpr std::string_view dependencyName = "AppClient";
  // Registered at launch (it reaches the application's windows and documents).
  static AppClient testValue();
};

}  // namespace pelora
