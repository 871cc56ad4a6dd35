/*
 * Follows geometry settings between their eleven projectEdits columns and the GeometryComponent
 * and CropSettings types. Writing goes through ProjectEdit::Updates; reading goes through the SQL
 * functions decodeGeometryComponent and decodeCropSettings, which return JSON, or through the
 * matching C++ conversion. The cases check the defaults for null columns, the limits on stored
 * values, a full round trip, the rotation statements and the failure on unreadable input.
 */
#include <gtest/gtest.h>

#include "ProjectDatabaseTest.h"
#include "ProjectModel/Editing/ComponentColumns.h"
#include "ProjectModel/ProjectEdit.h"

namespace pelora {
namespace {

// Both decode functions take eleven arguments by position, one for each name in kColumns and in
// the same order. A column added, removed or moved there needs the same change in the argument
// lists written out in the cases below.
const std::string kNulls = "NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL";
const std::string kColumns =
    "cropCenter, cropRatio, cropIsAutoCrop, cropIsRatioConstrained, cropRotation, cropScaleAfterFit, "
    "cropOrientation, perspectiveDesqueeze, perspectiveLensShiftH, perspectiveLensShiftV, perspectiveShear";

// The project and one photo are inserted up front, and each edit made by a case belongs to that
// photo's image.
class GeometryColumns : public ProjectDatabaseTest {
 protected:
  GeometryColumns() {
    insertProject();
    image = insertPhoto().image;
  }
  std::int64_t insertEdit(GeometryComponentFields fields = {}) {
    return insert(*connection, ProjectEdit::Draft{.projectImageId = image, .geometryComponentFields = fields});
  }
  GeometryComponentFields fieldsOf(std::int64_t id) {
    return Select<ProjectEdit>::all().where("id = ?", id).fetchOne(*connection)->geometryComponentFields;
  }
  // There is no condition, so every edit in the table is changed; a case with several rows sees
  // them all move together.
  void update(const SQLAssignments& assignments) {
    execute(*connection, updateStatement<ProjectEdit>(assignments));
  }
  // Runs the function on literal SQL arguments, without a table row, and decodes its JSON result.
  // T has to be the type that the named function returns.
  template <class T>
  T decode(const std::string& function, const std::string& arguments) {
    return decodeJSON<T>(*connection->fetchOne<std::string>("SELECT " + function + "(" + arguments + ")"));
  }
  // Reads the component through SQL from a stored row, while fieldsOf() gives the separate
  // columns.
  GeometryComponent storedComponent(std::int64_t id) {
    return decodeJSON<GeometryComponent>(*connection->fetchOne<std::string>(
        "SELECT decodeGeometryComponent(" + kColumns + ") FROM projectEdits WHERE id = ?", id));
  }

