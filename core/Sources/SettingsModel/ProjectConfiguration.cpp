/*
 * Joins each project template with its registration and one machine's binding, and works out a
 * free folder for a new project from the result. fetchAll turns the rows of querySQL into
 * configurations, and the request types at the end narrow that list to its first entry or to that
 * entry's root. proposeProjectFolder first makes sure the bound folder can be reached, then
 * renders the name template, then tries numbered names until one is free. Failures of the first
 * stage are thrown as ProposalError, while an unusable template is logged and replaced by the
 * default one.
 */
#include "SettingsModel/ProjectConfiguration.h"

#include <filesystem>
#include <system_error>

#include "DatabaseTables/TableStatements.h"
#include "Dependencies/Dependencies.h"
#include "Logging/Logger.h"
#include "SettingsModel/ProjectTemplates.h"
#include "VolumeClient/VolumeClient.h"

namespace pelora {

namespace {

const Logger& settingsLog() {
  static const Logger logger("Settings");
  return logger;
}

// A rendered folder name that stays strictly below the projects folder:
// not empty, and no "/"-separated component empty, "." or "..". The system
// reads a path only up to a NUL ("..<NUL>x" is ".."), so a name holding one
// is refused.
bool staysBelowRoot(std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return false;
  std::size_t start = 0;
  // Takes one component per turn. For "2024/../x" the first slash is at 4 and "2024" passes; start
  // becomes 5, the next component is ".." and the name is refused. A leading, doubled or trailing
  // slash yields an empty component, so "/x" and "2024/" are refused as well.
  while (true) {
    std::size_t slash = name.find('/', start);
    std::string_view component = name.substr(start, slash == std::string_view::npos ? slash : slash - start);
    if (component.empty() || component == "." || component == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

}  // namespace

// The base class is initialised before the members, so the message is built while the volumeName
// parameter still holds its text; only afterwards is it moved into volumeName_.
ProjectConfiguration::ProposalError::ProposalError(Kind kind, std::string volumeName)
    : std::runtime_error([&]() -> std::string {
        switch (kind) {
          case Kind::rootVolumeOffline:
            return "\"" + volumeName + "\" isn't connected. Reconnect it, or choose a different location in Settings.";
          case Kind::missingBinding:
            return "A projects folder isn't set up on this machine. Please choose a different location in Settings.";
          case Kind::rootMissing:
            return "The projects folder no longer exists. Please choose a different location.";
        }
        return {};
      }()),
      kind_(kind),
      volumeName_(std::move(volumeName)) {}

RootURL ProjectConfiguration::rootURL() const {
  return pathBinding ? pathBinding->currentUrl : pathRegistration.originalUrl;
}

// The order of the selected columns has to match the tuple in fetchAll: machine id, template,
// registration, binding. The single parameter ?1 is both returned as the first column and used to
// pick the binding.
std::string ProjectConfiguration::querySQL() {
  // The machine condition belongs to the join: a template whose folder is
  // not bound here still yields its row.
  return "SELECT ?1, " + Selection<ProjectTemplate>::columnsOf("projectTemplates").sql() + ", " +
         Selection<PathRegistration>::columnsOf("pathRegistrations").sql() + ", " +
         Selection<PathBinding>::columnsOf("pathBindings").sql() +
         " FROM \"projectTemplates\""
         " JOIN \"pathRegistrations\" ON \"pathRegistrations\".\"id\" = \"projectTemplates\".\"rootPathRegistrationId\""
         " LEFT JOIN \"pathBindings\" ON \"pathBindings\".\"pathRegistrationId\" = \"pathRegistrations\".\"id\""
         " AND \"pathBindings\".\"machineId\" = ?1";
}

std::vector<ProjectConfiguration> ProjectConfiguration::fetchAll(Connection& connection, const MachineID& machineId) {
  // The binding is optional because the LEFT JOIN yields NULL columns for a template whose folder
  // has no binding on this machine.
  auto rows = connection.fetchAll<std::tuple<MachineID, ProjectTemplate, PathRegistration, std::optional<PathBinding>>>(
      querySQL(), machineId);
  std::vector<ProjectConfiguration> configurations;
  configurations.reserve(rows.size());
  for (auto& [machine, projectTemplate, registration, binding] : rows)
    configurations.push_back({std::move(machine), std::move(projectTemplate), std::move(registration), std::move(binding)});
  return configurations;
}

ProjectFolder ProjectConfiguration::proposeProjectFolder(const std::optional<std::string>& name) const {
  if (!pathBinding) {
    settingsLog().error("Proposing project folder failed: no binding on this machine");
    throw ProposalError::missingBinding();
  }
  const RootURL& root = pathBinding->currentUrl;
  URL rootURL = root.url();
  std::optional<std::string> volume = pathBinding->volumeName ? pathBinding->volumeName : VolumeClient::volumeName(rootURL);
  // This comes before the existence check because a folder on an unmounted volume would usually be
  // missing too, and the user would be told it no longer exists instead of which volume to
  // reconnect. When neither the binding nor the lookup gives a volume name, the check is skipped
  // and existence alone decides.
  if (volume && !dependency<VolumeClient>().isOnMountedVolume(rootURL)) {
    settingsLog().error("Proposing project folder failed: volume offline (%s)", volume->c_str());
    throw ProposalError::rootVolumeOffline(*volume);
  }
  std::error_code error;
  // With the error_code overload a failed lookup counts as a missing root and ends in a
  // ProposalError, not in a filesystem_error.
  if (!std::filesystem::exists(root.path(), error)) {
    settingsLog().error("Proposing project folder failed: root no longer exists on disk");
    throw ProposalError::rootMissing();
  }

  ProjectTokenResolver resolver(name.value_or("Untitled"));
  const std::string fallbackText = ProjectPathTemplate::defaultValue().rawValue;
  ProjectPathTemplate stored = projectTemplate.relativePathTemplate.value_or(ProjectPathTemplate::defaultValue());
  auto render = [&](const ProjectPathTemplate& pathTemplate) {
    return parsed(pathTemplate).templateValue.render(resolver, TokenFallback::literal("Unknown"));
  };
  auto fallBack = [&] {
    settingsLog().error("Stored relativePathTemplate '%s' is invalid; falling back to default '%s'",
                        stored.rawValue.c_str(), fallbackText.c_str());
    return render(ProjectPathTemplate::defaultValue());
  };
  // A template whose rendering is empty or names ".", ".." or an empty
  // level would propose the projects folder itself or a folder outside it:
  // such a template is as unusable as one with unknown tokens.
  std::string folderName;
  if (!isValid(stored)) {
    folderName = fallBack();
  } else {
    folderName = render(stored);
    // Valid tokens do not guarantee a usable name, so the rendered text is tested as well: a
    // result such as "../x" is dropped and the default template rendered in its place.
    if (!staysBelowRoot(folderName)) folderName = fallBack();
  }

  const auto& client = dependency<ProjectTemplateClient>();
  // The first try has no number, so "Shoot" is followed by "Shoot 2" and "Shoot 3". In a nested
  // name the number lands on the last level: "2024/Shoot" becomes "2024/Shoot 2". The loop has no
  // upper limit and ends at the first name for which the client finds no item.
  for (std::int64_t i = 1;; ++i) {
    std::string candidateName = i == 1 ? folderName : folderName + " " + std::to_string(i);
    RootURL candidate = root.appendingDirectory(candidateName);
    if (client.fileExists(candidate.url())) continue;
    settingsLog().info("Proposed project folder: %s", candidate.path().c_str());
    return ProjectFolder{.url = candidate, .configuration = ProjectFolderConfiguration::defaultConfiguration()};
  }
}

AllProjectConfigurations::AllProjectConfigurations() : machineId(dependency<DistibutionClient>().machineID()) {}

DefaultProjectConfiguration::DefaultProjectConfiguration()
    : machineId(dependency<DistibutionClient>().machineID()) {}

DefaultProjectConfiguration::Value DefaultProjectConfiguration::fetch(Connection& connection) const {
  // Loads every configuration and keeps the first. The query has no ORDER BY, so with several
  // templates the database decides which one that is.
  auto all = ProjectConfiguration::fetchAll(connection, machineId);
  if (all.empty()) return std::nullopt;
  return std::move(all.front());
}

DefaultProjectsRoot::Value DefaultProjectsRoot::fetch(Connection& connection) const {
  auto configuration = DefaultProjectConfiguration().fetch(connection);
  if (!configuration) return std::nullopt;
  // For a folder not bound on this machine this yields the registration's original location,
  // whereas proposeProjectFolder refuses such a configuration.
  return configuration->rootURL();
}

}  // namespace pelora
