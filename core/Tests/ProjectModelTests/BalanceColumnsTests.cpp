/*
 * Checks how balance adjustments live in the columns of projectEdits: stepping them in SQL,
 * decoding them with the decodeBalanceComponent function, and writing whole components. A step is
 * a list of assignments whose right-hand sides refer to the row's own columns, so one statement
 * can move many edits, each from its own value. The fixture sets the step sizes and gives access
 * to single rows. Some tests compare the generated SQL text and its bound arguments, others run it
 * and read the rows back.
 */
#include <gtest/gtest.h>

#include "Dependencies/Dependencies.h"
#include "ProjectDatabaseTest.h"
#include "ProjectModel/Editing/ComponentColumns.h"
#include "ProjectModel/Editing/EditVersion.h"
#include "ProjectModel/ProjectEdit.h"

namespace pelora {
namespace {

// Holds one project with one photo, to which the edits of a test belong. In each config the first
// number is the normal step and the third the factor of the large modifier: a display temperature
// step of 0.02 becomes 0.04.
class BalanceColumns : public ProjectDatabaseTest {
 protected:
  BalanceColumns() {
    insertProject();
    image = insertPhoto().image;
    configs.contrast = {0.05, 0.5, 2.0};
    configs.temperature.ciRAW = {0.1, 0.5, 2.0};
    configs.temperature.libRAW = {0.1, 0.5, 2.0};
    configs.temperature.display = {0.02, 0.5, 2.0};
  }

  // Only the photo and the balance columns are given; the rest of the draft keeps its defaults.
  // Answers the new row's id.
  std::int64_t insertEdit(BalanceComponentFields fields) {
    return insert(*connection, ProjectEdit::Draft{.projectImageId = image, .balanceComponentFields = fields});
  }
  // The id must exist, since the fetched optional is dereferenced unchecked.
  BalanceComponentFields fieldsOf(std::int64_t id) {
    return Select<ProjectEdit>::all().where("id = ?", id).fetchOne(*connection)->balanceComponentFields;
  }
  // Reads the column with plain SQL as a signed integer, the way SQLite stores it, and turns it
  // into the unsigned stamp.
  std::uint64_t stampOf(std::int64_t id) {
    return static_cast<std::uint64_t>(
        *connection->fetchOne<std::int64_t>("SELECT editVersion FROM projectEdits WHERE id = ?", id));
  }
  // The update has no condition, so it steps all edits in the table and not just one.
  void step(BalanceID id, BalanceDirection direction, BalanceModifier modifier = BalanceModifier::normal) {
    execute(*connection,
            updateStatement<ProjectEdit>(ProjectEdit::Updates::stepBalance(id, configs, direction, modifier)));
  }
  // The arguments are SQL text in the order context type, contrast, enabled, exposure, highlights,
  // saturation, shadows, temperature, tint, default temperature, default tint.
  BalanceComponent decode(const std::string& arguments) {
    return decodeJSON<BalanceComponent>(
        *connection->fetchOne<std::string>("SELECT decodeBalanceComponent(" + arguments + ")"));
  }
  // Makes the edit stamps predictable: within one scope they count up from 1, one for each update
  // built.
  static auto withPreviewStamps() {
    return [](DependencyValues& values) { values.set<EditVersionGenerator>(EditVersionGenerator::previewValue()); };
  }

