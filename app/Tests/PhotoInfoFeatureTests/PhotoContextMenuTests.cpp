// The photo context menu: its entries for the targeted photos, and what each
// choice writes, reveals or asks of the parent.
#include <gtest/gtest.h>

#include <mutex>

#include "IssueReporting/IssueReporting.h"
#include "PhotoInfoFeature/PhotoContextMenuFeature.h"
#include "PhotoInfoFixture.h"
#include "PhotosLibraryClient/PhotosLibraryClient.h"
#include "RevealInFileManager/RevealInFileManager.h"

namespace pelora {
namespace {

using F = PhotoContextMenuFeature;
using Entry = PhotoContextMenuEntry;
using Event = ToastEvent::ProjectItemEvent;

// --- Entries

// One line per entry: "-" for a divider; otherwise the title, then " [off]"
// when disabled, " [!]" when destructive, " [on]"/" [ ]" for a toggle and
// the submenu's lines in braces.
std::string line(const Entry& entry) {
  // A divider returns before its title is looked at, so nothing else a separator entry carries can
  // show up in a comparison.
  if (entry.isSeparator) return "-";
  std::string text = entry.title;
  if (!entry.enabled) text += " [off]";
  if (entry.role == Entry::Role::destructive) text += " [!]";
  // `checked` has three states: unset means the entry is no toggle and adds nothing, while a set
  // false still prints " [ ]". A plain entry and a toggle that is off therefore never read the
  // same.
  if (entry.checked) text += *entry.checked ? " [on]" : " [ ]";
  // The flags are written before the braces, so a disabled submenu reads "Add to [off] {...}". The
  // children go through this same function and show their own flags; the comma is left out before
  // the first one.
  if (entry.isSubmenu()) {
    text += " {";
    for (std::size_t i = 0; i < entry.submenu.size(); ++i) text += (i ? ", " : "") + line(entry.submenu[i]);
    text += "}";
  }
  return text;
}

// The first number is the photo, the second the image, so two calls with the same `item` describe
// two files of one photo. Leaving out `location` means an ordinary file; a file without any
// location needs an explicit nullopt.
SourceImage file(std::int64_t item, std::int64_t id, std::optional<ProjectImageRole> role, bool primary,
                 std::string name, std::optional<SourceImage::Location> location = SourceImage::Location::file) {
  return SourceImage{item, id, role, primary, std::move(name), location};
}

// Fills the fetched values directly, with no database or store behind them, so the entry tests
// depend on nothing but the values passed here. The ids and the images are given separately and
// have to agree: an image's `item` should be one of `ids`.
F::State state(WorkingSetIds ids, std::vector<SourceImage> images, std::vector<ProjectGroup> groups = {}) {
  F::State s;
  s.projectItemIds = SharedFetch<WorkingSetIds>(std::move(ids));
  s.sourceImages = SharedFetch<std::vector<SourceImage>>(std::move(images));
  s.groups = SharedFetch<std::vector<ProjectGroup>>(std::move(groups));
  return s;
}

// Only top-level entries get an element of their own; a submenu is folded into its parent's
// string. Comparing the whole vector therefore checks the order and the dividers as well as the
// texts.
std::vector<std::string> lines(const F::State& s) {
  std::vector<std::string> out;
  for (const auto& entry : photoContextMenuEntries(s)) out.push_back(line(entry));
  return out;
}

// The rating block as it reads with at least one target, including the divider that closes it. The
// case without targets can't use it, because there each rating line carries " [off]".
const std::vector<std::string> kRatings = {"\u2605\u2605\u2605\u2605\u2605", "\u2605\u2605\u2605\u2605",
                                           "\u2605\u2605\u2605", "\u2605\u2605", "\u2605", "No Stars", "-"};

// Flattens the parts in order, which lets a case put kRatings between its own first and last
// lines.
std::vector<std::string> concat(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Photo 1 has two files and photo 2 a single library asset; the cases combine them to show what
// depends on the number of photos, the number of files and where the files are.
TEST(PhotoContextMenuEntries, FollowTheTargetsAndTheirFiles) {
  const auto raw = file(1, 10, ProjectImageRole::raw, false, "A.CR3");
  const auto jpeg = file(1, 11, ProjectImageRole::sooc, true, "A.JPG");
  const auto asset = file(2, 20, std::nullopt, true, "B.HEIC", SourceImage::Location::photosAsset);
  ProjectGroup trip;
  trip.id = 7;
  trip.name = "Trip";

  struct Case {
    const char* name;
    F::State state;
    std::vector<std::string> expected;
  };
  // With two photos a disabled count line replaces the reveal and cover entries, and one asset
  // among them is enough to disable the trash for both. RAW and SOOC each occur in just one file
  // there, so their titles still name that file. "File" is singular only in the case with exactly
  // one image.
  const Case cases[] = {
      {"one file photo with RAW and JPEG",
       state({1}, {raw, jpeg}, {trip}),
       concat({{"Show in File Manager", "Use as Cover Image", "-"},
               kRatings,
               {"Add to {Trip, -, New Group\u2026}", "-",
                "Source File {A.CR3 \u2022 RAW [ ], A.JPG \u2022 SOOC [on]}", "Update Metadata from Files", "-",
                "Reject", "Remove from Project [!]", "-", "Move Files to Trash [!]"}})},
      {"one library asset",
       state({2}, {asset}),
       concat({{"Show in Photos", "Use as Cover Image", "-"},
               kRatings,
               {"Add to {New Group\u2026}", "-", "Source File {No Alternate File [off]}", "Update Metadata from File",
                "-", "Reject", "Remove from Project [!]", "-", "Move File to Trash [off] [!]"}})},
      {"two photos, one an asset",
       state({1, 2}, {raw, jpeg, asset}),
       concat({{"2 photos [off]"},
               kRatings,
               {"Add to {New Group\u2026}", "-",
                "Source File {A.CR3 \u2022 RAW [ ], A.JPG \u2022 SOOC [on]}", "Update Metadata from Files", "-",
                "Reject", "Remove from Project [!]", "-", "Move Files to Trash [off] [!]"}})},
      {"nothing targeted",
       state({}, {}),
       concat({{"\u2605\u2605\u2605\u2605\u2605 [off]", "\u2605\u2605\u2605\u2605 [off]", "\u2605\u2605\u2605 [off]",
                "\u2605\u2605 [off]", "\u2605 [off]", "No Stars [off]", "-", "Add to [off] {New Group\u2026}", "-",
                "Source File [off] {No Files [off]}", "Update Metadata from Files [off]", "-", "Reject [off]",
                "Remove from Project [off] [!]", "-", "Move Files to Trash [off] [!]"}})},
  };
  // EXPECT rather than ASSERT, so a failing case doesn't hide the ones after it; the name tells
  // which one failed.
  for (const auto& c : cases) EXPECT_EQ(lines(c.state), c.expected) << c.name;
}

// The location is passed as nullopt on purpose, as the helper's default would make this an
// ordinary file. The entry is still worded for the file manager, not for Photos, and is disabled
// instead of left out.
TEST(PhotoContextMenuEntries, AFileWithoutLocationDisablesTheFileManagerAndTheTrash) {
  const auto entries = lines(state({3}, {file(3, 30, std::nullopt, true, "C.JPG", std::nullopt)}));
  EXPECT_EQ(entries.front(), "Show in File Manager [off]");
  EXPECT_EQ(entries.back(), "Move File to Trash [off] [!]");
}

TEST(PhotoContextMenuEntries, EntriesSendTheirActions) {
  ProjectGroup trip;
  trip.id = 7;
  trip.name = "Trip";
  // Each photo has one RAW, but only the second uses it as its source. That makes the source
  // submenu choose by role and gives the role a mixed state.
  const auto entries = photoContextMenuEntries(state({1, 2}, {file(1, 10, ProjectImageRole::raw, false, "A.CR3"),
                                                                file(2, 20, ProjectImageRole::raw, true, "B.CR3")},
                                                     {trip}));
  // Searches the top level only and returns a reference into `entries`, which has to outlive each
  // use of the result.
  auto find = [&](const std::string& title) -> const Entry& {
    for (const auto& entry : entries)
      if (entry.title == title) return entry;
    // The lambda returns a reference and so has no value for "not found". The exception ends the
    // test with the missing title in its message.
    throw std::runtime_error("no entry " + title);
  };
  EXPECT_EQ(find("\u2605\u2605").action, F::Action(F::ratingButtonTapped{Rating::two}));
  // No Stars sends an empty rating, not a rating of zero.
  EXPECT_EQ(find("No Stars").action, F::Action(F::ratingButtonTapped{std::nullopt}));
  // The submenu reads Trip, divider, New Group, so front() is the group with id 7 and back() the
  // entry for a new one.
  EXPECT_EQ(find("Add to").submenu.front().action, F::Action(F::groupButtonTapped{7}));
  EXPECT_EQ(find("Add to").submenu.back().action, F::Action(F::newGroupButtonTapped{}));
  // Several photos choose by role; one RAW each makes the title the role's.
  const auto& role = find("Source File").submenu.at(0);
  EXPECT_EQ(role.title, "RAW");
  // This also fails when `checked` is unset: the entry has to be a toggle that is off. RAW is the
  // source of photo 2 but not of photo 1, and a role used by only some of the targets isn't
  // ticked.
  EXPECT_EQ(role.checked, false);
  EXPECT_EQ(role.action, F::Action(F::setSourceFile{{SourceFileSelection::role{ProjectImageRole::raw}}}));
  EXPECT_EQ(find("Reject").action, F::Action(F::rejectButtonTapped{}));
  EXPECT_EQ(find("Remove from Project").action, F::Action(F::removeFromProjectButtonTapped{}));
  EXPECT_EQ(find("Move Files to Trash").action, F::Action(F::moveFileToTrashButtonTapped{}));
  EXPECT_EQ(find("Update Metadata from Files").action, F::Action(F::reImportButtonTapped{}));
}

TEST(PhotoContextMenuEntries, OnePhotosFilesChooseByImage) {
  // The TIFF has no role, yet it can be chosen because both files belong to photo 1 and are told
  // apart by image.
  const auto picker = sourceFilePickerEntry(
      {file(1, 10, ProjectImageRole::raw, true, "A.CR3"), file(1, 12, std::nullopt, false, "A.TIF")});
  ASSERT_EQ(picker.submenu.size(), 2u);
  EXPECT_EQ(picker.submenu[1].title, "A.TIF");
  // 12 is the image id, the second number given to `file`, not the photo's id 1.
  EXPECT_EQ(picker.submenu[1].action, F::Action(F::setSourceFile{{SourceFileSelection::image{12}}}));
  // Several photos without roles have nothing to choose.
  EXPECT_EQ(line(sourceFilePickerEntry({file(1, 10, std::nullopt, true, "A"), file(2, 20, std::nullopt, true, "B")})),
            "Source File {No Alternate File [off]}");
}

// --- Reducer

class PhotoContextMenu : public testing::PhotoInfoFixture {
 protected:
  // Puts recorders in place of the two effects that would leave the app, before a test can make a
  // store. The recorders are declared further down but exist by now, since member initializers run
  // before this body. Each lambda holds its own shared_ptr, so a recorder lives as long as the
  // effect that writes to it.
  PhotoContextMenu() {
    project.values.set<RevealInFileManagerKey>(RevealInFileManagerEffect{[revealed = revealed](std::vector<URL> urls) {
      std::lock_guard lock(revealed->mutex);
      revealed->urls.push_back(std::move(urls));
    }});
    // Starts from the client's test value and replaces just the one call the menu tests record.
    auto photos = PhotosLibraryClient::testValue();
    photos.showAssetInPhotosApp = [shown = shown](const PhotosAssetLocalIdentifier& identifier) {
      std::lock_guard lock(shown->mutex);
      shown->identifiers.push_back(identifier);
    };
    project.values.set<PhotosLibraryClient>(photos);
  }
  // The pending fetches are delivered before the state moves into the store, so the first action
  // already finds its targets. A test has to call project.show() before this, or deliver again
  // afterwards.
  std::unique_ptr<TestStore<F>> store(WorkingSetScope scope = WorkingSetScope::selected) {
    F::State s = project.run([&] { return F::State(1, scope); });
    deliver();
    return makeStore<F>(std::move(s));
  }
  // Ordered by id, so the result doesn't depend on the order in which the photos were selected or
  // written.
  std::vector<std::int64_t> ratings() { return project.ids("SELECT rating FROM projectItems ORDER BY id"); }

  // Keeps one inner list per call, so a single call with two URLs can be told from two calls with
  // one each.
  struct Revealed {
    std::mutex mutex;
    std::vector<std::vector<URL>> urls;
  };
  struct Shown {
    std::mutex mutex;
    std::vector<PhotosAssetLocalIdentifier> identifiers;
  };
  std::shared_ptr<Revealed> revealed = std::make_shared<Revealed>();
  std::shared_ptr<Shown> shown = std::make_shared<Shown>();
};

// Three selected file photos rated 0, 2 and rejected.
class Rating3 : public PhotoContextMenu {
 protected:
  // The three ratings differ so that a write over all of them, and its undo, can be seen in each
  // photo. The last line shows all three, selects all three and makes the first the primary one,
  // which is the single target in the primary scope.
  void SetUp() override {
    const auto root = project.folder("file:///media/Card/");
    for (const auto rating : {0, 2, -1}) ids.push_back(project.photo({project.file(root, "p.jpg")}, rating));
    project.show(ids, ids, ids[0]);
  }
  WorkingSetIds ids;
};

TEST_F(Rating3, ARatingIsOneStepOverAllTargetsWithOneToast) {
  auto s = store();
  s->send(F::ratingButtonTapped{Rating::three});
  EXPECT_EQ(ratings(), (std::vector<std::int64_t>{3, 3, 3}));
  EXPECT_EQ(project.manager->undoActionName(), "\u2605\u2605\u2605");
  // One toast names all three photos; a toast per photo would make this list longer and fail.
  EXPECT_EQ(project.takeToasts(), (std::vector{ToastEvent::projectItem({ids.begin(), ids.end()},
                                                                       Event{Event::SetRating{Rating::three}})}));
  // A single undo has to bring back 0, 2 and -1, each photo's own earlier rating, which shows that
  // the three updates form one step.
  project.run([&] { project.manager->undo(); });
  EXPECT_EQ(ratings(), (std::vector<std::int64_t>{0, 2, -1}));
}

TEST_F(Rating3, NoStarsEndsARejectionAndRejectIsNoToggle) {
  auto s = store();
  s->send(F::ratingButtonTapped{std::nullopt});
  EXPECT_EQ(ratings(), (std::vector<std::int64_t>{0, 0, 0}));
  EXPECT_EQ(project.manager->undoActionName(), "No Stars");
  // Sent twice because a toggle would lift the rejection again and leave 0 where -1 is expected.
  s->send(F::rejectButtonTapped{});
  s->send(F::rejectButtonTapped{});
  EXPECT_EQ(ratings(), (std::vector<std::int64_t>{-1, -1, -1}));
  EXPECT_EQ(project.manager->undoActionName(), "Reject");
  const auto toasts = project.takeToasts();
  // One toast for No Stars and one for each Reject, including the second, which leaves the ratings
  // as they were. The size is asserted first because the next line reads index 2.
  ASSERT_EQ(toasts.size(), 3u);
  EXPECT_EQ(toasts[2], ToastEvent::projectItem({ids.begin(), ids.end()}, Event{Event::SetRejected{}}));
}

TEST_F(Rating3, AFailingWriteReportsOnceAndAnnouncesNothing) {
  auto s = store();
  // SQLite aborts each update of projectItems from here on, with the text that ExpectedIssues
  // matches below.
  project.sql("CREATE TRIGGER refuse BEFORE UPDATE ON projectItems BEGIN SELECT RAISE(ABORT, 'refused'); END");
  {
    ExpectedIssues issues("refused");
    s->send(F::ratingButtonTapped{Rating::five});
    s->send(F::rejectButtonTapped{});
    project.waitForWrites();  // behind the queued writes
    // Two taps give two reports although each covers three photos: a failure is reported per
    // action, not per photo.
    EXPECT_EQ(issues.matched(), 2);
  }
  EXPECT_EQ(ratings(), (std::vector<std::int64_t>{0, 2, -1}));
  EXPECT_TRUE(project.takeToasts().empty());
  EXPECT_FALSE(project.manager->canUndo());
}

TEST_F(Rating3, TheCoverNeedsExactlyOneTargetAndIsNoUndoStep) {
  auto several = store();
  several->send(F::setCoverImageButtonTapped{});
  // An unset cover is NULL, which coalesce turns into 0 so that it can be compared as a number.
  EXPECT_EQ(project.count("SELECT coalesce(coverItemId, 0) FROM projects"), 0);
  several->send(F::revealInFileManagerButtonTapped{});
  several->send(F::showInPhotosButtonTapped{});

  // All three photos are still selected; the primary scope alone narrows the targets to ids[0].
  auto one = store(WorkingSetScope::primary);
  one->send(F::setCoverImageButtonTapped{});
  EXPECT_EQ(project.count("SELECT coverItemId FROM projects"), ids[0]);
  EXPECT_FALSE(project.manager->canUndo());
  // Covers the reveal sent through `several` above, which must do nothing for more than one
  // target.
  EXPECT_TRUE(revealed->urls.empty());
}

TEST_F(PhotoContextMenu, RequestsCarryTheTargetsInWorkingSetOrder) {
  // The ids are set by hand so that the working set order 12, 5, 9 differs from the id order 5, 9,
  // 12. The two group requests are expected in the former, while the trash, metadata and removal
  // requests are compared with the latter.
  project.sql("INSERT INTO projectItems (id, projectId) VALUES (12, 1), (5, 1), (9, 1)");
  project.show({12, 5, 9}, {12, 5, 9}, 12);
  auto s = store();
  using D = F::Delegate;
  s->send(F::groupButtonTapped{7});
  s->receive(F::delegate{{D::didRequestAddToGroup{7, {12, 5, 9}}}});
  s->send(F::newGroupButtonTapped{});
  s->receive(F::delegate{{D::didRequestAddToNewGroup{{12, 5, 9}}}});
  s->send(F::moveFileToTrashButtonTapped{});
  s->receive(F::delegate{{D::didRequestMoveFileToTrash{{5, 9, 12}}}});
  s->send(F::reImportButtonTapped{});
  s->receive(F::delegate{{D::didRequestReImport{{5, 9, 12}}}});
  s->send(F::removeFromProjectButtonTapped{});
  s->receive(F::delegate{{D::didRequestRemoveFromProject{{5, 9, 12}}}});
  // The menu passes these choices to its parent; none of them may touch a rating on the way.
  EXPECT_EQ(project.count("SELECT count(*) FROM projectItems WHERE rating != 0"), 0);
}

TEST_F(PhotoContextMenu, RevealsShowTheFileOrTheAsset) {
  const auto root = project.folder("file:///media/Card/");
  const auto filePhoto = project.photo({project.file(root, "2024/IMG%201.JPG")});
  const auto assetPhoto = project.photo({project.asset("ASSET-1")});
  // A file whose import folder is not known: no root to find it under.
  project.sql("INSERT INTO importItems (importBatchId, relativeUrl, contentType) VALUES (1, 'x.jpg', 'public.jpeg')");
  // max(id) picks up the import row inserted just above, as the newest row has the highest id.
  const auto rootless = project.photo({project.ids("SELECT max(id) FROM importItems")[0]});

  // Makes a new store for each photo, with that photo as the only target, and finishes its effects
  // before the recorders are read.
  auto reveal = [&](std::int64_t photo, F::Action action) {
    project.show({photo}, {photo}, photo);
    auto s = store(WorkingSetScope::primary);
    s->send(action);
    s->finish();
  };
  reveal(filePhoto, F::revealInFileManagerButtonTapped{});
  reveal(filePhoto, F::showInPhotosButtonTapped{});
  reveal(assetPhoto, F::showInPhotosButtonTapped{});
  reveal(assetPhoto, F::revealInFileManagerButtonTapped{});
  reveal(rootless, F::revealInFileManagerButtonTapped{});

  // Five reveals were sent, but only two fit their photo: the file in the file manager and the
  // asset in Photos. The mismatched pairs and the file without a root must leave no trace, hence
  // one call here and one identifier below.
  ASSERT_EQ(revealed->urls.size(), 1u);
  ASSERT_EQ(revealed->urls[0].size(), 1u);
  // The space stays encoded as %20, neither decoded nor encoded a second time to %2520.
  EXPECT_EQ(revealed->urls[0][0].absoluteString(), "file:///media/Card/2024/IMG%201.JPG");
  EXPECT_EQ(shown->identifiers, (std::vector<PhotosAssetLocalIdentifier>{PhotosAssetLocalIdentifier{"ASSET-1"}}));
}

TEST_F(PhotoContextMenu, TheStateFollowsGroupsTargetsAndFiles) {
  const auto root = project.folder("file:///media/Card/");
  const auto a = project.photo({project.file(root, "a.jpg")});
  const auto b = project.photo({project.file(root, "b.jpg")});
  // New groups go last; the order is the stored position's.
  project.sql("INSERT INTO projectGroups (projectId, name) VALUES (1, 'Later'), (1, 'First');"
              "UPDATE projectGroups SET position = 1 - position");
  project.show({a, b}, {b}, b);
  auto s = store();
  EXPECT_EQ(s->state().projectItemIds.get(), (WorkingSetIds{b}));
  EXPECT_EQ(s->state().singleProjectItemId(), b);
  ASSERT_EQ(s->state().groups.get().size(), 2u);
  // "Later" was inserted first at position 0 and "First" second at 1; 1 - position swaps the two,
  // so sorting by id or by insertion would give the wrong name here.
  EXPECT_EQ(s->state().groups.get()[0].name, "First");
  EXPECT_EQ(s->state().sourceImages.get().size(), 1u);

  // The store made above is kept. Its state has to pick up the new selection once the fetches are
  // delivered, and with two targets there is no single photo any more.
  project.show({a, b}, {a, b}, a);
  deliver();
  EXPECT_EQ(s->state().projectItemIds.get(), (WorkingSetIds{a, b}));
  EXPECT_EQ(s->state().singleProjectItemId(), std::nullopt);
  EXPECT_EQ(s->state().sourceImages.get().size(), 2u);
}

}  // namespace
}  // namespace pelora
