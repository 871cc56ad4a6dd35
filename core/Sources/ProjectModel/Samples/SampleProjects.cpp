/*
 * Fills a database with fixed sample projects and wraps each project seeder in a function that
 * returns a ready in-memory database. The seeders write through the caller's connection in
 * dependency order: the project, its import batch and folder, then import items, photos with
 * images, and edits. Ids are chosen by hand, not taken from the database, and project 1 is assumed
 * throughout, so rows refer to each other by matching numbers. The prepare functions at the end
 * set up the schema first and then run one seeder inside a single write.
 */
#include "ProjectModel/Samples/SampleProjects.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Database/Connection.h"
#include "ProjectModel/Samples/SampleRecords.h"
#include "ProjectModel/Schema.h"
#include "ProjectModel/Schema/ProjectDatabase.h"
#include "ProjectModel/Schema/ProjectInstallation.h"
#include "ProjectModel/Tables/CompiledRecords.h"

namespace pelora {

namespace {

// Caller mistakes, not user input: they stop the program.
[[noreturn]] void stopOnBadRequest(const char* message) {
  std::fprintf(stderr, "Fatal error: %s\n", message);
  std::abort();
}

// Selects the import item sample and the edit sample together, so a photo's edit matches its kind
// of file.
enum class SampleFile { jpg, raw };

void requirePositive(std::int64_t count) {
  if (count < 1) stopOnBadRequest("a sample project needs at least one photo");
}

// The id is fixed at 1 because the photo and group rows below name project 1 directly.
void insertProjectRow(Connection& connection, const std::string& name) {
  insert(connection, ProjectSamples::draft(1, name));
}

void insertBatchAndFolder(Connection& connection) {
  insert(connection, ImportBatchSamples::sample(1, 1));
  insert(connection, ImportFolderSamples::sample(1, 1));
}

void insertImportItem(Connection& connection, std::int64_t id, SampleFile file, std::int64_t batchId) {
  if (file == SampleFile::jpg)
    insert(connection, ImportItemSamples::sampleJPG(id, batchId, 1));
  else
    insert(connection, ImportItemSamples::sampleRAW(id, batchId, 1));
}

// A photo of one image; photo, image and import item share the id.
void insertPhoto(Connection& connection, std::int64_t id, XMPRating rating = XMPRating::zero) {
  // The one id links all three rows: for id 3, photo 3 has image 3, made from import item 3.
  ProjectItemSamples::insertWithImage(connection, id, id, 1, id, rating);
}

// Uses the id for both the edit and its image, which works because insertPhoto gives the image the
// photo's id.
void insertEdit(Connection& connection, std::int64_t id, SampleFile file) {
  if (file == SampleFile::jpg)
    insert(connection, ProjectEditSamples::sampleDisplay(id, id));
  else
    insert(connection, ProjectEditSamples::sampleLibRAW(id, id));
}

// The count is checked before the first insert, so a bad count stops the program with nothing
// written. A count of 2 gives import items, photos, images and edits numbered 1 and 2.
void seedPhotos(Connection& connection, const std::string& name, SampleFile file, std::int64_t count) {
  requirePositive(count);
  insertProjectRow(connection, name);
  insertBatchAndFolder(connection);
  for (std::int64_t n = 1; n <= count; ++n) {
    insertImportItem(connection, n, file, 1);
    insertPhoto(connection, n);
    insertEdit(connection, n, file);
  }
}

}  // namespace

// Built on the first call and kept until the program ends, so callers may hold the reference.
const ExtractedMetadata& ExtractedMetadataSamples::sampleJPG() {
  static const ExtractedMetadata metadata{ImageMetadataSamples::sampleJPG()};
  return metadata;
}

const ExtractedMetadata& ExtractedMetadataSamples::sampleRAW() {
  static const ExtractedMetadata metadata{ImageMetadataSamples::sampleRAW()};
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

// Makes nine photos from twelve import items and twelve images, and writes no edits.
void seedCulledProject(Connection& connection) {
  insertProjectRow(connection, "Culled Project");
  insertBatchAndFolder(connection);
  for (std::int64_t n = 1; n <= 9; ++n) insertImportItem(connection, n, SampleFile::jpg, 1);
  // Ids 17 to 19 are the RAW partners of JPEG items 7 to 9, found below by adding 10.
  for (std::int64_t n = 17; n <= 19; ++n) insertImportItem(connection, n, SampleFile::raw, 1);
  // Indexed by photo id minus one: photo 2 gets one, photo 3 gets two, photo 4 is rejected and the
  // rest stay at zero.
  const XMPRating ratings[] = {XMPRating::zero, XMPRating::one,  XMPRating::two,  XMPRating::rejected, XMPRating::zero,
                               XMPRating::zero, XMPRating::zero, XMPRating::zero, XMPRating::zero};
  for (std::int64_t n = 1; n <= 6; ++n) insertPhoto(connection, n, ratings[n - 1]);
  // Photos 7 to 9 pair a JPEG with a RAW image.
  for (std::int64_t n = 7; n <= 9; ++n) {
    // The photo names image n as its primary image before that image's row is inserted just below,
    // so the JPEG represents the pair.
    insert(connection, ProjectItem{.id = n, .projectId = 1, .primaryImageId = n, .rating = ratings[n - 1]});
    insert(connection, ProjectImage{.id = n, .importItemId = n, .projectItemId = n, .role = ProjectImageRole::sooc});
    insert(connection,
           ProjectImage{.id = n + 10, .importItemId = n + 10, .projectItemId = n, .role = ProjectImageRole::raw});
  }
  const char* groups[] = {"Day 1", "Day 2", "Interesting", "Empty"};
  for (std::int64_t id = 1; id <= 4; ++id)
    insert(connection, ProjectGroup{.id = id, .projectId = 1, .name = groups[id - 1], .position = 0,
                                    .origin = std::nullopt, .isTargetGroup = false});
  // Pairs of group id and photo id. Rejected photo 4 is in groups 1, 2 and 3, photos 5 to 9 are in
  // none, and group 4 has no members.
  const std::pair<std::int64_t, std::int64_t> members[] = {{1, 1}, {1, 2}, {1, 4}, {2, 3},
                                                           {2, 4}, {3, 1}, {3, 3}, {3, 4}};
  for (const auto& [group, item] : members) insert(connection, ProjectGroupItem{group, item});
}

// Each shortcut from five to nine is used once, since two looks cannot hold the same one; the
// other looks have none.
void seedSampleLooks(Connection& connection) {
  const std::vector<ProjectLook::Draft> looks = {
      ProjectLookSamples::sampleLoFi(1, 1, LookShortcut::six),
      ProjectLookSamples::samplePop(2, 1, LookShortcut::seven),
      ProjectLookSamples::sample(3, 1, "Vududoz", LookShortcut::eight),
      ProjectLookSamples::sample(4, 1, "Solaris", LookShortcut::nine),
      ProjectLookSamples::sample(6, 1, "Gambar"),
      ProjectLookSamples::sample(7, 1, "NZRN 001"),
      ProjectLookSamples::sample(8, 1, "NZRN 002", LookShortcut::five),
      ProjectLookSamples::sample(9, 1, "NZRN 003"),
      ProjectLookSamples::sample(10, 1, "Matahari"),
  };
  for (const auto& look : looks) insert(connection, look);
}

// Adds no project, batch, folder or edits, so project 1 and the given batch must come from the
// caller. Ids start at 1 on each call, so it cannot run twice on one database or after another
// seeder that made photos.
void seedRAWPhotos(Connection& connection, std::int64_t count, std::int64_t importBatchId) {
  requirePositive(count);
  for (std::int64_t n = 1; n <= count; ++n) {
    insertImportItem(connection, n, SampleFile::raw, importBatchId);
    insertPhoto(connection, n);
  }
}

// The tables must exist before the bootstrap and the seeder use them. The seeder runs as one
// write, so its rows are committed together.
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
  // The lambda binds the count because a seeder is called with the connection alone.
  return preparePreviewDatabase(values, [count](Connection& c) { seedProjectWithJPGFiles(c, count); });
}
Database prepareProjectWithRAWFilesPreview(DependencyValues& values, std::int64_t count) {
  return preparePreviewDatabase(values, [count](Connection& c) { seedProjectWithRAWFiles(c, count); });
}

}  // namespace pelora
