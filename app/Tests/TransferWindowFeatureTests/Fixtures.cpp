/*
 * Builds the surveys, forms and catalogs that the transfer window's tests start from. readyForm
 * takes newForm and fills in destinations, volumes and survey so that they agree with each other.
 * project makes catalog rows in memory, and catalogWith writes them into a fresh database.
 */
#include "Fixtures.h"

#include "DatabaseTables/TableStatements.h"

namespace pelora::testing_transfer_window {

SourceSurvey surveyOf(const SourceRoot& source, const std::vector<std::string>& names) {
  std::vector<SourceFile> files;
  // The path is dereferenced unchecked, so each name must make a valid relative path.
  for (const auto& name : names) files.push_back({source, *RelativeURL::fromPath("DCIM/" + name), 1000, std::nullopt});
  return SourceSurvey(source, std::move(files), {}, {}, {});
}

DestinationVolumes volumesOf(std::vector<RootURL> roots) {
  return {{{URL::fileURL("/media/jo/Backup", true), std::string("Backup"), 100 * GB, std::nullopt, true,
            std::move(roots)}}};
}

TransferFeature::State newForm() {
  return TransferFeature::State(FileKindFilter::defaultFilter(), SharedReader<std::vector<SettingsOption>>::constant({}));
}

TransferFeature::State readyForm(const SourceSurvey& survey, const std::string& pathTemplate, const std::string& tags) {
  auto state = newForm();
  state.settings.destinations = {rootAt("/media/jo/Backup/Photos"), rootAt("/media/jo/Backup/Second")};
  state.settings.templateValue = TransferPathTemplate{pathTemplate};
  // The destinations are held in four places: settings, picker, volumes and the presented survey.
  // A test that changes one must keep the others in step.
  state.destinationPicker.urls = state.settings.destinations;
  state.destinationVolumes = volumesOf(state.settings.destinations);
  state.context.tags = tags;
  SurveyFeature::State presented(survey.root, state.fileKinds, state.settings.destinations, state.isIncremental);
  presented.selection.setSurvey(survey);
  state.survey = std::move(presented);
  return state;
}

CatalogProject::ID projectID(std::uint64_t n) { return CatalogProject::ID(UUID::fromInteger(n)); }

CatalogProject project(std::uint64_t n, const std::string& name, std::optional<double> openedAt, bool available) {
  CatalogProject row;
  row.id = projectID(n);
  // Machine and registration are the same for all rows, so the number in the path keeps the keys
  // apart. Two projects may thus share a name but not a number.
  row.key = {MachineID{"m"}, PathRegistration::ID(UUID::fromInteger(900)),
             *RelativeURL::fromRawValue("P" + std::to_string(n) + ".peloraproject/")};
  row.isAvailable = available;
  row.currentPackageUrl = RootURL::fromFileSystemPath("/projects/" + name + std::to_string(n) + ".peloraproject");
  row.lastIndexedAt = Date::fromSecondsSince1970(1e9);
  if (openedAt) row.lastOpenedAt = Date::fromSecondsSince1970(*openedAt);
  row.metadata.displayName = name;
  return row;
}

Database catalogWith(const std::vector<CatalogProject>& rows) {
  Database database = Database::inMemory(catalogDatabaseConfiguration());
  // The tables come from the migrations, so these run before the first insert.
  catalogDatabaseMigrator().migrate(database);
  database.write([&](Connection& c) {
    for (const auto& row : rows) insertReturning(c, row.draft());
  });
  return database;
}

}  // namespace pelora::testing_transfer_window
