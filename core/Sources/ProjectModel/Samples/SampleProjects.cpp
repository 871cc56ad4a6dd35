#include "ProjectModel/Samples/SampleProjects.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Database/Connection.h"
#include "PhotographyPreviewing/PreviewFixtures.h"
#include "PhotoRenderingClient/ImageRenderingMetadata.h"
#include "PipelineModel/PipelineDocument.h"
#include "ProjectModel/Schema.h"
#include "ProjectModel/Schema/ProjectDatabase.h"
#include "ProjectModel/Schema/ProjectInstallation.h"
#include "ProjectModel/Tables/ProjectLooks.h"
#include "UniformTypes/UTType.h"

namespace pelora {

namespace {

// Packaging faults and caller mistakes, not user input: they stop the program.
[[noreturn]] void stop(const char* message) {
  std::fprintf(stderr, "Fatal error: %s\n", message);
  std::abort();
}

enum class SampleFile { jpg, raw };

// Where the two sample files lie and how their rows refer to them.
struct SampleMedia {
  RootURL folder;
  RelativeURL jpg;
  RelativeURL raw;
  ContentType rawContentType;

  static const SampleMedia& shared() {
    static const SampleMedia media = [] {
      auto jpgPath = previewFixtures::ggbridge_jpg();
      auto rawPath = previewFixtures::desert_leicaM10_DNG();
      // The RAW file lies beside the JPEG: the folder is the JPEG's.
      auto folder = RootURL::fromFileSystemPath(jpgPath.parent_path().string());
      auto jpg = RelativeURL::fromPath(jpgPath.filename().string());
      auto raw = RelativeURL::fromPath(rawPath.filename().string());
      if (!jpg || !raw) stop("the sample file names do not form relative URLs");
      auto dng = UTType::fromFilenameExtension("dng", UTType::data());
      if (!dng) stop("no type is known for the extension \"dng\"");
      return SampleMedia{folder, *jpg, *raw, ContentType(*dng)};
    }();
    return media;
  }
};

void requirePositive(std::int64_t count) {
  if (count < 1) stop("a sample project needs at least one photo");
}

void insertProjectRow(Connection& connection, const std::string& name) {
  insert(connection, Project::Draft{.id = 1, .name = name});
}

void insertBatchAndFolder(Connection& connection) {
  const auto& media = SampleMedia::shared();
  insert(connection, ImportBatch{.id = 1,
                                 .projectId = 1,
                                 .status = ImportBatchStatus::notStarted,
                                 .request = FilesImportRequest{{media.folder.url()}, {}},
                                 .didCreateGroup = false});
  insert(connection, ImportFolder{.id = 1, .projectId = 1, .rootUrl = media.folder});
}

void insertImportItem(Connection& connection, std::int64_t id, SampleFile file, std::int64_t batchId) {
  const auto& media = SampleMedia::shared();
  const bool jpg = file == SampleFile::jpg;
  insert(connection,
         ImportItem{.id = id,
                    .dataVersion = ImportItem::DataVersion::v2,
                    .importBatchId = batchId,
                    .location = ImportItemFile{1, jpg ? media.jpg : media.raw},
                    .contentType = jpg ? ContentType(UTType::jpeg()) : media.rawContentType,
                    .extractedMetadata = jpg ? ExtractedMetadataSamples::sampleJPG()
                                             : ExtractedMetadataSamples::sampleRAW(),
                    .status = ImportItemStatus::processed,
                    .originalDateTime = jpg ? std::optional(CaptureDateTime{2009, 2, 13, 23, 31, 30}) : std::nullopt,
                    .pipelineImageMetadata = jpg ? ImageRenderingMetadata::sampleJPG()
                                                 : ImageRenderingMetadata::sampleRAW(),
                    .pipelineDocument = jpg ? PipelineDocument::sampleDisplayDomain()
                                            : PipelineDocument::sampleOpenDomain()});
}

void insertPhoto(Connection& connection, std::int64_t id, XMPRating rating = XMPRating::zero) {
  // The deferred foreign key of the primary image lets the photo come first.
  insert(connection, ProjectItem{.id = id, .projectId = 1, .primaryImageId = id, .rating = rating});
}

void insertImage(Connection& connection, std::int64_t id, std::int64_t projectItemId,
                 std::optional<ProjectImageRole> role = std::nullopt) {
  insert(connection, ProjectImage{.id = id, .importItemId = id, .projectItemId = projectItemId, .role = role});
}

void insertEdit(Connection& connection, std::int64_t id, SampleFile file) {
  const bool jpg = file == SampleFile::jpg;
  ProjectEdit edit{.id = id, .dataVersion = ProjectEdit::DataVersion::v4, .editVersion = EditVersion{0},
                   .projectImageId = id, .status = AdjustmentVersionStatus::current};
  edit.balanceComponentFields.contextType = jpg ? BalanceContextType::display : BalanceContextType::libRAW;
  edit.balanceComponentFields.isEnabled = true;
  edit.balanceComponentFields.defaultTemperature = jpg ? 0 : 3000;
  edit.balanceComponentFields.defaultTint = jpg ? 0 : 50;
  edit.inputComponentFields.inputType =
      jpg ? PipelineInputType::displayDomainInput() : PipelineInputType::usingLibRAW();
  insert(connection, edit);
}

void seedPhotos(Connection& connection, const std::string& name, SampleFile file, std::int64_t count) {
  requirePositive(count);
  insertProjectRow(connection, name);
  insertBatchAndFolder(connection);
  for (std::int64_t n = 1; n <= count; ++n) {
    insertImportItem(connection, n, file, 1);
    insertPhoto(connection, n);
    insertImage(connection, n, n);
    insertEdit(connection, n, file);
  }
}

ProjectLook sampleLook(std::int64_t id, const char* name, std::optional<LookShortcut> shortcut,
                       const ResolvedLook* look) {
  ProjectLook row{.id = id, .projectId = 1, .dataVersion = ProjectLook::DataVersion::v1, .name = std::string(name),
                  .position = 0, .shortcut = shortcut, .editVersion = EditVersion{0}};
  if (look) {
    row.lookComponentFields.formationType = PipelineFormationType::using2499();
    row.lookComponentFields.formations = look->formations;
    row.lookComponentFields.graph = look->graph;
  } else {
    row.lookComponentFields.formations = EditFormations::defaultValue();
    row.lookComponentFields.graph = IntermediateGraph::defaultValue();
  }
  return row;
}

}  // namespace

const ExtractedMetadata& ExtractedMetadataSamples::sampleJPG() {
  static const ExtractedMetadata metadata{ImageMetadata{
      .originalFileName = "ggbridge.jpg", .orientedPixelSize = PixelSize(2000, 1333), .pixelSize = PixelSize(2000, 1333)}};
  return metadata;
}

const ExtractedMetadata& ExtractedMetadataSamples::sampleRAW() {
  static const ExtractedMetadata metadata{ImageMetadata{.originalFileName = "desert_leicaM10.DNG",
                                                        .orientedPixelSize = PixelSize(5952, 3968),
                                                        .pixelSize = PixelSize(5952, 3968)}};
  return metadata;
}

void seedEmptyProject(Connection& connection) { insertProjectRow(connection, "Empty Project"); }

void seedProjectWithJPGFile(Connection& connection) {
  seedPhotos(connection, "Project with JPG File", SampleFile::jpg, 1);
}

void seedProjectWithRAWFile(Connection& connection) {
  seedPhotos(connection, "Project with RAW File", SampleFile::raw, 1);
}

void seedProjectWithJPGFiles(Connection& connection, std::int64_t count) {
  seedPhotos(connection, "Project with JPG Files", SampleFile::jpg, count);
}

void seedProjectWithRAWFiles(Connection& connection, std::int64_t count) {
  seedPhotos(connection, "Project with RAW Files", SampleFile::raw, count);
}

void seedCulledProject(Connection& connection) {
  insertProjectRow(connection, "Culled Project");
  insertBatchAndFolder(connection);
  for (std::int64_t n = 1; n <= 9; ++n) insertImportItem(connection, n, SampleFile::jpg, 1);
  for (std::int64_t n = 17; n <= 19; ++n) insertImportItem(connection, n, SampleFile::raw, 1);
  const XMPRating ratings[] = {XMPRating::zero, XMPRating::one,  XMPRating::two,  XMPRating::rejected, XMPRating::zero,
                               XMPRating::zero, XMPRating::zero, XMPRating::zero, XMPRating::zero};
  for (std::int64_t n = 1; n <= 9; ++n) insertPhoto(connection, n, ratings[n - 1]);
  for (std::int64_t n = 1; n <= 6; ++n) insertImage(connection, n, n);
  for (std::int64_t n = 7; n <= 9; ++n) {
    insertImage(connection, n, n, ProjectImageRole::sooc);
    insertImage(connection, n + 10, n, ProjectImageRole::raw);
  }
  const char* groups[] = {"Day 1", "Day 2", "Interesting", "Empty"};
  for (std::int64_t id = 1; id <= 4; ++id)
    insert(connection, ProjectGroup{.id = id, .projectId = 1, .name = groups[id - 1], .position = 0,
                                    .origin = std::nullopt, .isTargetGroup = false});
  const std::pair<std::int64_t, std::int64_t> members[] = {{1, 1}, {1, 2}, {1, 4}, {2, 3},
                                                           {2, 4}, {3, 1}, {3, 3}, {3, 4}};
  for (const auto& [group, item] : members) insert(connection, ProjectGroupItem{group, item});
}

void seedSampleLooks(Connection& connection) {
  const std::vector<ProjectLook> looks = {
      sampleLook(1, "Lo-Fi", LookShortcut::six, &ResolvedLookSamples::sampleA()),
      sampleLook(2, "Pop", LookShortcut::seven, &ResolvedLookSamples::sampleB()),
      sampleLook(3, "Vududoz", LookShortcut::eight, nullptr),
      sampleLook(4, "Solaris", LookShortcut::nine, nullptr),
      sampleLook(6, "Gambar", std::nullopt, nullptr),
      sampleLook(7, "NZRN 001", std::nullopt, nullptr),
      sampleLook(8, "NZRN 002", LookShortcut::five, nullptr),
      sampleLook(9, "NZRN 003", std::nullopt, nullptr),
      sampleLook(10, "Matahari", std::nullopt, nullptr),
  };
  for (const auto& look : looks) insert(connection, look);
}

void seedRAWPhotos(Connection& connection, std::int64_t count, std::int64_t importBatchId) {
  requirePositive(count);
  for (std::int64_t n = 1; n <= count; ++n) {
    insertImportItem(connection, n, SampleFile::raw, importBatchId);
    insertPhoto(connection, n);
    insertImage(connection, n, n);
  }
}

Database preparePreviewDatabase(DependencyValues& values, const ProjectSeeder& seed) {
  auto database = Database::inMemory(projectDatabaseConfiguration());
  prepareProjectDatabase(database);
  bootstrapDefaultProjectDatabase(values, database);
  database.write([&](Connection& connection) { seed(connection); });
  return database;
}

Database prepareEmptyProjectPreview(DependencyValues& values) {
  return preparePreviewDatabase(values, seedEmptyProject);
}
Database prepareCulledProjectPreview(DependencyValues& values) {
  return preparePreviewDatabase(values, seedCulledProject);
}
Database prepareProjectWithJPGFilePreview(DependencyValues& values) {
  return preparePreviewDatabase(values, seedProjectWithJPGFile);
}
Database prepareProjectWithRAWFilePreview(DependencyValues& values) {
  return preparePreviewDatabase(values, seedProjectWithRAWFile);
}
Database prepareProjectWithJPGFilesPreview(DependencyValues& values, std::int64_t count) {
  return preparePreviewDatabase(values, [count](Connection& c) { seedProjectWithJPGFiles(c, count); });
}
Database prepareProjectWithRAWFilesPreview(DependencyValues& values, std::int64_t count) {
  return preparePreviewDatabase(values, [count](Connection& c) { seedProjectWithRAWFiles(c, count); });
}

}  // namespace pelora
