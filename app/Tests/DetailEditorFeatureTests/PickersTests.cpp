// The formation and input pickers and the add-layer menu over an in-memory
// project database with its undo engine: their options, their guards, and
// the one step each pick writes.
#include <gtest/gtest.h>

#include <memory>

#include "DetailEditorFeature/Pickers/AddLayerFeature.h"
#include "DetailEditorFeature/Pickers/FormationPickerFeature.h"
#include "DetailEditorFeature/Pickers/InputPickerFeature.h"
#include "EditRowFixture.h"
#include "FeatureStoreTesting/TestStore.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {
namespace {

// Each input becomes one 100 by 100 option, in the order given, so a test controls the recorded
// order.
PipelineDocument documentOf(std::optional<PipelineDescriptor> current, std::vector<PipelineInputType> inputs) {
  std::vector<PipelineOption> options;
  for (const auto& input : inputs) options.push_back({{100, 100}, input});
  return PipelineDocument(std::move(current), std::move(options));
}

// A RAW photo with its own formation, decoded by the system RAW decoder.
ResolvedPhoto rawPhoto(std::optional<std::int64_t> editId) {
  // A null editId gives a photo without an edit row, which the pickers must refuse to write to.
  ResolvedPhoto photo;
  photo.projectItemId = 1;
  photo.projectEditId = editId;
  photo.pipelineDocument = documentOf(PipelineDescriptor::ciRAW2499(),
                                      {PipelineInputType::usingCIRAW(), PipelineInputType::usingLibRAW()});
  // Present but empty: enough for a pick of the display domain, while a pick of a RAW decoder
  // fails when its balance context is made.
  photo.pipelineImageMetadata = ImageRenderingMetadata{};
  photo.inputComponent = InputComponent{PipelineInputType::usingCIRAW()};
  const BalanceContext context = BalanceContext::ciRAW(5000, 10);
  photo.balanceComponent = {context, BalanceValues::defaultValue(context)};
  photo.formationComponent =
      FormationComponent{std::nullopt, PipelineFormationType::using2499(), EditFormations::defaultValue()};
  return photo;
}

// Runs any of the three features over one shared photo. All stores of a test read the same item,
// so making a second store also changes what the first one sees; finish with one store's state
// before asking for the next.
template <class Feature>
class PickerTest : public testing::EditRowFixture {
 protected:
  std::unique_ptr<TestStore<Feature>> store(std::optional<ResolvedPhoto> photo) {
    item.set(std::move(photo));
    // The store is made inside the fixture's dependency values, so a test that replaces one of
    // them must do so before it calls store().
    return withDependencies(values, [&] {
      auto made = std::make_unique<TestStore<Feature>>(typename Feature::State{item.reader()});
      made->setExhaustivity(Exhaustivity::off);
      return made;
    });
  }
  // The photo as the database has it now, with the picker's own fields kept.
  void reread() {
    // Needs a photo in the item. Just the layer graphs are taken from the database; the other
    // fields stay as the test set them.
    std::optional<ResolvedPhoto> photo = item.get();
    const auto stored =
        database.read([&](Connection& c) { return ResolvedPhotoRequest{photo->projectItemId}.fetch(c); });
    ASSERT_TRUE(stored.has_value());
    photo->intermediateComponent = stored->intermediateComponent;
    item.set(photo);
  }

