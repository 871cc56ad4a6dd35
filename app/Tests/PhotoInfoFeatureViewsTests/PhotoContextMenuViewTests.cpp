// The photo context menu as a QMenu: its entries, submenus, roles and the
// actions its entries send.
#include <gtest/gtest.h>

#include "FeatureStore/Store.h"
#include "PhotoInfoFeatureViews/PhotoInfoViews.h"
#include "ViewTestSupport.h"

namespace pelora {
namespace {

using M = PhotoContextMenuFeature;

struct RecordingMenu {
  using State = M::State;
  using Action = M::Action;
  // Borrowed, not owned: each test declares its vector before the store, so the vector is
  // destroyed after it.
  std::vector<Action>* sent;
  // The state is left as it came and no effect follows, so after a trigger the menu still stands
  // on the state the test built. Whatever changed in it came from the view itself.
  Effect<Action> reduce(State&, const Action& action) const {
    sent->push_back(action);
    return Effect<Action>::none();
  }
};

M::State menuState(WorkingSetIds ids, std::vector<SourceImage> images, std::vector<ProjectGroup> groups = {}) {
  M::State state;
  state.projectItemIds = SharedFetch<WorkingSetIds>(std::move(ids));
  state.sourceImages = SharedFetch<std::vector<SourceImage>>(std::move(images));
  state.groups = SharedFetch<std::vector<ProjectGroup>>(std::move(groups));
  return state;
}

// The position repeats the id, so groups 3 and 5 have the same order by either value.
ProjectGroup group(std::int64_t id, std::string name) {
  ProjectGroup g;
  g.id = id;
  g.projectId = 1;
  g.name = std::move(name);
  g.position = id;
  return g;
}

// Separators become "-", so one list comparison checks the grouping of the entries as well as
// their order.
QStringList titles(const QMenu& menu) {
  QStringList out;
  for (const QAction* action : menu.actions()) out << (action->isSeparator() ? "-" : action->text());
  return out;
}

// Compares the whole title and gives the first match, or null when the menu has no such entry.
// Tests of absence rely on that null.
QAction* entry(const QMenu& menu, const QString& title) {
  for (QAction* action : menu.actions())
    if (action->text() == title) return action;
  return nullptr;
}

// Both files belong to photo 7. The JPEG, image 12, is the current source and the raw file, image
// 11, is not, so the second entry of the submenu is the one expected to carry the mark.
const std::vector<SourceImage> kRawAndJpeg{
    {7, 11, ProjectImageRole::raw, false, "IMG_1.CR3", SourceImage::Location::file},
    {7, 12, ProjectImageRole::sooc, true, "IMG_1.JPG", SourceImage::Location::file}};

TEST(PhotoContextMenuView, OneFilePhotoListsItsEntriesWithRolesAndSubmenus) {
  viewTestApplication();
  std::vector<M::Action> sent;
  Store<RecordingMenu> store(menuState({7}, kRawAndJpeg, {group(3, "Portfolio"), group(5, "Prints")}),
                             RecordingMenu{&sent});
  PhotoContextMenuView menu(store.view());
  const QString star = QString::fromUtf8("\u2605");
  EXPECT_EQ(titles(menu), (QStringList{"Show in File Manager", "Use as Cover Image", "-", star.repeated(5),
                                       star.repeated(4), star.repeated(3), star.repeated(2), star, "No Stars", "-",
                                       "Add to", "-", "Source File", "Update Metadata from Files", "-", "Reject",
                                       "Remove from Project", "-", "Move Files to Trash"}));
  // Separators are included here, since a separator is a QAction too and is enabled unless told
  // otherwise.
  for (QAction* action : menu.actions()) EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
  EXPECT_EQ(entry(menu, "Remove from Project")->property("entryRole").toString(), "destructive");
  EXPECT_EQ(entry(menu, "Move Files to Trash")->property("entryRole").toString(), "destructive");
  // An entry without a role has no such property at all, so the variant is invalid rather than an
  // empty string.
  EXPECT_FALSE(entry(menu, "Reject")->property("entryRole").isValid());

  QMenu* addTo = entry(menu, "Add to")->menu();
  ASSERT_TRUE(addTo);
  // The filter keeps titles that start with something other than "-", so this check covers the
  // groups and the closing entry but does not fix where separators stand.
  EXPECT_EQ(titles(*addTo).filter(QRegularExpression("^[^-]")),
            (QStringList{"Portfolio", "Prints", QString::fromUtf8("New Group\u2026")}));
  QMenu* source = entry(menu, "Source File")->menu();
  ASSERT_TRUE(source);
  ASSERT_EQ(source->actions().size(), 2);
  EXPECT_FALSE(source->actions()[0]->isChecked());
  EXPECT_TRUE(source->actions()[1]->isChecked());

  // The triggers mix the submenus with the menu itself, and the recorded list must hold them in
  // this order. "Prints" was built with id 5, hence the 5 in its action; the first source entry is
  // image 11.
  entry(*addTo, "Prints")->trigger();
  entry(menu, star.repeated(3))->trigger();
  source->actions()[0]->trigger();
  entry(menu, "Move Files to Trash")->trigger();
  EXPECT_EQ(sent, (std::vector<M::Action>{M::groupButtonTapped{5}, M::ratingButtonTapped{Rating::three},
                                          M::setSourceFile{SourceFileSelection{SourceFileSelection::image{11}}},
                                          M::moveFileToTrashButtonTapped{}}));
  saveGrab(menu, "context-menu-one-photo");
}

// Choosing a file the state does not change (the source already, or a write
// that failed) must not leave the menu's marks flipped: the next opening
// would show no source file, or two.
TEST(PhotoContextMenuView, ChoosingASourceFileLeavesItsMarksToTheState) {
  viewTestApplication();
  std::vector<M::Action> sent;
  Store<RecordingMenu> store(menuState({7}, kRawAndJpeg), RecordingMenu{&sent});
  PhotoContextMenuView menu(store.view());
  QMenu* source = entry(menu, "Source File")->menu();
  ASSERT_TRUE(source);
  // Triggering a checkable action lets Qt change its mark before the action is sent. As the
  // reducer changes nothing, the marks checked below are right only if the view sets them back
  // from the state.
  source->actions()[1]->trigger();  // the source already
  source->actions()[0]->trigger();
  EXPECT_EQ(sent, (std::vector<M::Action>{M::setSourceFile{SourceFileSelection{SourceFileSelection::image{12}}},
                                          M::setSourceFile{SourceFileSelection{SourceFileSelection::image{11}}}}));
  EXPECT_FALSE(source->actions()[0]->isChecked());
  EXPECT_TRUE(source->actions()[1]->isChecked());
}

TEST(PhotoContextMenuView, SeveralTargetsGetAHeaderAndNoneDisableEverything) {
  viewTestApplication();
  std::vector<M::Action> sent;
  // Two ids make this a menu for several photos. The header counts the ids, not the two source
  // images, which both belong to photo 7.
  Store<RecordingMenu> two(menuState({7, 8}, kRawAndJpeg), RecordingMenu{&sent});
  PhotoContextMenuView menu(two.view());
  ASSERT_FALSE(menu.actions().isEmpty());
  EXPECT_EQ(menu.actions()[0]->text(), "2 photos");
  EXPECT_FALSE(menu.actions()[0]->isEnabled());
  EXPECT_FALSE(entry(menu, "Show in File Manager"));
  EXPECT_FALSE(entry(menu, "Use as Cover Image"));
  ASSERT_TRUE(entry(menu, "Add to"));
  // Unfiltered this time: without groups the submenu is the one entry, with no separator left over
  // before it.
  EXPECT_EQ(titles(*entry(menu, "Add to")->menu()), (QStringList{QString::fromUtf8("New Group\u2026")}));

  Store<RecordingMenu> none(menuState({}, {}), RecordingMenu{&sent});
  PhotoContextMenuView empty(none.view());
  // With no target the menu must not open with a count of zero; it keeps its entries and disables
  // them.
  EXPECT_NE(empty.actions()[0]->text(), "0 photos");
  for (QAction* action : empty.actions())
    if (!action->isSeparator()) EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
}

}  // namespace
}  // namespace pelora