  std::int64_t image = 0;
  BalanceConfigs configs;
};

TEST_F(BalanceColumns, ContrastStepIsTheExactClampedExpressionWithBoundNumbers) {
  withDependencies(withPreviewStamps(), [&] {
    auto assignments = ProjectEdit::Updates::stepBalance(BalanceID::contrast, configs, BalanceDirection::up,
                                                         BalanceModifier::normal);
    // The stamp comes first and the stepped column second; the other tests rely on this when they
    // look at index 1.
    ASSERT_EQ(assignments.size(), 2u);
    EXPECT_EQ(assignments[0], assign("editVersion", SQLFragment::value(std::int64_t{1})));
    EXPECT_EQ(assignments[1].column, "balanceContrast");
    EXPECT_EQ(assignments[1].value.text, "MIN(MAX(COALESCE(balanceContrast,?)+?,?),?)");
    // In the order of the placeholders: the value for an unset contrast, the step, the lower and
    // the upper limit. An unset contrast thus goes from 1.0 to 1.05.
    EXPECT_EQ(assignments[1].value.arguments,
              (std::vector<DatabaseValue>{1.0, 0.05, 0.1, 2.0}));
  });
}

TEST_F(BalanceColumns, TemperatureStepHasOneBranchPerKindAndKeepsAnUnknownKind) {
  // No stamp generator is installed here, so only the temperature assignment is compared.
  auto assignments = ProjectEdit::Updates::stepBalance(BalanceID::temperature, configs, BalanceDirection::down,
                                                       BalanceModifier::large);
  EXPECT_EQ(assignments[1].value.text,
            "CASE WHEN balanceContextType = 'display' THEN "
            "MIN(MAX(COALESCE(balanceTemperature,COALESCE(defaultTemperature, 0))-?,?),?)"
            " WHEN balanceContextType = 'ciRAW' THEN "
            "MIN(MAX(COALESCE(balanceTemperature,COALESCE(defaultTemperature, 0))/(1.0+?),?),?)"
            " WHEN balanceContextType = 'libRAW' THEN "
            "MIN(MAX(COALESCE(balanceTemperature,COALESCE(defaultTemperature, 0))/(1.0+?),?),?)"
            " ELSE balanceTemperature END");
  // Three numbers for each branch: step, minimum, maximum. The large modifier doubles 0.02 to 0.04
  // and 0.1 to 0.2. Display temperatures move by subtraction, the RAW ones by division.
  EXPECT_EQ(assignments[1].value.arguments,
            (std::vector<DatabaseValue>{0.04, -0.6, 0.6, 0.2, 2000.0, 20000.0, 0.2, 2000.0, 20000.0}));
}

TEST_F(BalanceColumns, StepsComputeFromEachRowsOwnValuesAndStampEveryRowAlike) {
  // 1.98 + 0.05 would be 2.03, so this row shows the clamp to 2.0.
  auto high = insertEdit({.contextType = BalanceContextType::display, .contrast = 1.98, .defaultTemperature = 0.0,
                          .defaultTint = 0.0});
  auto unset = insertEdit({});
  // The adjustments are disabled here, yet the step must still move the temperature and leave the
  // flag as it is.
  auto ciRAW = insertEdit({.contextType = BalanceContextType::ciRAW, .isEnabled = false, .temperature = 5500.0,
                           .defaultTemperature = 5000.0, .defaultTint = 3.0});
  auto libRAW = insertEdit({.contextType = BalanceContextType::libRAW});
  withDependencies(withPreviewStamps(), [&] {
    step(BalanceID::contrast, BalanceDirection::up);
    EXPECT_DOUBLE_EQ(*fieldsOf(high).contrast, 2.0);
    EXPECT_DOUBLE_EQ(*fieldsOf(unset).contrast, 1.05);
    for (auto id : {high, unset, ciRAW, libRAW}) EXPECT_EQ(stampOf(id), 1u);

    step(BalanceID::temperature, BalanceDirection::down);
    // 5500 / 1.1 = 5000. The libRAW row has neither a value nor a default, so it starts at 0 and
    // is lifted to the minimum of 2000. The row without a context matches no branch and stays
    // NULL.
    EXPECT_DOUBLE_EQ(*fieldsOf(ciRAW).temperature, 5000.0);
    EXPECT_DOUBLE_EQ(*fieldsOf(libRAW).temperature, 2000.0);
    EXPECT_EQ(fieldsOf(unset).temperature, std::nullopt);
    EXPECT_DOUBLE_EQ(*fieldsOf(high).temperature, -0.02);
    EXPECT_EQ(stampOf(ciRAW), 2u);

    // Dividing on the way down makes the two directions cancel out: 5000 * 1.1 is 5500 again,
    // whereas taking off a tenth would have led to 4950 and then 5445.
    step(BalanceID::temperature, BalanceDirection::up);
    EXPECT_DOUBLE_EQ(*fieldsOf(ciRAW).temperature, 5500.0);
  });
  // The steps must not have touched the columns beside the stepped ones.
  auto after = fieldsOf(ciRAW);
  EXPECT_FALSE(after.isEnabled);
  EXPECT_EQ(after.contextType, BalanceContextType::ciRAW);
  EXPECT_EQ(after.defaultTemperature, 5000.0);
  EXPECT_EQ(after.defaultTint, 3.0);
}

// A pasted value on a row that has no balance context: the context-free
// adjustments step from it, temperature and tint (whose scale the context
// gives) keep theirs.
TEST_F(BalanceColumns, ARowWithoutContextStepsExposureAndSaturationAndKeepsTemperatureAndTint) {
  // Exposure goes from 0.5 to 0.75. Saturation takes a large step down, 1.2 - 0.1 * 2 = 1.0.
  configs.exposure = {0.25, 0.5, 2.0};
  configs.saturation = {0.1, 0.5, 2.0};
  auto pasted = insertEdit({.exposure = 0.5, .saturation = 1.2, .temperature = 0.3, .tint = -0.1});
  step(BalanceID::exposure, BalanceDirection::up);
  step(BalanceID::saturation, BalanceDirection::down, BalanceModifier::large);
  step(BalanceID::temperature, BalanceDirection::up);
  step(BalanceID::tint, BalanceDirection::down);
  const auto fields = fieldsOf(pasted);
  EXPECT_DOUBLE_EQ(*fields.exposure, 0.75);
  EXPECT_DOUBLE_EQ(*fields.saturation, 1.0);
  EXPECT_EQ(fields.temperature, 0.3);
  EXPECT_EQ(fields.tint, -0.1);
}

TEST_F(BalanceColumns, DecodingAppliesDefaultsAndClampsAndNeedsAWholeContext) {
  // Eleven NULLs, one for each argument of the function.
  const std::string nulls = "NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL";
  EXPECT_EQ(decode(nulls), BalanceComponent{});

  // Contrast 5 is beyond the limit and becomes 2.0; the NULL temperature takes the context's
  // default of 0.1.
  auto contrastFive = decode("'display',5,1,NULL,NULL,NULL,NULL,NULL,NULL,0.1,0.2");
  ASSERT_TRUE(contrastFive.values);
  EXPECT_EQ(contrastFive.values->value(BalanceID::contrast), 2.0);
  EXPECT_EQ(contrastFive.values->value(BalanceID::temperature), 0.1);
  EXPECT_TRUE(contrastFive.values->isEnabled);

  // 100 is raised to the RAW minimum of 2000. The flag of 0 disables the values but doesn't remove
  // them.
  auto coldRAW = decode("'ciRAW',NULL,0,NULL,NULL,NULL,NULL,100,NULL,5000,0");
  EXPECT_EQ(coldRAW.context, BalanceContext::ciRAW(5000, 0));
  EXPECT_EQ(coldRAW.values->value(BalanceID::temperature), 2000.0);
  EXPECT_FALSE(coldRAW.values->isEnabled);

  // One missing default makes the context incomplete, and a NULL enabled flag has the same effect:
  // all the other values are dropped with it, not just the affected part.
  EXPECT_EQ(decode("'ciRAW',1.5,1,1,1,1,0.05,6000,10,5000,NULL"), BalanceComponent{});
  EXPECT_EQ(decode("'ciRAW',1.5,NULL,1,1,1,0.05,6000,10,5000,1"), BalanceComponent{});
}

TEST_F(BalanceColumns, DecodingErrorsFailTheStatement) {
  try {
    // The defaults are present, so the unknown kind is the only reason to fail. It must not pass
    // as an empty component.
    decode("'sepia',NULL,1,NULL,NULL,NULL,NULL,NULL,NULL,0,0");
    FAIL() << "an unknown context kind decoded";
  } catch (const DatabaseError& error) {
    EXPECT_NE(std::string(error.what()).find("sepia"), std::string::npos) << error.what();
  }
  EXPECT_THROW(connection->execute("SELECT decodeBalanceComponent(NULL, NULL)"), DatabaseError);
}

TEST_F(BalanceColumns, AWrittenComponentDecodesToItself) {
  auto context = BalanceContext::libRAW(4800, 12);
  // The values lie within their limits; decoding clamps, so anything outside would not come back
  // equal.
  BalanceComponent component{context, BalanceValues::make(false, context, 1.2, 0.5, -0.3, 0.8, 0.05, 7000, -20)};
  auto id = insertEdit({});
  execute(*connection, updateStatement<ProjectEdit>(ProjectEdit::Updates::setBalanceComponent(component)));
  EXPECT_EQ(fieldsOf(id), balanceComponentFields(component));
  // The columns must be listed in the order of the function's parameters, because SQL passes them
  // by position.
  auto decoded = *connection->fetchOne<std::string>(
      "SELECT decodeBalanceComponent(balanceContextType, balanceContrast, balanceEnabled, balanceExposure, "
      "balanceHighlights, balanceSaturation, balanceShadows, balanceTemperature, balanceTint, defaultTemperature, "
      "defaultTint) FROM projectEdits WHERE id = ?",
      id);
  EXPECT_EQ(decodeJSON<BalanceComponent>(decoded), component);

  // No component at all clears the context as well, while a context without values, below, still
  // writes its type and defaults.
  execute(*connection, updateStatement<ProjectEdit>(ProjectEdit::Updates::setBalanceComponent(std::nullopt)));
  EXPECT_EQ(fieldsOf(id), BalanceComponentFields{});
  EXPECT_EQ(balanceComponentFields(BalanceComponent{context, std::nullopt}),
            (BalanceComponentFields{.contextType = BalanceContextType::libRAW, .defaultTemperature = 4800.0,
                                    .defaultTint = 12.0}));
}

TEST_F(BalanceColumns, ANegativeStoredStampFailsTheRowWithTheOverflowError) {
  auto id = insertEdit({});
  // Plain SQL gets the negative number past the typed update. A stamp is unsigned, so -1 can't be
  // represented and the read must fail instead of wrapping round to a huge value.
  connection->execute("UPDATE projectEdits SET editVersion = -1 WHERE id = ?", id);
  try {
    Select<ProjectEdit>::all().fetchAll(*connection);
    FAIL() << "the row read";
  } catch (const ColumnDecodingError& error) {
    EXPECT_EQ(error.kind(), ColumnDecodingError::Kind::overflow);
    EXPECT_EQ(error.storedValue(), -1);
  }
}

}  // namespace
}  // namespace pelora