  // Stores hold a reader of this, so a value set after a store is made still reaches it.
  Shared<std::optional<ResolvedPhoto>> item{std::optional<ResolvedPhoto>()};
};

// --- Formation picker

using Formation = FormationPickerFeature;
using FormationPickerTest = PickerTest<Formation>;

std::vector<std::string> titles(const std::vector<FormationOption>& options) {
  std::vector<std::string> out;
  for (const auto& option : options) out.push_back(option.title());
  return out;
}

// The options come from the document's pipeline and the selection from the edit, so the two can
// disagree, as the switched photo below shows.
TEST_F(FormationPickerTest, OptionsFollowTheImportedPipelineAndTheSelectionTheEdit) {
  auto raw = store(rawPhoto(firstEditId));
  EXPECT_EQ(titles(raw->state().formationOptions()), (std::vector<std::string>{"Custom LUT", "Pelora 2499"}));
  EXPECT_EQ(raw->state().selection(), PipelineFormationType::using2499());

  // The formation component still says 2499 here, yet the selection is nothing, because a display
  // domain input has no formation.
  ResolvedPhoto jpeg = rawPhoto(firstEditId);
  jpeg.pipelineDocument = documentOf(PipelineDescriptor::displayDomain(), {PipelineInputType::displayDomainInput()});
  jpeg.inputComponent->inputType = PipelineInputType::displayDomainInput();
  auto display = store(jpeg);
  EXPECT_EQ(titles(display->state().formationOptions()), std::vector<std::string>{"No Image Formation"});
  EXPECT_EQ(display->state().selection(), PipelineFormationType::nothing());

  // A RAW file switched to the display domain still offers the RAW choices.
  ResolvedPhoto switched = rawPhoto(firstEditId);
  // The input alone changes, so the document still yields two options while the selection is
  // nothing.
  switched.inputComponent->inputType = PipelineInputType::displayDomainInput();
  auto s = store(switched);
  EXPECT_EQ(titles(s->state().formationOptions()).size(), 2u);
  EXPECT_EQ(s->state().selection(), PipelineFormationType::nothing());

  // With no photo the options are empty and the selection is null, which is distinct from the type
  // nothing.
  auto none = store(std::nullopt);
  EXPECT_TRUE(none->state().formationOptions().empty());
  EXPECT_FALSE(none->state().selection().has_value());
}

TEST_F(FormationPickerTest, RefusedPicksWriteNothingAndSendNothing) {
  ResolvedPhoto defaultLook = rawPhoto(firstEditId);
  defaultLook.formationComponent.reset();
  // Copied after the reset, so it lacks a formation too. The reference is the sole difference, and
  // both photos get the same refusal.
  ResolvedPhoto referenced = defaultLook;
  referenced.referencedLookComponent = ReferencedLookComponent{LookReference::fromInt(3)};
  const struct {
    std::optional<ResolvedPhoto> photo;
    std::optional<PipelineFormationType> type;
    std::string issue;
  } cases[] = {
      {rawPhoto(firstEditId), std::nullopt, "selected a nil formation type"},
      {std::nullopt, PipelineFormationType::usingLUT(), "missing item or id"},
      {rawPhoto(std::nullopt), PipelineFormationType::usingLUT(), "missing item or id"},
      {defaultLook, PipelineFormationType::usingLUT(), "cannot modify formation for defualt or referenced look"},
      {referenced, PipelineFormationType::usingLUT(), "cannot modify formation for defualt or referenced look"},
      {rawPhoto(firstEditId), PipelineFormationType::nothing(), "unsupported formation type"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.issue);
    auto s = store(c.photo);
    // Must exist before the send. The count is read straight after it, so the refusal has to be
    // reported during the send and not later.
    ExpectedIssues issue(c.issue);
    s->send(Formation::selectionChanged{c.type});
    EXPECT_EQ(issue.matched(), 1);
    s->finish();  // no delegate message
  }
  // One check after the loop covers all the cases, since a write by one of them would have left a
  // step to undo.
  EXPECT_FALSE(manager->canUndo());
}

TEST_F(FormationPickerTest, EachPickWritesTheTypeAloneAsAStep) {
  auto s = store(rawPhoto(firstEditId));
  // Puts a value in the row that the photo in the item does not have. A pick that wrote the
  // photo's whole formation would overwrite it. This direct write leaves no step, so undoAll lists
  // just the two picks.
  database.write([&](Connection& c) {
    c.execute("UPDATE projectEdits SET editsFormations = '{\"kept\":1}' WHERE id = ?", firstEditId);
  });
  s->send(Formation::selectionChanged{PipelineFormationType::usingLUT()});
  s->receive(Formation::delegate{Formation::Delegate::didChangeFormation{}});
  const std::string lut = column("editsFormationType");
  EXPECT_NE(lut.find("usingLUT"), std::string::npos);
  EXPECT_EQ(column("editsFormations"), "{\"kept\":1}");
  // The type in force, again: another step.
  s->send(Formation::selectionChanged{PipelineFormationType::usingLUT()});
  s->receive(Formation::delegate{Formation::Delegate::didChangeFormation{}});
  // undoAll rolls the steps back as well as naming them, so the column read next is back to its
  // first state, NULL.
  EXPECT_EQ(undoAll(), (std::vector<std::string>{"Change Formation", "Change Formation"}));
  EXPECT_EQ(column("editsFormationType"), "NULL");
}

// The delegate message does not depend on the write's outcome: the parent hears of a change
// although no step was left. The error surfaces when the queued write runs, so the test waits for
// the queue before it counts.
TEST_F(FormationPickerTest, AFailedWriteIsReportedAndTheParentStillHears) {
  auto s = store(rawPhoto(firstEditId));
  failWrites();
  ExpectedIssues issue("disk is full");
  s->send(Formation::selectionChanged{PipelineFormationType::usingLUT()});
  s->receive(Formation::delegate{Formation::Delegate::didChangeFormation{}});
  database.write([](Connection&) {});  // behind the queued write
  EXPECT_EQ(issue.matched(), 1);
  EXPECT_FALSE(manager->canUndo());
}

// --- Input picker

using Input = InputPickerFeature;
using InputPickerTest = PickerTest<Input>;

TEST_F(InputPickerTest, OptionsAreTheRecordedDecodersByTitle) {
  ResolvedPhoto photo = rawPhoto(firstEditId);
  // Recorded out of title order on purpose of the check: LibRAW, display, CIRAW must come out as
  // Apple RAW, JPG Image, Pelora RAW.
  photo.pipelineDocument = documentOf(PipelineDescriptor::ciRAW2499(),
                                      {PipelineInputType::usingLibRAW(), PipelineInputType::displayDomainInput(),
                                       PipelineInputType::usingCIRAW()});
  auto s = store(photo);
  std::vector<std::string> shown;
  for (const auto& option : s->state().inputOptions()) shown.push_back(option.title());
  EXPECT_EQ(shown, (std::vector<std::string>{"Apple RAW", "JPG Image", "Pelora RAW"}));
  EXPECT_EQ(s->state().selection(), PipelineInputType::usingCIRAW());
  // Kept last because it empties the item that the store above reads too.
  EXPECT_TRUE(store(std::nullopt)->state().inputOptions().empty());
}

// A balance belongs to the context of its input, so the two must change together. The photo's RAW
// balance of 5000 and 10 is not carried over: temperature and tint become 0 in the display
// context.
TEST_F(InputPickerTest, RAWToJPGMovesTheBalanceWithTheTypeInOneStep) {
  ResolvedPhoto photo = rawPhoto(firstEditId);
  photo.pipelineDocument = documentOf(PipelineDescriptor::ciRAW2499(),
                                      {PipelineInputType::usingCIRAW(), PipelineInputType::displayDomainInput()});
  auto s = store(photo);
  s->send(Input::selectionChanged{PipelineInputType::displayDomainInput()});
  s->receive(Input::delegate{Input::Delegate::didChangeInput{}});
  EXPECT_NE(column("editsInputType"), "NULL");
  EXPECT_EQ(number("balanceTemperature"), 0.0);
  EXPECT_EQ(number("balanceTint"), 0.0);
  EXPECT_EQ(column("balanceContextType"), "display");
  EXPECT_EQ(column("editsInputs"), "NULL");  // the decoders' settings stay
  // A single undo returns both the type and the balance to NULL, which shows they were written as
  // one step.
  EXPECT_EQ(undoAll(), std::vector<std::string>{"Change Input"});
  EXPECT_EQ(column("editsInputType"), "NULL");
  EXPECT_EQ(column("balanceTemperature"), "NULL");
}

TEST_F(InputPickerTest, RefusedPicksWriteNothingAndSendNothing) {
  // The decoder picked with this photo is one it offers, so the pick gets as far as the missing
  // metadata.
  ResolvedPhoto noMetadata = rawPhoto(firstEditId);
  noMetadata.pipelineImageMetadata.reset();
  const struct {
    std::optional<ResolvedPhoto> photo;
    std::optional<PipelineInputType> type;
    std::string issue;
  } cases[] = {
      {rawPhoto(firstEditId), std::nullopt, "selected a nil input type"},
      {rawPhoto(std::nullopt), PipelineInputType::usingLibRAW(), "missing item or id"},
      {rawPhoto(firstEditId), PipelineInputType::displayDomainInput(), "unsupported input type"},
      {noMetadata, PipelineInputType::usingLibRAW(), "could not get pipeline image metadata"},
      // The metadata has no part of either RAW decoder.
      {rawPhoto(firstEditId), PipelineInputType::usingCIRAW(), "could not create balance context"},
  };
  // The photo's empty metadata would fail a RAW pick at its balance, so the "missing item or id"
  // case also shows that the id is checked earlier. The last case picks the decoder already in
  // force, which is not passed over as no change.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.issue);
    auto s = store(c.photo);
    ExpectedIssues issue(c.issue);
    s->send(Input::selectionChanged{c.type});
    EXPECT_EQ(issue.matched(), 1);
    s->finish();
  }
  EXPECT_FALSE(manager->canUndo());
}

