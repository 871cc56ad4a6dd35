/*
 * Checks how an edit's input component is split over four database columns and put together again.
 * Fields are written through `ProjectEdit` and read back along two routes: as the record's own
 * fields, and through the SQL function `decodeInputComponent`, whose JSON is decoded into an
 * `InputComponent`. The input type decides whether there is a component at all; the remaining
 * columns may be empty and then take defaults.
 */
#include <gtest/gtest.h>

#include "ProjectDatabaseTest.h"
#include "ProjectModel/Editing/ComponentColumns.h"
#include "ProjectModel/ProjectEdit.h"

namespace pelora {
namespace {

class InputColumns : public ProjectDatabaseTest {
 protected:
  // The edits need an image to belong to, and the image needs a project, hence the order.
  InputColumns() {
    insertProject();
    image = insertPhoto().image;
  }
  std::int64_t insertEdit(InputComponentFields fields = {}) {
    return insert(*connection, ProjectEdit::Draft{.projectImageId = image, .inputComponentFields = fields});
  }
  InputComponentFields fieldsOf(std::int64_t id) {
    return Select<ProjectEdit>::all().where("id = ?", id).fetchOne(*connection)->inputComponentFields;
  }
  // The outer optional is the row, which must exist; the inner one is the function's result, where
  // NULL stands for no component.
  std::optional<InputComponent> storedComponent(std::int64_t id) {
    auto text = *connection->fetchOne<std::optional<std::string>>(
        "SELECT decodeInputComponent(editsInputType, editsInputs, editsLensCorrectionType, editsLensCorrections) "
        "FROM projectEdits WHERE id = ?",
        id);
    if (!text) return std::nullopt;
    return decodeJSON<InputComponent>(*text);
  }

  std::int64_t image = 0;
};

// Starts from the defaults and changes one setting, so a test can tell written values from
// filled-in ones.
EditInputs changedInputs() {
  EditInputs inputs = EditInputs::defaultValue();
  inputs.isEnabled = false;
  return inputs;
}
EditLensCorrections changedLensCorrections() {
  EditLensCorrections corrections = EditLensCorrections::defaultValue();
  corrections.isEnabled = false;
  return corrections;
}

TEST_F(InputColumns, NoInputTypeMeansNoComponent) {
  EXPECT_EQ(storedComponent(insertEdit()), std::nullopt);
  // Three filled columns still make no component while the type is missing.
  auto withoutType = insertEdit({.inputs = changedInputs(),
                                 .lensCorrectionType = LensCorrectionType::dng(),
                                 .lensCorrections = changedLensCorrections()});
  EXPECT_EQ(storedComponent(withoutType), std::nullopt);

  auto onlyType = storedComponent(insertEdit({.inputType = PipelineInputType::usingLibRAW()}));
  ASSERT_TRUE(onlyType);
  // Missing inputs and corrections are replaced by their defaults, but a missing correction type
  // stays empty.
  EXPECT_EQ(*onlyType, (InputComponent{PipelineInputType::usingLibRAW(), EditInputs::defaultValue(), std::nullopt,
                                       EditLensCorrections::defaultValue()}));
}

TEST_F(InputColumns, MalformedSettingsFailEvenWithoutAnInputType) {
  auto id = insertEdit();
  // The JSON stops after the colon. The settings are parsed even though this row has no input
  // type, so the damage is reported instead of being hidden behind a NULL result.
  connection->execute("UPDATE projectEdits SET editsInputs = '{\"displayDomain\":' WHERE id = ?", id);
  EXPECT_THROW(connection->execute("SELECT decodeInputComponent(editsInputType, editsInputs, editsLensCorrectionType, "
                                   "editsLensCorrections) FROM projectEdits"),
               DatabaseError);
  // Three arguments are refused; the function needs all four columns.
  EXPECT_THROW(connection->execute("SELECT decodeInputComponent(NULL, NULL, NULL)"), DatabaseError);
}

TEST_F(InputColumns, FirstEditTakesTheSupportsPreference) {
  // The list offers a correction type but none is preferred, and the sole offer must not be taken
  // as a choice.
  LensCorrectionsSupport noPreference{std::nullopt, {LensCorrectionType::dng()}};
  auto fields = inputComponentFields(PipelineInputType::usingCIRAW(), noPreference);
  // Settings left at their defaults are not stored; only the type is set, and decoding supplies
  // the rest.
  EXPECT_EQ(fields, InputComponentFields{.inputType = PipelineInputType::usingCIRAW()});
  auto decoded = storedComponent(insertEdit(fields));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->inputs, EditInputs::defaultValue());
  EXPECT_EQ(decoded->lensCorrections, EditLensCorrections::defaultValue());
  EXPECT_EQ(decoded->lensCorrectionType, std::nullopt);

  LensCorrectionsSupport embedded{LensCorrectionType::embedded(), {LensCorrectionType::embedded()}};
  EXPECT_EQ(inputComponentFields(PipelineInputType::usingCIRAW(), embedded).lensCorrectionType,
            LensCorrectionType::embedded());
  // A preferred correction alone does not bring a component into being.
  EXPECT_EQ(storedComponent(insertEdit(inputComponentFields(std::nullopt, embedded))), std::nullopt);
}

TEST_F(InputColumns, AWrittenComponentDecodesToItself) {
  auto id = insertEdit();
  const InputComponent components[] = {
      {PipelineInputType::displayDomainInput(), changedInputs(), LensCorrectionType::dng(), changedLensCorrections()},
      {PipelineInputType::usingCIRAW(), changedInputs(), std::nullopt, EditLensCorrections::defaultValue()},
  };
  // Both components go into the same row, so the second write must also clear the correction type
  // left by the first. The update has no condition and would reach every edit in the table.
  for (const auto& component : components) {
    execute(*connection, updateStatement<ProjectEdit>(ProjectEdit::Updates::setInputComponent(component)));
    EXPECT_EQ(fieldsOf(id), inputComponentFields(component));
    EXPECT_EQ(storedComponent(id), component);
  }
  // Writing no component empties the four fields, which then equal those of a fresh edit.
  execute(*connection, updateStatement<ProjectEdit>(ProjectEdit::Updates::setInputComponent(std::nullopt)));
  EXPECT_EQ(fieldsOf(id), InputComponentFields{});
}

}  // namespace
}  // namespace pelora
