/*
 * Runs the SQL assignments built by ProjectEdit against a real projectEdits table and reads the
 * rows back. Each case inserts photos, looks and edits, passes assignments to update(), then
 * compares either decoded fields or the raw stored form of the columns. The cases cover version
 * stamps, setting and toggling the look, and writing or resetting component columns by editing
 * scope. Two questions recur: which rows a statement reaches, and which columns it must leave
 * alone.
 */
#include <gtest/gtest.h>

#include "Dependencies/Dependencies.h"
#include "ProjectDatabaseTest.h"
#include "ProjectModel/Editing/ComponentColumns.h"
#include "ProjectModel/ProjectEdit.h"
#include "ProjectModel/ProjectLook.h"
#include "ProjectModel/WorkingSet/WorkingSetItem.h"

namespace pelora {
namespace {

using OptionalIds = std::vector<std::optional<std::int64_t>>;

// The constructor inserts the project first, since looks are inserted with projectId 1 and photos
// and edits build on it. Rows go in through the helpers, and changes go through update() so that
// the generated SQL itself is what gets tested.
class EditWrites : public ProjectDatabaseTest {
 protected:
  EditWrites() { insertProject(); }

  // The image id argument replaces whatever projectImageId the draft carries, so callers fill in
  // just the other fields.
  std::int64_t insertEdit(std::int64_t image, ProjectEdit::Draft draft = {}) {
    draft.projectImageId = image;
    return insert(*connection, draft);
  }
  std::int64_t insertLook() { return insert(*connection, ProjectLook::Draft{.projectId = 1}); }
  // The result of fetchOne is dereferenced unchecked, so the id must belong to an existing row.
  ProjectEdit edit(std::int64_t id) { return *Select<ProjectEdit>::all().where("id = ?", id).fetchOne(*connection); }
  // Every column of the row as its stored form, by column name.
  std::map<std::string, std::string> storedRow(std::int64_t id) {
    std::map<std::string, std::string> row;
    for (const auto& column : connection->fetchAll<std::string>("SELECT name FROM pragma_table_info('projectEdits')"))
      row[column] = stored("projectEdits", column, id);
    return row;
  }
  // Without a condition the statement reaches every edit in the table, which several cases rely on
  // to see how different rows react to the same assignment.
  void update(const SQLAssignments& assignments, std::optional<SQLFragment> condition = std::nullopt) {
    execute(*connection, updateStatement<ProjectEdit>(assignments, condition));
  }
  // Results come in the order of the ids passed in, not in table order, so expected lists can be
  // written row by row.
  OptionalIds lookIds(const std::vector<std::int64_t>& ids) {
    OptionalIds result;
    for (auto id : ids) result.push_back(edit(id).lookId);
    return result;
  }
  // The generator is created when the returned function runs, so each withDependencies block
  // starts counting at 1 again.
  static auto withPreviewStamps() {
    return [](DependencyValues& values) { values.set<EditVersionGenerator>(EditVersionGenerator::previewValue()); };
  }
};

// The version is drawn once while the assignment is built, not once per row. The first update
// therefore gives both rows 1, and the second, limited to one row, gives that row 2 while the
// other keeps 1.
TEST_F(EditWrites, EveryStampedUpdateTakesTheNextVersionForAllItsRows) {
  auto image = insertPhoto().image;
  auto a = insertEdit(image), b = insertEdit(image);
  withDependencies(withPreviewStamps(), [&] {
    update({ProjectEdit::stampNewEditVersion()});
    EXPECT_EQ(edit(a).editVersion, EditVersion{1});
    EXPECT_EQ(edit(b).editVersion, EditVersion{1});
    update({ProjectEdit::stampNewEditVersion()}, SQLFragment("id = ") + SQLFragment::value(a));
    EXPECT_EQ(edit(a).editVersion, EditVersion{2});
    EXPECT_EQ(edit(b).editVersion, EditVersion{1});
  });
}

TEST_F(EditWrites, LookAssignmentsAndCurrentConditions) {
  auto image = insertPhoto().image;
  std::int64_t looks[] = {insertLook(), insertLook(), insertLook()};
  auto l7 = looks[2], l3 = looks[0];
  // The three rows start with the toggled look, with a different look and with none, which are the
  // three states a toggle can meet.
  std::vector<std::int64_t> ids{insertEdit(image, {.status = AdjustmentVersionStatus::current, .lookId = l7}),
                                insertEdit(image, {.status = AdjustmentVersionStatus::compare, .lookId = l3}),
                                insertEdit(image, {.lookId = std::nullopt})};
  auto matching = [&](const SQLFragment& condition) {
    return fetchAll<std::int64_t>(*connection, SQLFragment("SELECT id FROM projectEdits WHERE ") + condition);
  };
  EXPECT_EQ(matching(ProjectEdit::isCurrent()), std::vector<std::int64_t>{ids[0]});
  EXPECT_EQ(matching(ProjectEdit::isCurrentWithLook(l7)), std::vector<std::int64_t>{ids[0]});
  // The look matches a row here, but that row has compare status; the condition needs both the
  // current status and the look.
  EXPECT_TRUE(matching(ProjectEdit::isCurrentWithLook(l3)).empty());

  // Each row decides for itself: the row that already has the look loses it, and the other two
  // receive it, whether they had another look or none.
  update({ProjectEdit::Updates::toggleLookId(l7)});
  EXPECT_EQ(lookIds(ids), (OptionalIds{std::nullopt, l7, l7}));
  // Toggling with no look clears every row, including rows that hold a look; a row already at null
  // stays null.
  update({ProjectEdit::Updates::toggleLookId(std::nullopt)});
  EXPECT_EQ(lookIds(ids), (OptionalIds{std::nullopt, std::nullopt, std::nullopt}));
  update({ProjectEdit::Updates::setLookId(l3)});
  EXPECT_EQ(lookIds(ids), (OptionalIds{l3, l3, l3}));
}

// Here the edits within the scope make one joint decision, which is then applied to whatever rows
// the update's condition selects. The rows that decide and the rows that change can therefore
// differ.
TEST_F(EditWrites, ToggleAcrossTheScopeDecidesForAllRowsTogether) {
  auto selected = insertPhoto(), other = insertPhoto();
  auto look = insertLook(), another = insertLook();
  // Both photos are in the working set, but just the first is selected, so the other photo's edit
  // lies outside the deciding scope.
  connection->execute("INSERT INTO itemSet (projectItemId, position) VALUES (?, 0), (?, 1)", selected.projectItem,
                      other.projectItem);
  connection->execute("INSERT INTO itemSelection (projectItemId, position, isPrimary) VALUES (?, 0, 1)",
                      selected.projectItem);
  std::vector<std::int64_t> ids{insertEdit(selected.image, {.status = AdjustmentVersionStatus::current, .lookId = look}),
                                insertEdit(selected.image, {.lookId = look}),
                                insertEdit(other.image, {.lookId = another})};
  auto currentOfSelected = SQLFragment("id = ") + SQLFragment::value(ids[0]);
  // The same assignment is used for three updates and gives different results, because the
  // decision is part of the SQL and is evaluated against the table at each run.
  auto toggle = ProjectEdit::Updates::toggleLookIdAcrossScope(look, WorkingSetScope::selected);

  // Every edit of the selected photo's image has the look: it goes.
  update({toggle}, currentOfSelected);
  EXPECT_EQ(lookIds(ids), (OptionalIds{std::nullopt, look, another}));
  // Now one of them lacks it: it is set, on every updated row.
  update({toggle});
  // The unselected photo's edit is set too: the scope picks the direction, while the missing
  // condition lets the update reach all rows.
  EXPECT_EQ(lookIds(ids), (OptionalIds{look, look, look}));
  // The edit of the unselected photo plays no part.
  connection->execute("UPDATE projectEdits SET lookId = ? WHERE id = ?", another, ids[2]);
  update({toggle}, currentOfSelected);
  EXPECT_EQ(lookIds(ids), (OptionalIds{std::nullopt, look, another}));
}

// Builds a fresh set of components with values set in balance, geometry, input and look. Of the
// balance numbers, 1.3 is the contrast and 0.25 the temperature in the display context. The look
// reference is fixed to id 1, so a case that writes the look column puts in the id of a look it
// has inserted.
EditingComponents sampleComponents() {
  EditingComponents c;
  auto context = BalanceContext::display();
  c.balance = {context, BalanceValues::make(true, context, 1.3, 0.4, 0.2, 0.9, 0.01, 0.25, -0.1)};
  c.geometry.crop.settings.value.rotation = 0.2;
  c.geometry.orientation.settings.value = CropOrientation::down;
  c.input = InputComponent{PipelineInputType::usingLibRAW(), EditInputs::defaultValue(), LensCorrectionType::dng(),
                           EditLensCorrections::defaultValue()};
  c.look = LookComponent::referencedLook(ReferencedLookComponent{LookReference::fromInt(1)});
  return c;
}

TEST_F(EditWrites, AnEmptyScopeSetOnlyStamps) {
  auto id = insertEdit(insertPhoto().image, {.lookId = std::nullopt});
  auto before = storedRow(id);
  withDependencies(withPreviewStamps(), [&] {
    // Building the assignments already draws a version, although this list is never executed. It
    // takes 1, so the reset below takes 2, the number found in the row.
    EXPECT_EQ(ProjectEdit::Updates::setComponents(sampleComponents(), {}),
              (SQLAssignments{assign("editVersion", SQLFragment::value(std::int64_t{1}))}));
    update(ProjectEdit::Updates::resetComponents({}));
  });
  auto after = storedRow(id);
  EXPECT_EQ(after["editVersion"], "integer:2");
  // Puts the old stamp back so that one comparison can cover every remaining column.
  after["editVersion"] = before["editVersion"];
  EXPECT_EQ(after, before);
}

// Covers three kinds of row, with a display context, a RAW context and no context, because the
// temperature column is written or cleared according to the context stored in each row. The other
// balance value in the scopes, contrast, reaches all three.
TEST_F(EditWrites, SetComponentsWritesExactlyTheColumnsOfItsScopes) {
  auto image = insertPhoto().image;
  auto look = insertLook();
  InputComponentFields storedInput{.inputType = PipelineInputType::usingCIRAW(),
                                   .lensCorrectionType = LensCorrectionType::embedded()};
  auto display = insertEdit(image, {.balanceComponentFields = balanceComponentFields(BalanceContext::display()),
                                    .inputComponentFields = storedInput});
  auto libRAW = insertEdit(image, {.balanceComponentFields = balanceComponentFields(BalanceContext::libRAW(5000, 0))});
  auto none = insertEdit(image);
  auto components = sampleComponents();
  components.look = LookComponent::referencedLook(ReferencedLookComponent{LookReference::fromInt(look)});
  // Exposure is left out of the scopes although the sample components supply a balance, which is
  // why its column has to stay null below.
  EditingScopes scopes{EditingScope::balance(BalanceID::temperature), EditingScope::balance(BalanceID::contrast),
                       EditingScope::crop(), EditingScope::imageStack(), EditingScope::input(),
                       EditingScope::inputType()};

  components.input.reset();
  update(ProjectEdit::Updates::setComponents(components, scopes));
  for (auto id : {display, libRAW, none}) {
    auto row = edit(id);
    EXPECT_DOUBLE_EQ(*row.balanceComponentFields.contrast, 1.3);
    EXPECT_EQ(row.balanceComponentFields.exposure, std::nullopt);
    EXPECT_EQ(row.geometryComponentFields, geometryComponentFields(components.geometry));
    EXPECT_EQ(row.lookId, look);
    EXPECT_EQ(row.formationComponentFields, FormationComponentFields{});
    EXPECT_EQ(row.intermediateComponentFields, intermediateComponentFields(components.intermediate));
    EXPECT_EQ(row.inputComponentFields.inputs, std::nullopt);
  }
  // Without an input component the input type stays; the lens-correction
  // type is never written.
  EXPECT_EQ(edit(display).inputComponentFields, storedInput);
  // A display temperature reaches display rows only.
  EXPECT_DOUBLE_EQ(*edit(display).balanceComponentFields.temperature, 0.25);
  EXPECT_EQ(edit(libRAW).balanceComponentFields.temperature, std::nullopt);
  EXPECT_EQ(edit(none).balanceComponentFields.temperature, std::nullopt);

  // A RAW temperature reaches RAW rows and rows without a context.
  components.balance = {BalanceContext::ciRAW(5000, 0),
                        BalanceValues::make(true, BalanceContext::ciRAW(5000, 0), 1, 0, 0, 1, 0, 6100, 0)};
  components.input = sampleComponents().input;
  update(ProjectEdit::Updates::setComponents(components, scopes));
  // The first update stored 0.25 in this row, so a temperature from a context of the other kind
  // clears the column rather than leaving the old value in place.
  EXPECT_EQ(edit(display).balanceComponentFields.temperature, std::nullopt);
  // The component's context is ciRAW and the row's is libRAW; the two count as matching for
  // temperature.
  EXPECT_DOUBLE_EQ(*edit(libRAW).balanceComponentFields.temperature, 6100);
  EXPECT_DOUBLE_EQ(*edit(none).balanceComponentFields.temperature, 6100);
  EXPECT_EQ(edit(display).inputComponentFields.inputType, PipelineInputType::usingLibRAW());
  // The component now carries the dng lens-correction type, yet the embedded one stored at
  // insertion survives.
  EXPECT_EQ(edit(display).inputComponentFields.lensCorrectionType, LensCorrectionType::embedded());

  // Balance without values writes no balance column.
  components.balance.values.reset();
  // The row holds contrast and temperature from the update before, so writing nulls for the
  // missing values would show up here.
  auto before = edit(libRAW).balanceComponentFields;
  update(ProjectEdit::Updates::setComponents(components, scopes));
  EXPECT_EQ(edit(libRAW).balanceComponentFields, before);
}

// The image stack scope covers the look, the formation columns and the intermediate columns
// together. Moving from one kind of look to another must therefore also clear what the previous
// kind left behind.
TEST_F(EditWrites, TheImageStackFollowsTheLookKind) {
  auto image = insertPhoto().image;
  auto look = insertLook();
  auto id = insertEdit(image, {.lookId = look});
  auto components = sampleComponents();
  components.intermediate.postLookGraph.isEnabled = false;
  EditingScopes scopes{EditingScope::imageStack()};

  FormationComponent formation{std::nullopt, PipelineFormationType::using2499(), EditFormations::defaultValue()};
  components.look = LookComponent::formation(formation);
  update(ProjectEdit::Updates::setComponents(components, scopes));
  // A formation without a look reference clears the look the row was inserted with.
  EXPECT_EQ(edit(id).lookId, std::nullopt);
  EXPECT_EQ(edit(id).formationComponentFields, formationComponentFields(formation));

  // The same formation now refers to a look, and the look id is stored as well.
  formation.lookReference = LookReference::fromInt(look);
  components.look = LookComponent::formation(formation);
  update(ProjectEdit::Updates::setComponents(components, scopes));
  EXPECT_EQ(edit(id).lookId, look);

  // The default look has neither a reference nor a formation, so both are cleared, while the
  // intermediate columns are still written from the component.
  components.look = LookComponent::defaultValue();
  update(ProjectEdit::Updates::setComponents(components, scopes));
  EXPECT_EQ(edit(id).lookId, std::nullopt);
  EXPECT_EQ(edit(id).formationComponentFields, FormationComponentFields{});
  EXPECT_EQ(edit(id).intermediateComponentFields, intermediateComponentFields(components.intermediate));
}

// Compares raw stored forms, so a cleared column has to be a real SQL null and not a written
// default. The input type and the lens-correction type stay even though their scopes are named in
// the reset.
TEST_F(EditWrites, ResetClearsItsScopesAndNeverTheContextOrInputType) {
  auto image = insertPhoto().image;
  auto look = insertLook();
  auto components = sampleComponents();
  auto id = insertEdit(image, {.lookId = look,
                               .balanceComponentFields = balanceComponentFields(components.balance),
                               .geometryComponentFields = geometryComponentFields(components.geometry),
                               .inputComponentFields = inputComponentFields(components.input),
                               .intermediateComponentFields = intermediateComponentFields(components.intermediate)});
  auto before = storedRow(id);
  update(ProjectEdit::Updates::resetComponents(
      {EditingScope::crop(), EditingScope::imageStack(), EditingScope::input(), EditingScope::inputType(),
       EditingScope::lensCorrections(), EditingScope::balance(BalanceID::tint),
       EditingScope::balance(BalanceID::exposure)}));
  auto after = storedRow(id);
  for (const char* cleared :
       {"editsInputs", "editsLensCorrections", "cropCenter", "cropOrientation", "perspectiveShear", "lookId",
        "editsFormationType", "editsFormations", "editsGraph1", "editsGraph2", "balanceTint", "balanceExposure"})
    EXPECT_EQ(after[cleared], "null:NULL") << cleared;
  // Contrast stays because just tint and exposure were named; the context, the enabled flag and
  // the default temperature and tint stay although balance scopes were reset.
  for (const char* kept : {"editsInputType", "editsLensCorrectionType", "balanceContextType", "balanceEnabled",
                           "defaultTemperature", "defaultTint", "balanceContrast", "projectImageId", "status"})
    EXPECT_EQ(after[kept], before[kept]) << kept;
  // Proves the row had an input type at the start, since comparing null with null above would show
  // nothing.
  EXPECT_NE(before["editsInputType"], "null:NULL");
}

}  // namespace
}  // namespace pelora
