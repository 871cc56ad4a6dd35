// Shared pieces of the sidebar view tests: an application without a screen,
// a small outline, and a store that records what the views send.
#pragma once

#include <QApplication>
#include <QModelIndex>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FeatureStore/Store.h"
#include "SidebarFeature/SidebarFeature.h"
#include "SidebarFeature/SidebarList.h"
#include "SidebarFeatureViews/SidebarOutlineViewController.h"

namespace pelora::sidebarTesting {

// Returns the running application or makes one on the first call, so tests can call it in any
// order and as often as they like. Call it before creating any widget.
inline QApplication& application() {
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  // QApplication keeps a reference to argc and uses argv for as long as it lives, so these must be
  // static and not locals of the first call.
  static int argc = 1;
  static char name[] = "SidebarFeatureViewsTests";
  static char* argv[] = {name, nullptr};
  // Qt reads the platform name while the application is being constructed, so it has to be set
  // first. A value already in the environment is kept, which lets the tests run on a real screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Nothing deletes the object, so it stays valid for each later test in the process.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

using L = SidebarList;
using I = SidebarItemID;

// Sets the id, title, badge and children. Icon, accepted drops and the flags keep the defaults of
// the row type until the caller changes them.
inline L::Row row(I id, std::string title, std::optional<std::int64_t> badge = std::nullopt,
                  std::vector<L::Row> children = {}) {
  L::Row made;
  made.id = std::move(id);
  made.title = std::move(title);
  made.badge = badge;
  made.children = std::move(children);
  return made;
}

// A group as the outline expects it: it can be renamed and it takes both photos and files, the two
// drop kinds being joined with |.
inline L::Row groupRow(std::int64_t id, std::string title, std::int64_t count) {
  L::Row made = row(I::group(id), std::move(title), count);
  made.isRenamable = true;
  made.accepts = L::DropKinds::photoItems() | L::DropKinds::urls();
  made.icon = L::Icon::group();
  return made;
}

inline const I kStarred{I::Starred{}};
inline const I kRejected{I::Rejected{}};
inline const I kFolders{I::Folders{}};
inline const I kPhotosLibrary{I::PhotosLibrary{}};
inline const I kCameras{I::Cameras{}};

// A library without a header, groups, sources with nested rows, metadata.
inline L sampleList() {
  const auto photos = L::DropKinds::photoItems();
  L::Row all = row(I::allPhotos(), "All", 1200);
  all.icon = L::Icon::system("square.grid.3x3.fill", std::nullopt, 12);
  all.accepts = photos;
  std::vector<L::Row> ratings;
  for (Rating r : {Rating::five, Rating::four, Rating::three, Rating::two, Rating::one}) {
    // The blanks are never shown. They make the string long enough for the stars, at three UTF-8
    // bytes each, before it is cleared and filled with one star per unit of the rating.
    L::Row rating = row(I::rating(r), std::string(std::size_t(r) * 3, ' '), 0);
    rating.title.clear();
    for (int i = 0; i < int(r); ++i) rating.title += "\u2605";
    rating.accepts = photos;
    ratings.push_back(rating);
  }
  L::Row starred = row(kStarred, "Starred", 12345, ratings);
  starred.icon = L::Icon::starred();
  starred.accepts = photos;
  L::Row rejected = row(kRejected, "Rejected", 3);
  rejected.icon = L::Icon::rejected();
  rejected.accepts = photos;

  // Goes under Trip, which is itself under Folders, so the sample has rows three levels deep and
  // one that is dimmed.
  L::Row nested = row(I::lightroomCollection(3), "Nested", 4);
  nested.isDimmed = true;
  // Badges are typed in by hand. Here 9 matches 5 for Trip, 4 for Nested and 0 for Home, but
  // nothing recomputes it when a row changes.
  L::Row folders = row(kFolders, "Folders", 9,
                       {row(I::lightroomCollection(1), "Trip", 5, {nested}), row(I::lightroomCollection(2), "Home", 0)});
  folders.icon = L::Icon::system("folder.fill");
  L::Row library = row(kPhotosLibrary, "Apple Photos", 2, {row(I::lightroomCollection(5), "Album", 2)});
  library.icon = L::Icon::system("photo.on.rectangle.fill");
  L::Row cameras = row(kCameras, "Cameras", 7, {row(I::camera("Leica", "Q2"), "Leica Q2", 7)});
  cameras.icon = L::Icon::facet(kCameras);

  L list;
  list.sections.push_back({L::SectionID::library, std::nullopt, {all, starred, rejected}, false});
  list.sections.push_back({L::SectionID::groups, "Groups", {groupRow(42, "Garden", 8), groupRow(7, "Family", 2)}, true});
  list.sections.push_back({L::SectionID::sources, "Sources", {folders, library}, false});
  list.sections.push_back({L::SectionID::metadata, "Metadata", {cameras}, false});
  return list;
}

// Searches depth first, looking at a row before its children, and returns null if the id is
// nowhere. The pointer leads into the vector, so adding or removing rows can invalidate it.
inline L::Row* findRow(std::vector<L::Row>& rows, const I& id) {
  for (auto& r : rows) {
    if (r.id == id) return &r;
    if (auto* found = findRow(r.children, id)) return found;
  }
  return nullptr;
}
inline L::Row& rowOf(L& list, const I& id) {
  for (auto& section : list.sections)
    if (auto* found = findRow(section.rows, id)) return *found;
  // Throws instead of returning null, so a mistyped id fails the test at once and callers can edit
  // the row without a check.
  throw std::out_of_range("no such row");
}

inline QModelIndex indexOf(const SidebarOutlineViewController& outline, const I& id) {
  return outline.model()->indexOf(outline.findRow(id));
}
inline QModelIndex headerIndex(const SidebarOutlineViewController& outline, L::SectionID id) {
  // The cast is valid only for section nodes, so isSection() has to be tested first.
  for (const auto& node : outline.model()->nodes())
    if (node->isSection() && static_cast<const SidebarSectionNode&>(*node).section.id == id)
      return outline.model()->indexOf(node.get());
  // An invalid index means that the outline has no such section at the moment.
  return {};
}

// Records every action; `delegate` actions (which no view sends) apply the
// test's change of state instead.
struct Recorder {
  using State = SidebarFeature::State;
  using Action = SidebarFeature::Action;
  // Held by shared pointer so that copies of a recorder write to the same list. A test can then
  // read from its own recorder what the store's has received.
  std::shared_ptr<std::vector<Action>> sent = std::make_shared<std::vector<Action>>();
  std::shared_ptr<std::function<void(State&)>> change = std::make_shared<std::function<void(State&)>>();
  Effect<Action> reduce(State& state, const Action& action) const {
    // Leaves before the recording below, so a test's own state change never shows up among the
    // actions it compares.
    if (std::holds_alternative<SidebarFeature::delegate>(action)) {
      if (*change) (*change)(state);
      return {};
    }
    sent->push_back(action);
    return {};
  }
};

// Changes the state from inside the reducer, as a real action would. The recorder must be the one
// the store was made with, or a copy of it, since the change travels through their shared pointer.
inline void apply(Store<Recorder>& store, const Recorder& recorder, std::function<void(SidebarFeature::State&)> change) {
  *recorder.change = std::move(change);
  // Which delegate action is sent does not matter, because reduce() looks only at its kind and
  // then runs the stored change.
  store.send(SidebarFeature::delegate{{SidebarFeature::Delegate::didRequestImport{}}});
}

}  // namespace pelora::sidebarTesting
