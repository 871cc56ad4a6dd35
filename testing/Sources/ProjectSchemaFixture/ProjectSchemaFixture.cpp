#include "ProjectSchemaFixture/ProjectSchemaFixture.h"

#include <string>

#include "Coding/Date.h"
#include "Coding/UUID.h"
#include "Database/ColumnEncodings.h"

namespace pelora::testing {

namespace {

constexpr const char* kSchema = R"sql(
CREATE TABLE "projects" (
  "id" INTEGER PRIMARY KEY CHECK ("id" = 1),
  "name" TEXT NOT NULL,
  "currentExportPresetId" TEXT,
  "uuid" TEXT NOT NULL DEFAULT (projectUUID()),
  "createdAt" TEXT NOT NULL DEFAULT (projectCreatedAt()),
  "coverItemId" INTEGER,
  "sidebarItemId" TEXT,
  "ratingFilter" TEXT,
  "sortOrder" TEXT,
  "sortInvert" INTEGER NOT NULL DEFAULT 0,
  "isFilteringDisabled" INTEGER NOT NULL DEFAULT 0,
  "canvasColor" TEXT,
  "zoomInset" TEXT,
  "zoomPixels" TEXT,
  "gridColumnCount" INTEGER,
  "gridMode" TEXT,
  "projectMode" TEXT,
  "fileTypeFilter" TEXT,
  "cameraFilter" TEXT,
  "lensFilter" TEXT,
  "captureDateFilter" TEXT,
  "groupFilter" TEXT
);

CREATE TABLE "projectItems" (
  "id" INTEGER PRIMARY KEY AUTOINCREMENT,
  "projectId" INTEGER NOT NULL REFERENCES "projects"("id") ON DELETE CASCADE,
  -- A photo and its primary image refer to each other: the reference is
  -- checked at commit, so either may be inserted first.
  "primaryImageId" INTEGER REFERENCES "projectImages"("id") ON DELETE SET NULL DEFERRABLE INITIALLY DEFERRED,
  "rating" INTEGER NOT NULL DEFAULT 0
) STRICT;
CREATE INDEX "idx_projectItems_projectId" ON "projectItems"("projectId");
CREATE INDEX "idx_projectItems_rating" ON "projectItems"("rating");
CREATE INDEX "projectItems_projectId_xmpRating" ON "projectItems"("projectId", "rating");
CREATE INDEX "idx_projectItems_primaryImageId" ON "projectItems"("primaryImageId");

CREATE TABLE "projectImages" (
  "id" INTEGER PRIMARY KEY AUTOINCREMENT,
  "importItemId" INTEGER NOT NULL REFERENCES "importItems"("id") ON DELETE CASCADE,
  "projectItemId" INTEGER NOT NULL REFERENCES "projectItems"("id") ON DELETE CASCADE,
  "role" TEXT
) STRICT;
CREATE UNIQUE INDEX "idx_projectImages_projectItem_import" ON "projectImages"("projectItemId", "importItemId");
CREATE INDEX "idx_projectImages_importItemId" ON "projectImages"("importItemId");
CREATE UNIQUE INDEX "idx_projectImages_role" ON "projectImages"("projectItemId", "role");

CREATE TABLE "projectEdits" (
  "id" INTEGER PRIMARY KEY AUTOINCREMENT,
  "dataVersion" INTEGER NOT NULL,
  "editVersion" INTEGER NOT NULL DEFAULT 0,
  "projectImageId" INTEGER NOT NULL,
  "status" TEXT,
  "balanceContextType" TEXT,
  "balanceContrast" REAL,
  "balanceExposure" REAL,
  "balanceHighlights" REAL,
  "balanceSaturation" REAL,
  "balanceShadows" REAL,
  "balanceTemperature" REAL,
  "balanceTint" REAL,
  "cropCenter" TEXT,
  "cropRatio" TEXT,
  "cropIsRatioConstrained" INTEGER,
  "cropRotation" REAL,
  "cropScaleAfterFit" REAL,
  "defaultTemperature" REAL,
  "defaultTint" REAL,
  "editsInputType" TEXT,
  "editsInputs" TEXT,
  "editsFormationType" TEXT,
  "editsFormations" TEXT,
  "editsLensCorrections" TEXT,
  "editsGraph1" TEXT,
  "editsGraph2" TEXT,
  "lookId" INTEGER,
  "_pipelineDescriptor" TEXT,
  "_pipelineInputsDocument" TEXT,
  "_pipelineImageDocument" TEXT,
  "_pipelineLookDocument" TEXT,
  "_pipelineLookFormationType" TEXT,
  "balanceEnabled" INTEGER NOT NULL DEFAULT 1,
  "editsLensCorrectionType" TEXT,
  "cropOrientation" TEXT,
  "perspectiveDesqueeze" REAL,
  "perspectiveLensShiftH" REAL,
  "perspectiveLensShiftV" REAL,
  "perspectiveShear" REAL,
  "cropIsAutoCrop" INTEGER,
  FOREIGN KEY ("lookId") REFERENCES "projectLooks"("id") ON DELETE SET NULL,
  FOREIGN KEY ("projectImageId") REFERENCES "projectImages"("id") ON DELETE CASCADE
) STRICT;
CREATE UNIQUE INDEX "idx_projectEdits_unique_current" ON "projectEdits"("projectImageId") WHERE "status" = 'current';
CREATE INDEX "idx_projectEdits_projectImageId" ON "projectEdits"("projectImageId");
CREATE INDEX "idx_projectEdits_lookId" ON "projectEdits"("lookId");
CREATE INDEX "idx_projectEdits_status" ON "projectEdits"("status");

CREATE TABLE "projectLooks" (
  "id" INTEGER PRIMARY KEY AUTOINCREMENT,
  "dataVersion" INTEGER NOT NULL,
  "name" TEXT,
  "projectId" INTEGER NOT NULL,
  "position" REAL,
  "shortcut" INTEGER,
  "editsFormationType" TEXT,
  "editsFormations" TEXT,
  "editsLookGraph" TEXT,
  "editVersion" INTEGER NOT NULL DEFAULT 0,
  "_document" TEXT,
  FOREIGN KEY ("projectId") REFERENCES "projects"("id") ON DELETE CASCADE,
  UNIQUE ("projectId", "shortcut")
) STRICT;

CREATE TABLE "projectGroups" (
  "id" INTEGER PRIMARY KEY AUTOINCREMENT,
  "projectId" INTEGER NOT NULL,
  "name" TEXT NOT NULL,
  "position" INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
  "origin" TEXT,
  "isTargetGroup" INTEGER NOT NULL DEFAULT 0
) STRICT;
CREATE UNIQUE INDEX "idx_projectGroups_isTargetGroup" ON "projectGroups"("projectId") WHERE "isTargetGroup" = 1;

CREATE TABLE "projectGroupsItems" (
  "projectGroupId" INTEGER NOT NULL,
  "projectItemId" INTEGER NOT NULL,
  FOREIGN KEY ("projectGroupId") REFERENCES "projectGroups"("id") ON DELETE CASCADE,
  FOREIGN KEY ("projectItemId") REFERENCES "projectItems"("id") ON DELETE CASCADE
) STRICT;
CREATE UNIQUE INDEX "idx_projectGroupsItems" ON "projectGroupsItems"("projectGroupId", "projectItemId");
CREATE INDEX "idx_projectGroupsItems_projectItemId" ON "projectGroupsItems"("projectItemId");

CREATE TABLE "imports" (
  "id" INTEGER PRIMARY KEY AUTOINCREMENT,
  "projectId" INTEGER NOT NULL,
  "status" TEXT NOT NULL,
  "statusError" TEXT,
  "name" TEXT,
  "request" TEXT NOT NULL,
  "foundItemsCount" NUMERIC,
  "defaultProjectGroupId" INTEGER,
  "_deprecated_defaultPick" INTEGER,
  "skippedDuplicateCount" INTEGER,
  "didCreateGroup" INTEGER NOT NULL DEFAULT 0,
  FOREIGN KEY ("projectId") REFERENCES "projects"("id") ON DELETE CASCADE
);

CREATE TABLE "importItems" (
  "id" INTEGER PRIMARY KEY AUTOINCREMENT,
  "importBatchId" INTEGER NOT NULL,
  "contentType" TEXT,
  "extractedMetadata" TEXT,
  "dataVersion" INTEGER NOT NULL DEFAULT 2,
  "status" TEXT NOT NULL DEFAULT 'notStarted',
  "statusError" TEXT,
  "originalFileName" TEXT,
  "originalDateTime" DATETIME,
  "pipelineImageMetadata" TEXT,
  "pipelineDocument" TEXT,
  "lensCorrectionsSupport" TEXT,
  "availableColorMatrices" TEXT,
  "relativeUrl" TEXT,
  "legacyPhotoSource" TEXT,
  "originalDateTimeOffset" INTEGER,
  "importFolderId" INTEGER REFERENCES "importFolders"("id"),
  "assetLocalIdentifier" TEXT,
  "assetCloudIdentifier" TEXT,
  FOREIGN KEY ("importBatchId") REFERENCES "imports"("id") ON DELETE CASCADE
);
CREATE INDEX "idx_importItems_importBatchId" ON "importItems"("importBatchId");
CREATE INDEX "idx_importItems_importFolderId" ON "importItems"("importFolderId");
CREATE INDEX "idx_importItems_assetLocalIdentifier" ON "importItems"("assetLocalIdentifier")
  WHERE "assetLocalIdentifier" IS NOT NULL;

CREATE TABLE "importFolders" (
  "id" INTEGER PRIMARY KEY AUTOINCREMENT,
  "projectId" INTEGER NOT NULL REFERENCES "projects"("id") ON DELETE CASCADE,
  "rootUrl" TEXT NOT NULL,
  "bookmark" TEXT,
  "watch" TEXT
);
CREATE UNIQUE INDEX "idx_importFolders_projectId_rootUrl" ON "importFolders"("projectId", "rootUrl");

CREATE TABLE "importItemFacts" (
  "importItemId" INTEGER PRIMARY KEY REFERENCES "importItems"("id") ON DELETE CASCADE,
  "captureDay" TEXT,
  "contentType" TEXT,
  "cameraMake" TEXT,
  "cameraModel" TEXT,
  "lensModel" TEXT
) STRICT;
CREATE INDEX "idx_importItemFacts_captureDay" ON "importItemFacts"("captureDay");
CREATE INDEX "idx_importItemFacts_contentType" ON "importItemFacts"("contentType");
CREATE INDEX "idx_importItemFacts_camera" ON "importItemFacts"("cameraMake", "cameraModel");
CREATE INDEX "idx_importItemFacts_lensModel" ON "importItemFacts"("lensModel");

CREATE TABLE "importedLuts" (
  "id" INTEGER PRIMARY KEY AUTOINCREMENT,
  "cubeData" BLOB,
  "cubeDimension" INTEGER,
  "cubeTitle" TEXT,
  "key" TEXT NOT NULL UNIQUE,
  "name" TEXT NOT NULL,
  "sourceContentType" TEXT,
  "sourceData" BLOB NOT NULL,
  "sourceURL" TEXT
) STRICT;

CREATE TABLE "lrcatCollections" (
  "id" INTEGER PRIMARY KEY AUTOINCREMENT,
  "projectId" INTEGER NOT NULL REFERENCES "projects"("id") ON DELETE CASCADE,
  "catalogUrl" TEXT NOT NULL,
  "localId" INTEGER NOT NULL,
  "parentId" INTEGER REFERENCES "lrcatCollections"("id") ON DELETE CASCADE,
  "name" TEXT NOT NULL,
  "kind" TEXT NOT NULL
);
CREATE UNIQUE INDEX "idx_lrcatCollections_projectId_catalogUrl_localId"
  ON "lrcatCollections"("projectId", "catalogUrl", "localId");
CREATE INDEX "idx_lrcatCollections_parentId" ON "lrcatCollections"("parentId");

CREATE TABLE "lrcatCollectionItems" (
  "lightroomCollectionId" INTEGER NOT NULL REFERENCES "lrcatCollections"("id") ON DELETE CASCADE,
  "importItemId" INTEGER NOT NULL REFERENCES "importItems"("id") ON DELETE CASCADE,
  PRIMARY KEY ("lightroomCollectionId", "importItemId")
);
CREATE INDEX "idx_lrcatCollectionItems_importItemId" ON "lrcatCollectionItems"("importItemId");

CREATE TABLE "lrcatItems" (
  "catalogUrl" TEXT NOT NULL,
  "importItemId" INTEGER NOT NULL REFERENCES "importItems"("id") ON DELETE CASCADE,
  "localId" INTEGER NOT NULL,
  PRIMARY KEY ("catalogUrl", "importItemId")
);
CREATE INDEX "idx_lrcatItems_importItemId" ON "lrcatItems"("importItemId");

CREATE TABLE "projectDatabaseHistory" (
  "channel" TEXT NOT NULL,
  "version" TEXT NOT NULL,
  "openPolicy" TEXT,
  "lastOpenedAt" TEXT NOT NULL,
  UNIQUE ("channel", "version")
);

CREATE TABLE "itemSelection" (
  "projectItemId" INTEGER NOT NULL PRIMARY KEY,
  "isPrimary" INTEGER NOT NULL DEFAULT 0,
  "position" INTEGER NOT NULL,
  FOREIGN KEY ("projectItemId") REFERENCES "projectItems"("id") ON DELETE CASCADE
);
CREATE UNIQUE INDEX "idx_itemSelection_isPrimary" ON "itemSelection"("isPrimary") WHERE "isPrimary" = 1;

CREATE TABLE "looks" (
  "id" INTEGER PRIMARY KEY AUTOINCREMENT,
  "name" TEXT,
  "type" TEXT NOT NULL,
  "document" TEXT NOT NULL,
  "imageData" BLOB,
  "imageContentType" TEXT,
  "editVersion" INTEGER NOT NULL DEFAULT 0,
  "pipelineFormationType" TEXT
);

CREATE TABLE "adjustmentVersions" (
  "id" INTEGER PRIMARY KEY AUTOINCREMENT,
  "editVersion" INTEGER NOT NULL DEFAULT 0,
  "name" TEXT,
  "projectItemId" INTEGER NOT NULL,
  "status" TEXT,
  "lookId" INTEGER,
  "pipelineDescriptor" TEXT NOT NULL,
  "pipelineInputsDocument" TEXT NOT NULL,
  "pipelineImageDocument" TEXT NOT NULL,
  "pipelineLookDocument" TEXT,
  "balanceContextType" TEXT,
  "balanceContrast" REAL,
  "balanceExposure" REAL,
  "balanceHighlights" REAL,
  "balanceSaturation" REAL,
  "balanceShadows" REAL,
  "balanceTemperature" REAL,
  "balanceTint" REAL,
  "defaultTemperature" REAL,
  "defaultTint" REAL,
  "cropCenter" TEXT,
  "cropRatio" TEXT,
  "cropIsRatioConstrained" INTEGER,
  "cropRotation" REAL,
  "cropScaleAfterFit" REAL,
  "pipelineLookFormationType" TEXT,
  FOREIGN KEY ("lookId") REFERENCES "looks"("id") ON DELETE SET NULL,
  FOREIGN KEY ("projectItemId") REFERENCES "projectItems"("id") ON DELETE CASCADE
) STRICT;
CREATE UNIQUE INDEX "idx_adjustmentVersions_unique_current" ON "adjustmentVersions"("projectItemId")
  WHERE "status" = 'current';
CREATE INDEX "idx_adjustmentVersions_projectItemId" ON "adjustmentVersions"("projectItemId");
CREATE INDEX "idx_adjustmentVersions_lookId" ON "adjustmentVersions"("lookId");
CREATE INDEX "idx_adjustmentVersions_status" ON "adjustmentVersions"("status");
)sql";

constexpr const char* kTriggers = R"sql(
CREATE TEMPORARY TRIGGER IF NOT EXISTS projectEditsAutoSetCurrent
AFTER INSERT ON projectEdits FOR EACH ROW WHEN NEW.status IS NULL
BEGIN
  UPDATE projectEdits SET status = CASE WHEN NOT EXISTS (
    SELECT 1 FROM projectEdits WHERE projectImageId = NEW.projectImageId AND status = 'current' AND id != NEW.id)
    THEN 'current' ELSE NULL END
  WHERE id = NEW.id;
END;

CREATE TEMPORARY TRIGGER IF NOT EXISTS projectEditsStatusCurrentOnInsert
BEFORE INSERT ON projectEdits FOR EACH ROW WHEN NEW.status = 'current'
BEGIN
  UPDATE projectEdits SET status = NULL
  WHERE projectImageId = NEW.projectImageId AND status = 'current' AND id != NEW.id;
END;

CREATE TEMPORARY TRIGGER IF NOT EXISTS projectEditsStatusCurrentOnUpdate
BEFORE UPDATE ON projectEdits FOR EACH ROW WHEN NEW.status = 'current'
BEGIN
  UPDATE projectEdits SET status = NULL
  WHERE projectImageId = NEW.projectImageId AND status = 'current' AND id != NEW.id;
END;

CREATE TEMPORARY TRIGGER IF NOT EXISTS projectItemsRepointPrimaryImage
AFTER DELETE ON projectImages FOR EACH ROW
WHEN EXISTS (SELECT 1 FROM projectImages WHERE projectItemId = OLD.projectItemId)
BEGIN
  UPDATE projectItems SET primaryImageId = (
    SELECT id FROM projectImages WHERE projectItemId = OLD.projectItemId ORDER BY id LIMIT 1)
  WHERE id = OLD.projectItemId AND primaryImageId IS NULL;
END;

CREATE TEMPORARY TRIGGER IF NOT EXISTS projectItemsDeleteWhenLastImageRemoved
AFTER DELETE ON projectImages FOR EACH ROW
WHEN NOT EXISTS (SELECT 1 FROM projectImages WHERE projectItemId = OLD.projectItemId)
BEGIN
  DELETE FROM projectItems WHERE id = OLD.projectItemId;
END;

CREATE TEMPORARY TRIGGER IF NOT EXISTS importItemsDeleteWhenLastImageRemoved
AFTER DELETE ON projectImages FOR EACH ROW
WHEN NOT EXISTS (SELECT 1 FROM projectImages WHERE importItemId = OLD.importItemId)
BEGIN
  DELETE FROM importItems WHERE id = OLD.importItemId;
END;

CREATE TEMPORARY TRIGGER IF NOT EXISTS projectGroupsAppendPosition
AFTER INSERT ON projectGroups FOR EACH ROW
BEGIN
  UPDATE projectGroups SET position = (
    SELECT coalesce(max(position), -1) + 1 FROM projectGroups WHERE projectId = NEW.projectId)
  WHERE id = NEW.id;
END;

CREATE TEMPORARY TRIGGER IF NOT EXISTS projectGroupsClaimTarget
AFTER INSERT ON projectGroups FOR EACH ROW
WHEN NOT EXISTS (SELECT 1 FROM projectGroups WHERE projectId = NEW.projectId AND isTargetGroup = 1)
BEGIN
  UPDATE projectGroups SET isTargetGroup = 1 WHERE id = NEW.id;
END;

CREATE TEMPORARY TRIGGER IF NOT EXISTS projectGroupsHandOffTarget
AFTER DELETE ON projectGroups FOR EACH ROW WHEN OLD.isTargetGroup = 1
BEGIN
  UPDATE projectGroups SET isTargetGroup = 1 WHERE id = (
    SELECT id FROM projectGroups WHERE projectId = OLD.projectId
    ORDER BY (position > OLD.position) DESC, ABS(position - OLD.position) ASC LIMIT 1);
END;

CREATE TEMPORARY TRIGGER IF NOT EXISTS projectLooksMakeRoomAtTop
AFTER INSERT ON projectLooks FOR EACH ROW WHEN NEW.position = 0
BEGIN
  UPDATE projectLooks SET position = position + 1 WHERE projectId = NEW.projectId AND id <> NEW.id;
END;

CREATE TEMPORARY TRIGGER IF NOT EXISTS importItemFactsOnInsert
AFTER INSERT ON importItems FOR EACH ROW
BEGIN
  INSERT OR REPLACE INTO importItemFacts (importItemId, captureDay, contentType, cameraMake, cameraModel, lensModel)
  SELECT NEW.id, substr(NEW.originalDateTime, 1, 10), NEW.contentType,
    nullif(trim(metadata ->> '$.imageMetadata.cameraMake', char(32, 9, 10, 13)), ''),
    nullif(trim(metadata ->> '$.imageMetadata.cameraModel', char(32, 9, 10, 13)), ''),
    nullif(trim(metadata ->> '$.imageMetadata.lensModel', char(32, 9, 10, 13)), '')
  FROM (SELECT CASE WHEN json_valid(NEW.extractedMetadata) THEN NEW.extractedMetadata END AS metadata);
END;

CREATE TEMPORARY TRIGGER IF NOT EXISTS importItemFactsOnUpdate
AFTER UPDATE OF extractedMetadata, originalDateTime, contentType ON importItems FOR EACH ROW
BEGIN
  INSERT OR REPLACE INTO importItemFacts (importItemId, captureDay, contentType, cameraMake, cameraModel, lensModel)
  SELECT NEW.id, substr(NEW.originalDateTime, 1, 10), NEW.contentType,
    nullif(trim(metadata ->> '$.imageMetadata.cameraMake', char(32, 9, 10, 13)), ''),
    nullif(trim(metadata ->> '$.imageMetadata.cameraModel', char(32, 9, 10, 13)), ''),
    nullif(trim(metadata ->> '$.imageMetadata.lensModel', char(32, 9, 10, 13)), '')
  FROM (SELECT CASE WHEN json_valid(NEW.extractedMetadata) THEN NEW.extractedMetadata END AS metadata);
END;
)sql";

}  // namespace