// --- Add layer

using AddLayer = AddLayerFeature;
using AddLayerTest = PickerTest<AddLayer>;

// Ids count up from 0, so the tap without a photo uses up 0 and the next tap's layer gets 1.
TEST_F(AddLayerTest, WithoutAPhotoATapDrawsAnIdAndDoesNothingElse) {
  auto s = store(std::nullopt);
  s->send(AddLayer::sharpenTapped{});
  s->finish();
  // The same store sees the photo now, through the shared item.
  item.set(rawPhoto(firstEditId));
  s->send(AddLayer::sharpenTapped{});
  // The second id drawn.
  s->receive(AddLayer::delegate{AddLayer::Delegate::didAddLayer{UUID::fromInteger(1)}});
}

TEST_F(AddLayerTest, TapsAppendNodesAfterTheLookEachAsAStep) {
  ResolvedPhoto photo = rawPhoto(firstEditId);
  // The id 99 keeps clear of the small ids that the taps draw.
  photo.intermediateComponent.postLookGraph = IntermediateGraph({IntermediateNode(UUID::fromInteger(99), Sharpen::defaultValue())});
  // A disabled graph shows that adding a layer does not switch the graph back on.
  photo.intermediateComponent.postLookGraph.isEnabled = false;
  // The row must hold the same graph as the photo: the last check undoes the taps and reads the
  // database again, expecting this one node.
  database.write([&](Connection& c) {
    c.execute("UPDATE projectEdits SET editsGraph2 = ? WHERE id = ?",
              encodeColumnJSON(photo.intermediateComponent.postLookGraph), firstEditId);
  });
  // Set before store() so the feature picks it up. The fixed seed makes the grain seeds below the
  // same on each run, so comparing them cannot fail by chance.
  values.set<RandomNumberGenerator>(RandomNumberGenerator::seeded(7));
  auto s = store(photo);
  for (int tap = 0; tap < 2; ++tap) {
    s->send(AddLayer::grainTapped{});
    s->receive<AddLayer::delegate>();
    // Brings the stored graph back into the item, so the next tap starts from a photo that has the
    // layer just added.
    reread();
  }
  s->send(AddLayer::contrastTapped{});
  s->receive<AddLayer::delegate>();
  reread();
  const IntermediateGraph graph = item.get()->intermediateComponent.postLookGraph;
  // The node that was there, two grains and one grading. The checks by index below also fix the
  // order, with new layers at the end.
  ASSERT_EQ(graph.nodes.size(), 4u);
  EXPECT_FALSE(graph.isEnabled);
  EXPECT_EQ(graph.nodes[0].id, UUID::fromInteger(99));
  EXPECT_EQ(graph.nodes[1].name, "Grain");
  EXPECT_EQ(graph.nodes[2].name, "Grain");
  EXPECT_NE(graph.nodes[1].id, graph.nodes[2].id);
  // std::get throws if the node's tool is not a Grain. Each grain draws its own seed, so two
  // layers differ from each other and from the default.
  const double first = std::get<Grain>(graph.nodes[1].tool).seed;
  const double second = std::get<Grain>(graph.nodes[2].tool).seed;
  EXPECT_NE(first, second);
  EXPECT_NE(first, Grain::defaultValue().seed);
  EXPECT_EQ(graph.nodes[3].name, "Grading");
  // Unlike a grain, this layer takes its default tool unchanged.
  EXPECT_EQ(graph.nodes[3].tool, IntermediateNode::defaultTool(IntermediateNode::Kind::contrast));
  EXPECT_TRUE(graph.nodes[3].isEnabled);
  EXPECT_TRUE(item.get()->intermediateComponent.preLookGraph.nodes.empty());
  // Each tap is its own step, and the row written directly at the start is not among them.
  EXPECT_EQ(undoAll(), (std::vector<std::string>{"Add Layer", "Add Layer", "Add Layer"}));
  reread();
  EXPECT_EQ(item.get()->intermediateComponent.postLookGraph.nodes.size(), 1u);
}

TEST_F(AddLayerTest, ABorderCanBeAddedAndAFailedWriteStillTellsTheParent) {
  auto s = store(rawPhoto(firstEditId));
  failWrites();
  {
    // The block ends the expectation before writes work again, so it does not cover an issue from
    // the second tap.
    ExpectedIssues issue("disk is full");
    s->send(AddLayer::borderTapped{});
    // The parent is told the id of a layer that was never stored.
    s->receive(AddLayer::delegate{AddLayer::Delegate::didAddLayer{UUID::fromInteger(0)}});
    database.write([](Connection&) {});  // behind the queued write
    EXPECT_EQ(issue.matched(), 1);
  }
  healWrites();
  s->send(AddLayer::borderTapped{});
  s->receive<AddLayer::delegate>();
  reread();
  // Just one node: the failed tap left nothing behind to be stored with the second.
  ASSERT_EQ(item.get()->intermediateComponent.postLookGraph.nodes.size(), 1u);
  EXPECT_EQ(item.get()->intermediateComponent.postLookGraph.nodes[0].name, "Border");
}

}  // namespace
}  // namespace pelora
