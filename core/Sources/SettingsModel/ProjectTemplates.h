// The project template's operations: the default template and projects
// folder of a new settings database, pointing the template at another folder,
// the tokens a project name template may use and their values, and the
// client through which projects folders are created and candidate folders
// tested.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "CanvasColor/CanvasColor.h"
#include "Database/Connection.h"
#include "DistributionClient/ReleaseChannel.h"
#include "SettingsModel/BrowsingSettings.h"
#include "SettingsModel/PathRegistration.h"
#include "SettingsModel/ProjectTemplate.h"
#include "TokenTemplating/TokenTemplating.h"
#include "URL/URL.h"

namespace pelora {

// Creating folders and testing for items, synchronous and thread-safe.
// Registered as `projectTemplateClient`. The test value reports
// "Unimplemented: 'ProjectTemplateClient.<op>'"; then `createDirectory`
// throws and `fileExists` answers false.
struct ProjectTemplateClient {
  // Creates the folder and any missing parents; an existing folder is fine.
  std::function<void(const URL&)> createDirectory;
  // Whether any item, file or folder, exists at the URL's path.
  std::function<bool(const URL&)> fileExists;

  static constexpr std::string_view dependencyName = "projectTemplateClient";
  static ProjectTemplateClient liveValue();
  static ProjectTemplateClient testValue();
  static ProjectTemplateClient previewValue() { return liveValue(); }
};

// "project": the keys name, date, year, month and day.
const TokenSet& projectTokenSet();

TemplateParseResult parsed(const ProjectPathTemplate& pathTemplate);
// Parse errors first, then one issue per key the project tokens lack.
std::vector<TemplateIssue> issues(const ProjectPathTemplate& pathTemplate);
bool isValid(const ProjectPathTemplate& pathTemplate);
// Whether the template's tokens (parse errors ignored) include "name".
bool usesNameToken(const ProjectPathTemplate& pathTemplate);

// The values of the project tokens: "name" is the sanitised name; "date"
// (yyyy-MM-dd), "year", "month" and "day" format the registry's current
// date, read anew for each token, in the registry's locale and time zone.
// Keys match exactly.
class ProjectTokenResolver final : public TokenResolver {
 public:
  explicit ProjectTokenResolver(std::string name) : name_(std::move(name)) {}
  std::optional<std::string> resolve(std::string_view key) const override;
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

// The default projects folder of a release channel: "Pelora Dev", "Pelora
// Beta" or "Pelora" in the user's Pictures folder.
RootURL defaultProjectsFolder(ReleaseChannel channel);

// Each runs inside the caller's settings write and throws its errors.

// When no project template exists: creates the channel's default projects
// folder (a failure other than cancellation is reported as a runtime issue
// and set-up goes on), registers it and inserts the template "Default" with
// "{date} {name}", no name prompt and no display defaults.
void createDefaultProjectTemplateIfNeeded(Connection& connection);

// Registers `folder` (always a new registration), points the template at
// it, then deletes the former registration when nothing refers to it.
// Answers the id of this machine's new binding.
PathBinding::ID setProjectsFolder(Connection& connection, const ProjectTemplate& projectTemplate,
                                  const RootURL& folder);

struct ProjectTemplateSettings {
  std::string name;
  std::optional<ProjectPathTemplate> relativePathTemplate;
  RootURL folder;
  bool askForNameEveryTime = false;
  std::optional<CanvasColor> defaultCanvasColor;
  std::optional<std::int64_t> defaultGridColumns;
  std::optional<std::set<FilterField>> defaultFilterFields;
  std::optional<WorkingSetSort> defaultSortOrder;
  std::optional<bool> defaultSortInvert;
};

// Registers the folder and inserts a template with these values; answers
// the stored row.
ProjectTemplate createProjectTemplate(Connection& connection, const ProjectTemplateSettings& settings);

}  // namespace pelora