void prepareProjectFixtureConnection(Connection& connection) {
  SQLFunctionOptions options;
  options.innocuous = true;
  connection.createFunction("projectUUID", 0, options, [](const FunctionArguments&) -> DatabaseValue {
    auto text = formatDatabaseUUID(UUID::random());
    return std::string(text.data(), text.size());
  });
  connection.createFunction("projectCreatedAt", 0, options, [](const FunctionArguments&) -> DatabaseValue {
    return formatDatabaseDate(Date::now());
  });
  connection.execute("PRAGMA legacy_alter_table = ON");
}

DatabaseConfiguration projectFixtureConfiguration() {
  DatabaseConfiguration configuration;
  configuration.foreignKeysEnabled = true;
  configuration.prepareConnection = [](Connection& connection) { prepareProjectFixtureConnection(connection); };
  return configuration;
}

void createProjectFixtureSchema(Connection& connection) { connection.executeScript(kSchema); }

void createProjectFixtureTriggers(Connection& connection) { connection.executeScript(kTriggers); }

Database openProjectFixtureDatabase() {
  Database database = Database::inMemory(projectFixtureConfiguration());
  database.write([](Connection& connection) {
    createProjectFixtureSchema(connection);
    createProjectFixtureTriggers(connection);
  });
  return database;
}

}  // namespace pelora::testing
