/*
 * Checks how the parts of an edit and of a look are kept in nullable columns and read back. C++
 * setters write a component into its columns, and SQL functions of the project connection join
 * those columns into one JSON text, which the fixture decodes and compares with what was written.
 * The tests settle what a NULL column means for each component: nothing at all, or a default for
 * that part. Unreadable JSON and a wrong number of arguments have to fail the statement.
 */
#include <gtest/gtest.h>

#include "Dependencies/BuiltinDependencies.h"
#include "ProjectDatabaseTest.h"
#include "ProjectModel/Editing/ComponentColumns.h"
#include "ProjectModel/ProjectEdit.h"
#include "ProjectModel/ProjectLook.h"

namespace pelora {
namespace {

// The fixed id matters: graphs built by separate calls have to compare equal.
IntermediateGraph oneNodeGraph() {
  UUID id = *UUID::fromString("00000000-0000-0000-0000-000000000007");
  return IntermediateGraph({IntermediateNode(id, IntermediateNode::defaultTool(IntermediateNode::Kind::grain))});
}
// Differs from the default in one flag, so a stored value cannot be mistaken for a filled-in
// default.
EditFormations changedFormations() {
  EditFormations formations = EditFormations::defaultValue();
  formations.isEnabled = false;
  return formations;
}

class LookColumns : public ProjectDatabaseTest {
 protected:
  // An edit needs an image to belong to, so one photo is made for all tests.
  LookColumns() {
    insertProject();
    image = insertPhoto().image;
  }
  std::int64_t insertEdit(std::optional<std::int64_t> lookId = std::nullopt) {
    return insert(*connection, ProjectEdit::Draft{.projectImageId = image, .lookId = lookId});
  }
  std::int64_t insertLook() { return insert(*connection, ProjectLook::Draft{.projectId = 1}); }
  // The row has to exist, as the result is dereferenced without a check; the same goes for look().
  ProjectEdit edit(std::int64_t id) { return *Select<ProjectEdit>::all().where("id = ?", id).fetchOne(*connection); }
  ProjectLook look(std::int64_t id) { return *Select<ProjectLook>::all().where("id = ?", id).fetchOne(*connection); }
  template <class T>
  std::optional<T> call(const std::string& sql, const std::vector<DatabaseValue>& arguments = {}) {
    auto text = fetchOne<std::optional<std::string>>(*connection, SQLFragment("SELECT " + sql, arguments));
    if (!text || !*text) return std::nullopt;
    return decodeJSON<T>(**text);
  }
  std::optional<FormationComponent> storedFormation(std::int64_t editId) {
    return call<FormationComponent>(
        "decodeFormationComponent(editsFormationType, editsFormations, lookId) FROM projectEdits WHERE id = ?",
        {editId});
  }
  // The id handed to the function is separate from the row that is read, so a test can pass NULL
  // or a number that no look has. It is bound first because its placeholder comes first in the
  // SQL.
  std::optional<ReferencedLookComponent> storedLook(std::int64_t lookId, DatabaseValue id) {
    return call<ReferencedLookComponent>(
        "decodeReferencedLook(editsFormationType, editsFormations, editsLookGraph, ?) FROM projectLooks WHERE id = ?",
        {std::move(id), lookId});
  }

