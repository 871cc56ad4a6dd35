/*
 * Builds the client that tests start from: every operation is filled with a placeholder carrying
 * its own name, so a test replaces the ones it expects to be used.
 */
#include "ProjectApp/AppClient.h"

#include "Dependencies/Dependencies.h"

namespace pelora {

AppClient AppClient::testValue() {
  // Designated initializers must follow the members' declaration order, so a new operation goes in
  // the same place here as in the struct. One left out would be an empty function, which throws
  // std::bad_function_call when called.
  return {
      .closeAllDocumentsAndAuxiliaryWindows = unimplemented<void()>("AppClient.closeAllDocumentsAndAuxiliaryWindows"),
      .openDocumentsCount = [] {
        // After the report the caller still gets an answer: no open documents.
        reportUnimplemented("AppClient.openDocumentsCount");
        return 0;
      },
      .openDocuments = unimplemented<void(const std::vector<URL>&)>("AppClient.openDocuments"),
      .openUntitledDocument = unimplemented<void()>("AppClient.openUntitledDocument"),
      .openProjectsWindow = unimplemented<void()>("AppClient.openProjectsWindow"),
      .openSettingsWindow = unimplemented<void()>("AppClient.openSettingsWindow"),
      .openTransferWindow = unimplemented<void(bool)>("AppClient.openTransferWindow"),
      .currentProjectCatalogId =
          []() -> std::optional<CatalogProject::ID> {
        // Likewise answers that there is no current project.
        reportUnimplemented("AppClient.currentProjectCatalogId");
        return std::nullopt;
      },
      .ensureProjectForHandoff = unimplemented<ProjectDatabaseReference(const TransferHandoff&)>(
          "AppClient.ensureProjectForHandoff"),
      .beginTransferIntoProject =
          unimplemented<void(const ProjectTransferStart&)>("AppClient.beginTransferIntoProject"),
      .failTransferIntoProject = unimplemented<void(const ProjectTransferStart&, const std::string&)>(
          "AppClient.failTransferIntoProject"),
      .closeAbandonedTransferWatches = unimplemented<void(const ProjectDatabaseReference&, const std::set<UUID>&)>(
          "AppClient.closeAbandonedTransferWatches"),
      .saveCurrentProject = unimplemented<void()>("AppClient.saveCurrentProject"),
      .showOnboarding = unimplemented<void(bool)>("AppClient.showOnboarding"),
  };
}

}  // namespace pelora
