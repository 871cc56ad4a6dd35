// The pickers' menu sections and the add-layer menu, offscreen: what they
// offer, what is checked, and what a chosen entry sends.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "DetailEditorFeature/Pickers/PickerViews.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"
#include "ViewTesting.h"

namespace pelora {
namespace {

// Runs F and keeps what it was sent.
template <class F>
struct Recording {
  using State = typename F::State;
  using Action = typename F::Action;
  // Held by shared pointer so that the const reduce can append, and so that a copy of the
  // recording still writes to the list the test reads.
  std::shared_ptr<std::vector<Action>> sent = std::make_shared<std::vector<Action>>();
  Effect<Action> reduce(State&, const Action& action) const {
    sent->push_back(action);
    return Effect<Action>::none();
  }
};

// The menu as text, in order: hidden actions are skipped, a separator becomes its title in
// brackets, and a checked action gains " *". A checked "Apple RAW" reads "Apple RAW *".
std::vector<std::string> entries(const QMenu& menu) {
  std::vector<std::string> out;
  for (QAction* action : menu.actions()) {
    if (!action->isVisible()) continue;
    std::string text = action->isSeparator() ? "[" + action->text().toStdString() + "]" : action->text().toStdString();
    if (action->isChecked()) text += " *";
    out.push_back(text);
  }
  return out;
}

// The input and formation set here decide which entries are checked. The decoders are listed with
// LibRAW first, while the menu is expected to show Apple RAW before Pelora RAW.
ResolvedPhoto rawPhoto() {
  ResolvedPhoto photo;
  photo.pipelineDocument = PipelineDocument(PipelineDescriptor::ciRAW2499(),
                                            {PipelineOption{{10, 10}, PipelineInputType::usingLibRAW()},
                                             PipelineOption{{10, 10}, PipelineInputType::usingCIRAW()}});
  photo.inputComponent = InputComponent{PipelineInputType::usingCIRAW()};
  photo.formationComponent = FormationComponent{std::nullopt, PipelineFormationType::using2499(), {}};
  return photo;
}

TEST(PickerViews, ThePickersAreCheckableSectionsOfTheRowsMenu) {
  // Qt needs an application object before the first widget, so this precedes the menu.
  testing::application();
  const auto item = SharedReader<std::optional<ResolvedPhoto>>::constant(rawPhoto());
  QMenu menu;
  // Stands for the row's own entries, which must stay ahead of the sections the pickers append.
  menu.addAction("Reset");
  Recording<FormationPickerFeature> formations;
  Store<Recording<FormationPickerFeature>> formationStore(FormationPickerFeature::State{item}, formations);
  auto* formationView = new FormationPickerView(formationStore.view(), &menu);
  Recording<InputPickerFeature> inputs;
  Store<Recording<InputPickerFeature>> inputStore(InputPickerFeature::State{item}, inputs);
  // Built second, so its section comes second.
  new InputPickerView(inputStore.view(), &menu);
  EXPECT_EQ(entries(menu), (std::vector<std::string>{"Reset", "[Image Formation]", "Custom LUT", "Pelora 2499 *",
                                                     "[RAW Processor]", "Apple RAW *", "Pelora RAW"}));
  // The first entry is Custom LUT, which is not the checked one. A trigger runs its handlers
  // before it returns, so the list can be read at once, and a size of one also shows that building
  // the views sent nothing.
  formationView->entries().front()->trigger();
  ASSERT_EQ(formations.sent->size(), 1u);
  EXPECT_EQ(formations.sent->front(),
            FormationPickerFeature::Action(FormationPickerFeature::selectionChanged{PipelineFormationType::usingLUT()}));
}

TEST(PickerViews, TheAddLayerMenuOffersNineToolsInTwoSections) {
  testing::application();
  QMenu menu;
  Recording<AddLayerFeature> recording;
  Store<Recording<AddLayerFeature>> store(
      AddLayerFeature::State{SharedReader<std::optional<ResolvedPhoto>>::constant(std::nullopt)}, recording);
  // The state has no photo, and the tools are offered all the same.
  new AddLayerView(store.view(), &menu);
  EXPECT_EQ(entries(menu), (std::vector<std::string>{"[Color]", "Grading", "Color Controls", "Film Response",
                                                     "White Balance", "[Texture]", "Diffusion", "Grain", "Halation",
                                                     "Sharpen", "Vignette"}));
  // Index 0 is the Color heading, so index 1 is Grading, whose action is contrastTapped.
  menu.actions()[1]->trigger();
  ASSERT_EQ(recording.sent->size(), 1u);
  EXPECT_EQ(recording.sent->front(), AddLayerFeature::Action(AddLayerFeature::contrastTapped{}));
}

}  // namespace
}  // namespace pelora
