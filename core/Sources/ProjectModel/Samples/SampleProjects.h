// Sample projects for previews: fixed sets of rows that give a project
// database realistic content (photos of the two sample files, ratings,
// groups, looks), and the preparation of a preview's project database seeded
// with one of them.
//
// Every seeder inserts its rows, with explicit ids, in a fixed order through
// the write connection it is given; the first failing insert (an id already
// present, a missing project or import folder) ends it with the database's
// error. Photos of the samples all refer to the same two files, which lie in
// one folder of the preview resources: the JPEG "ggbridge.jpg" and the RAW
// "L1005495.DNG". The import items get their facts rows from the
// connection's triggers, and the project its target group.
#pragma once

#include <cstdint>
#include <functional>

#include "Database/Database.h"
#include "Dependencies/Dependencies.h"
#include "ProjectModel/Browsing/ExtractedMetadata.h"

namespace pelora {

class Connection;

// The metadata an import reads from the two sample files.
struct ExtractedMetadataSamples {
  // "ggbridge.jpg", 2000 by 1333 pixels as stored and as shown.
  static const ExtractedMetadata& sampleJPG();
  // "desert_leicaM10.DNG", 5952 by 3968 pixels as stored and as shown.
  static const ExtractedMetadata& sampleRAW();
};

// "Empty Project": the project row alone.
void seedEmptyProject(Connection& connection);
// "Project with JPG File" / "Project with RAW File": the project, its batch
// and folder, and one photo with its edit.
void seedProjectWithJPGFile(Connection& connection);
void seedProjectWithRAWFile(Connection& connection);
// "Project with JPG Files" / "Project with RAW Files": the same with `count`
// photos (ids 1 to count), each with its edit. A count below 1 is a
// programming error and stops the program.
void seedProjectWithJPGFiles(Connection& connection, std::int64_t count);
void seedProjectWithRAWFiles(Connection& connection, std::int64_t count);
// "Culled Project": JPEG import items 1 to 9 and RAW items 17 to 19, nine
// photos with ratings (photo 4 rejected), photos 7 to 9 pairing a JPEG with a
// RAW image, and the groups "Day 1", "Day 2", "Interesting" and the empty
// "Empty".
void seedCulledProject(Connection& connection);
// Nine looks of project 1 (ids 1 to 4 and 6 to 10), which must exist.
void seedSampleLooks(Connection& connection);
// `count` RAW photos without edits (ids 1 to count) in batch
// `importBatchId`; project 1 and import folder 1 must exist. A count below 1
// stops the program.
void seedRAWPhotos(Connection& connection, std::int64_t count, std::int64_t importBatchId);

using ProjectSeeder = std::function<void(Connection&)>;

// A project database without a file, migrated and prepared (working tables
// and temporary triggers), installed with its undo engine as the default
// project database of `values`, then seeded by `seed` in one write. Any
// error ends the preparation there and passes on; a failed seeding leaves
// nothing of its rows. Answers the database.
Database preparePreviewDatabase(DependencyValues& values, const ProjectSeeder& seed);

// One preparation per sample.
Database prepareEmptyProjectPreview(DependencyValues& values);
Database prepareCulledProjectPreview(DependencyValues& values);
Database prepareProjectWithJPGFilePreview(DependencyValues& values);
Database prepareProjectWithRAWFilePreview(DependencyValues& values);
Database prepareProjectWithJPGFilesPreview(DependencyValues& values, std::int64_t count);
Database prepareProjectWithRAWFilesPreview(DependencyValues& values, std::int64_t count);

}  // namespace pelora
