/*
 * Defines the tokens of project folder templates and writes template rows together with the path
 * registrations they point to. A template row stores a registration's id rather than a path, so
 * each writer here registers the folder first and then inserts or updates the row. The default
 * set-up and the explicit creation share one insert helper. Folder creation goes through the
 * injected client, while the token values come from the injected clock, locale and time zone.
 */
#include "SettingsModel/ProjectTemplates.h"

#include <filesystem>
#include <system_error>

#include "Calendar/Locale.h"
#include "Calendar/TimeZone.h"
#include "Concurrency/Cancellation.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "IssueReporting/IssueReporting.h"
#include "URL/FileError.h"
#include "XDGDirectories/XDGDirectories.h"

namespace pelora {

ProjectTemplateClient ProjectTemplateClient::liveValue() {
  return {
      .createDirectory =
          [](const URL& url) {
            // The error_code overload keeps std::filesystem from throwing its own exception, so a
            // failure surfaces as a FileError carrying the path. A folder that already exists sets
            // no error.
            std::error_code error;
            std::filesystem::create_directories(url.fileSystemPath(), error);
            if (error) throw FileError::fromErrno(error.value(), url.fileSystemPath(), true);
          },
      .fileExists =
          [](const URL& url) {
            // symlink_status looks at the link itself, so a link whose target is gone still counts
            // as an item. When the status cannot be read, the type is neither found nor known and
            // the answer is false; the error code is not consulted.
            std::error_code error;
            return std::filesystem::exists(std::filesystem::symlink_status(url.fileSystemPath(), error));
          },
  };
}

ProjectTemplateClient ProjectTemplateClient::testValue() {
  return {
      .createDirectory = unimplementedThrowing<void(const URL&)>("ProjectTemplateClient.createDirectory"),
      .fileExists = unimplemented<bool(const URL&)>("ProjectTemplateClient.fileExists", false),
  };
}

// Built once on first use and shared by reference afterwards. A key added here also needs a value
// from ProjectTokenResolver::resolve, because issues() accepts whatever this set lists.
const TokenSet& projectTokenSet() {
  static const TokenSet set{
      .id = "project",
      .label = "Project Tokens",
      .definitions = {{"name", "Name", "Name of the project", "Untitled", TokenDefinition::Kind::scalar},
                      {"date", "Date", "Date at project creation (ISO)", "2025-06-14", TokenDefinition::Kind::scalar},
                      {"year", "Year", "Year at project creation (4-digit)", "2025", TokenDefinition::Kind::scalar},
                      {"month", "Month", "Month at project creation (2-digit)", "06", TokenDefinition::Kind::scalar},
                      {"day", "Day", "Day at project creation (2-digit)", "14", TokenDefinition::Kind::scalar}},
      .groups = {},
  };
  return set;
}

TemplateParseResult parsed(const ProjectPathTemplate& pathTemplate) {
  return TemplateParser::parse(pathTemplate.rawValue);
}

std::vector<TemplateIssue> issues(const ProjectPathTemplate& pathTemplate) {
  return parsed(pathTemplate).issues(projectTokenSet());
}

bool isValid(const ProjectPathTemplate& pathTemplate) { return issues(pathTemplate).empty(); }

// Looks only at the parsed tokens, so "{date} {name}" answers true while the plain text "name"
// answers false.
bool usesNameToken(const ProjectPathTemplate& pathTemplate) {
  return parsed(pathTemplate).templateValue.tokenKeys().contains("name");
}

std::optional<std::string> ProjectTokenResolver::resolve(std::string_view key) const {
  // The name is typed by the user and becomes part of a folder name, hence the sanitising.
  // Calendar values skip that step.
  if (key == "name") return TokenTemplating::sanitizeFileName(name_);
  auto pattern = TokenTemplating::calendarTokenPattern(key);
  // A key that is neither "name" nor a calendar token has no value, which is reported as absent
  // rather than as empty text.
  if (!pattern) return std::nullopt;
  return TokenTemplating::formatDate(dependency<DateGenerator>().now(), *pattern, dependency<LocaleKey>(),
                                     dependency<TimeZoneKey>());
}

RootURL defaultProjectsFolder(ReleaseChannel channel) {
  // A channel other than dev and beta falls through to the plain name.
  const char* name = channel == ReleaseChannel::dev    ? "Pelora Dev"
                     : channel == ReleaseChannel::beta ? "Pelora Beta"
                                                       : "Pelora";
  return RootURL::fromFileSystemPath(xdg::picturesDirectory()).appendingDirectory(name);
}

namespace {

// The draft's absent id is written as NULL, which the column's ON CONFLICT REPLACE DEFAULT
// (uuid()) turns into a fresh identifier; the returned row carries it. The registration must
// already be stored, since the foreign key refuses an unknown one.
ProjectTemplate insertTemplate(Connection& connection, const ProjectTemplateSettings& settings,
                               const PathRegistration::ID& registration) {
  return insertReturning(connection, ProjectTemplate::Draft{.id = std::nullopt,
                                                            .name = settings.name,
                                                            .relativePathTemplate = settings.relativePathTemplate,
                                                            .rootPathRegistrationId = registration,
                                                            .askForNameEveryTime = settings.askForNameEveryTime,
                                                            .defaultCanvasColor = settings.defaultCanvasColor,
                                                            .defaultGridColumns = settings.defaultGridColumns,
                                                            .defaultFilterFields = settings.defaultFilterFields,
                                                            .defaultSortOrder = settings.defaultSortOrder,
                                                            .defaultSortInvert = settings.defaultSortInvert});
}

}  // namespace

void createDefaultProjectTemplateIfNeeded(Connection& connection) {
  auto count = connection.fetchOne<std::int64_t>("SELECT count(*) FROM \"projectTemplates\"");
  // A single template of whatever name is enough to skip the set-up, so a renamed default is not
  // made a second time.
  if (count && *count != 0) return;
  ReleaseChannel channel = dependency<DistibutionClient>().currentDistributionEnvironment().channel;
  RootURL folder = defaultProjectsFolder(channel);
  try {
    // The folder is made before anything is registered, but neither a cancellation nor a failure
    // here stops the rows below from being written.
    dependency<ProjectTemplateClient>().createDirectory(folder.url());
  } catch (const CancellationError&) {
  } catch (const std::exception& error) {
    // The template is made all the same: a proposal then finds the folder
    // missing and asks the user for another location.
    reportIssue(std::string("Could not create the default projects folder: ") + error.what());
  }
  auto [registration, binding] = registerPath(connection, folder);
  ProjectTemplateSettings settings;
  settings.name = "Default";
  settings.relativePathTemplate = ProjectPathTemplate::defaultValue();
  settings.folder = folder;
  insertTemplate(connection, settings, registration.id);
}

// The order matters: the foreign key is ON DELETE RESTRICT, so the former registration can go only
// after the row points elsewhere. Its id is taken from the row passed in, not read again, so the
// caller must pass the template as currently stored.
PathBinding::ID setProjectsFolder(Connection& connection, const ProjectTemplate& projectTemplate,
                                  const RootURL& folder) {
  auto [registration, binding] = registerPath(connection, folder);
  connection.execute("UPDATE \"projectTemplates\" SET \"rootPathRegistrationId\" = ? WHERE \"id\" = ?",
                     registration.id, projectTemplate.id);
  deleteIfUnreferenced(connection, projectTemplate.rootPathRegistrationId);
  return binding.id;
}

ProjectTemplate createProjectTemplate(Connection& connection, const ProjectTemplateSettings& settings) {
  auto [registration, binding] = registerPath(connection, settings.folder);
  return insertTemplate(connection, settings, registration.id);
}

}  // namespace pelora