  std::int64_t image = 0;
};

TEST_F(LookColumns, FormationNeedsBothColumnsAndTakesItsReferenceFromTheThirdArgument) {
  auto type = encodeJSON(PipelineFormationType::using2499());
  auto formations = encodeJSON(changedFormations());
  // A look id alone does not make a formation. The type and the formations must both be present.
  EXPECT_EQ(call<FormationComponent>("decodeFormationComponent(NULL, NULL, 7)"), std::nullopt);
  EXPECT_EQ(call<FormationComponent>("decodeFormationComponent(NULL, ?, 7)", {formations}), std::nullopt);
  EXPECT_EQ(call<FormationComponent>("decodeFormationComponent(?, NULL, 7)", {type}), std::nullopt);
  // A NULL look id is allowed and gives a formation without a reference.
  EXPECT_EQ(call<FormationComponent>("decodeFormationComponent(?, ?, NULL)", {type, formations}),
            (FormationComponent{std::nullopt, PipelineFormationType::using2499(), changedFormations()}));
  EXPECT_EQ(call<FormationComponent>("decodeFormationComponent(?, ?, 7)", {type, formations})->lookReference,
            LookReference::fromInt(7));
  // Broken JSON is an error and not a missing value.
  EXPECT_THROW(call<FormationComponent>("decodeFormationComponent(?, '{', NULL)", {type}), DatabaseError);
  EXPECT_THROW(connection->execute("SELECT decodeFormationComponent(NULL, NULL)"), DatabaseError);
}

TEST_F(LookColumns, AWrittenFormationDecodesToItselfAndLeavesTheLookAlone) {
  auto lookId = insertLook();
  auto id = insertEdit(lookId);
  FormationComponent component{LookReference::fromInt(lookId), PipelineFormationType::usingLUT(), changedFormations()};
  // The update names no edit id; the test reads back only the edit it made.
  execute(*connection, updateStatement<ProjectEdit>(ProjectEdit::Updates::setFormationComponent(component)));
  EXPECT_EQ(edit(id).formationComponentFields, formationComponentFields(component));
  EXPECT_EQ(storedFormation(id), component);

  // Without a type the formations are still written, but the pair is incomplete, so the row reads
  // as having no formation.
  component.formationType.reset();
  execute(*connection, updateStatement<ProjectEdit>(ProjectEdit::Updates::setFormationComponent(component)));
  EXPECT_EQ(edit(id).formationComponentFields, (FormationComponentFields{std::nullopt, changedFormations()}));
  EXPECT_EQ(storedFormation(id), std::nullopt);

  execute(*connection, updateStatement<ProjectEdit>(ProjectEdit::Updates::setFormationComponent(std::nullopt)));
  EXPECT_EQ(edit(id).formationComponentFields, FormationComponentFields{});
  // Clearing the component empties its two columns only. The look id is a column of its own and
  // has to be changed separately.
  EXPECT_EQ(edit(id).lookId, lookId);
}

TEST_F(LookColumns, IntermediateGraphsDefaultOneByOne) {
  // Unlike a formation, this component exists even when both columns are NULL.
  EXPECT_EQ(call<IntermediateComponent>("decodeIntermediateComponent(NULL, NULL)"), IntermediateComponent{});
  // Each graph falls back to its default alone, so a NULL second graph does not hide the stored
  // first one.
  auto stored = call<IntermediateComponent>("decodeIntermediateComponent(?, NULL)", {encodeJSON(oneNodeGraph())});
  EXPECT_EQ(stored, (IntermediateComponent{oneNodeGraph(), IntermediateGraph::defaultValue()}));

  auto id = insertEdit();
  // The node now sits in the second graph, so a mix-up of the two columns would show.
  IntermediateComponent component{IntermediateGraph::defaultValue(), oneNodeGraph()};
  execute(*connection, updateStatement<ProjectEdit>(ProjectEdit::Updates::setIntermediateComponent(component)));
  EXPECT_EQ(edit(id).intermediateComponentFields, intermediateComponentFields(component));
  execute(*connection, updateStatement<ProjectEdit>(ProjectEdit::Updates::setIntermediateComponent(std::nullopt)));
  EXPECT_EQ(edit(id).intermediateComponentFields, IntermediateComponentFields{});
  EXPECT_THROW(connection->execute("SELECT decodeIntermediateComponent(NULL)"), DatabaseError);
}

TEST_F(LookColumns, ReferencedLookNeedsAnIdAndOneColumnAndFillsTheRest) {
  auto lookId = insertLook();
  // With all three columns NULL there is no look, even though an id is given.
  EXPECT_EQ(storedLook(lookId, 3), std::nullopt);

  execute(*connection, updateStatement<ProjectLook>(ProjectLook::Updates::setLookComponentFields(
                           LookComponentFields{.graph = oneNodeGraph()})));
  // One filled column is enough. The formation type stays empty, while the formations take their
  // default.
  EXPECT_EQ(storedLook(lookId, 3),
            (ReferencedLookComponent{LookReference::fromInt(3), std::nullopt, EditFormations::defaultValue(),
                                     oneNodeGraph()}));
  // The graph is still stored, but without an id there is nothing to refer to.
  EXPECT_EQ(storedLook(lookId, DatabaseValue()), std::nullopt);

  // Setting the fields replaces all three columns. The graph stored above is not named here, so it
  // is cleared and reads back as an empty one.
  execute(*connection, updateStatement<ProjectLook>(ProjectLook::Updates::setLookComponentFields(
                           LookComponentFields{.formationType = PipelineFormationType::nothing()})));
  EXPECT_EQ(storedLook(lookId, 4), (ReferencedLookComponent{LookReference::fromInt(4), PipelineFormationType::nothing(),
                                                            EditFormations::defaultValue(), IntermediateGraph{}}));

  ResolvedLook full{PipelineFormationType::using2499(), changedFormations(), oneNodeGraph()};
  execute(*connection, updateStatement<ProjectLook>(ProjectLook::Updates::setLook(full)));
  EXPECT_EQ(look(lookId).lookComponentFields, lookComponentFields(full));
  // A full look survives the way through the columns and the SQL function unchanged.
  EXPECT_EQ(storedLook(lookId, lookId)->resolvedLook(), full);

  execute(*connection, updateStatement<ProjectLook>(ProjectLook::Updates::setLook(std::nullopt)));
  EXPECT_EQ(look(lookId).lookComponentFields, LookComponentFields{});
  EXPECT_EQ(storedLook(lookId, lookId), std::nullopt);

  // The other two columns are NULL by now, so the cut-off graph alone makes the read fail; it is
  // not replaced by a default.
  connection->execute("UPDATE projectLooks SET editsLookGraph = '{\"nodes\":' WHERE id = ?", lookId);
  EXPECT_THROW(storedLook(lookId, lookId), DatabaseError);
  // The function takes four arguments, and leaving out the id is an error, unlike passing NULL for
  // it.
  EXPECT_THROW(connection->execute("SELECT decodeReferencedLook(NULL, NULL, NULL)"), DatabaseError);
}

}  // namespace
}  // namespace pelora