  std::int64_t image = 0;
};

// A row whose geometry was never edited has null in all these columns, so the values here are what
// such a photo shows: a centered crop at full scale in the original ratio, upright and without
// perspective changes.
TEST_F(GeometryColumns, AllNullDecodesToTheDefaults) {
  auto crop = decode<CropSettings>("decodeCropSettings", kNulls);
  EXPECT_EQ(crop.center, (CropCenter{0.5, 0.5}));
  EXPECT_TRUE(crop.ratio.isOriginal());
  EXPECT_TRUE(crop.isRatioConstrained);
  EXPECT_EQ(crop.rotation.radians, 0.0);
  EXPECT_EQ(crop.scaleAfterFit, 1.0);

  auto geometry = decode<GeometryComponent>("decodeGeometryComponent", kNulls);
  EXPECT_EQ(geometry.crop.settings.value, crop);
  EXPECT_EQ(geometry.orientation.settings.value, CropOrientation::up);
  EXPECT_EQ(geometry.perspective.settings.value, (PerspectiveWarpSettings{1, 0, 0, 0}));
  EXPECT_TRUE(geometry.crop.settings.isEnabled && geometry.orientation.settings.isEnabled &&
              geometry.perspective.settings.isEnabled);
  EXPECT_TRUE(geometry.isAutoCrop);
}

TEST_F(GeometryColumns, StoredRotationIsClampedAndFlagsDefaultOn) {
  // The limit is a quarter of pi in radians, or 45 degrees, to either side. So 1.0 and -2.0 are
  // cut to the limit with their sign kept, while 0.5 passes unchanged.
  const std::pair<const char*, double> rotations[] = {
      {"1.0", 0.7853981633974483}, {"-2.0", -0.7853981633974483}, {"0.5", 0.5}};
  for (const auto& [stored, expected] : rotations) {
    // The rotation is the fifth column, hence four nulls before it and six after.
    auto crop = decode<CropSettings>("decodeCropSettings",
                                     std::string("NULL,NULL,NULL,NULL,") + stored + ",NULL,NULL,NULL,NULL,NULL,NULL");
    EXPECT_EQ(crop.rotation.radians, expected) << stored;
  }
  // The third argument is the auto-crop flag and the fourth the ratio constraint. A stored 0
  // switches a flag off, whereas null leaves it on.
  EXPECT_FALSE(decode<GeometryComponent>("decodeGeometryComponent", "NULL,NULL,0,0,NULL,NULL,NULL,NULL,NULL,NULL,NULL")
                   .isAutoCrop);
  EXPECT_FALSE(decode<CropSettings>("decodeCropSettings", "NULL,NULL,NULL,0,NULL,NULL,NULL,NULL,NULL,NULL,NULL")
                   .isRatioConstrained);
}

// The columns have no place for the enabled flags of crop, orientation and perspective. All three
// are written as off and come back on, while the auto-crop flag has a column and keeps its false.
TEST_F(GeometryColumns, AWrittenComponentDecodesToItselfWithItsControlsOn) {
  GeometryComponent component;
  component.crop.settings = {CropSettings{.center = {0.3, 0.6},
                                          .ratio = CropRatio::relation(3, 2),
                                          .isRatioConstrained = false,
                                          .rotation = 0.1,
                                          .scaleAfterFit = 0.8},
                             false};
  component.orientation.settings = {CropOrientation::left, false};
  component.perspective.settings = {PerspectiveWarpSettings{1.1, 2.0, -3.0, 0.05}, false};
  component.isAutoCrop = false;
  auto id = insertEdit();
  update(ProjectEdit::Updates::setGeometryComponent(component));
  EXPECT_EQ(fieldsOf(id), geometryComponentFields(component));

  GeometryComponent expected = component;
  expected.crop.settings.isEnabled = expected.orientation.settings.isEnabled =
      expected.perspective.settings.isEnabled = true;
  EXPECT_EQ(storedComponent(id), expected);
  // The C++ conversion must agree with the SQL function checked just before, since both read the
  // same fields.
  EXPECT_EQ(geometryComponent(geometryComponentFields(component)), expected);

  // Writing no component sets all the geometry columns back to null.
  update(ProjectEdit::Updates::setGeometryComponent(std::nullopt));
  EXPECT_EQ(fieldsOf(id), GeometryComponentFields{});
}

// The new orientation is worked out inside SQL from the row's own value. A null matches none of
// the WHEN comparisons and falls to ELSE, which gives the same result as turning from up.
TEST_F(GeometryColumns, RotationTextsAreExact) {
  EXPECT_EQ(ProjectEdit::Updates::rotateOrientation(true),
            assign("cropOrientation",
                   "CASE\nWHEN cropOrientation = 'up' THEN 'right'\nWHEN cropOrientation = 'right' THEN 'down'\n"
                   "WHEN cropOrientation = 'down' THEN 'left'\nWHEN cropOrientation = 'left' THEN 'up'\n"
                   "ELSE 'right'\nEND"));
  EXPECT_EQ(ProjectEdit::Updates::rotateOrientation(false),
            assign("cropOrientation",
                   "CASE\nWHEN cropOrientation = 'up' THEN 'left'\nWHEN cropOrientation = 'left' THEN 'down'\n"
                   "WHEN cropOrientation = 'down' THEN 'right'\nWHEN cropOrientation = 'right' THEN 'up'\n"
                   "ELSE 'left'\nEND"));
}

TEST_F(GeometryColumns, EachRowTurnsFromItsOwnOrientation) {
  using O = CropOrientation;
  const std::optional<O> starts[] = {O::up, O::right, O::down, O::left, std::nullopt};
  std::vector<std::int64_t> ids;
  for (auto start : starts) ids.push_back(insertEdit({.cropOrientation = start}));
  auto orientations = [&] {
    std::vector<std::optional<O>> result;
    for (auto id : ids) result.push_back(fieldsOf(id).cropOrientation);
    return result;
  };

  update({ProjectEdit::Updates::rotateOrientation(true)});
  // The last row started at null and ends like the first one, which started at up.
  EXPECT_EQ(orientations(), (std::vector<std::optional<O>>{O::right, O::down, O::left, O::up, O::right}));
  for (int i = 0; i < 3; ++i) update({ProjectEdit::Updates::rotateOrientation(true)});
  // Four turns in total bring each oriented row back to its start. The row that began as null ends
  // at up, because the first turn gave it a real value.
  EXPECT_EQ(orientations(), (std::vector<std::optional<O>>{O::up, O::right, O::down, O::left, O::up}));

  // The earlier turns filled this column, so it is set back to null to test the other direction
  // from a missing value.
  connection->execute("UPDATE projectEdits SET cropOrientation = NULL WHERE id = ?", ids.back());
  update({ProjectEdit::Updates::rotateOrientation(false)});
  EXPECT_EQ(orientations(), (std::vector<std::optional<O>>{O::left, O::up, O::right, O::down, O::left}));

  update({ProjectEdit::Updates::setOrientation(O::down)});
  EXPECT_EQ(fieldsOf(ids[0]).cropOrientation, O::down);
}

// Each case spoils one argument: a JSON array that is cut off, a ratio that is not valid, and an
// unknown orientation. decodeCropSettings rejects the bad orientation too, although the crop
// settings do not contain it.
TEST_F(GeometryColumns, UnreadableArgumentsFailTheStatement) {
  const char* cases[] = {
      "'[0.5' ,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL",
      "NULL,'\"wide\"',NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL",
      "NULL,NULL,NULL,NULL,NULL,NULL,'sideways',NULL,NULL,NULL,NULL",
  };
  for (const char* arguments : cases) {
    for (const char* function : {"decodeGeometryComponent", "decodeCropSettings"})
      EXPECT_THROW(connection->execute(std::string("SELECT ") + function + "(" + arguments + ")"), DatabaseError)
          << function << "(" << arguments << ")";
  }
  // The loop above already requires this same call to throw, so the block just has to check that
  // the message names the offending value.
  try {
    connection->execute("SELECT decodeCropSettings(NULL,NULL,NULL,NULL,NULL,NULL,'sideways',NULL,NULL,NULL,NULL)");
  } catch (const DatabaseError& error) {
    EXPECT_NE(std::string(error.what()).find("sideways"), std::string::npos) << error.what();
  }
  // A twelfth argument is refused as well, so a call whose column list has grown fails instead of
  // ignoring the extra value.
  EXPECT_THROW(connection->execute("SELECT decodeGeometryComponent(" + kNulls + ",NULL)"), DatabaseError);
}

}  // namespace
}  // namespace pelora
