/*
 * Turns a menu state into plain entries that can be shown without a UI toolkit. The small helpers
 * each fill in one entry, and photoContextMenuEntries copies the observed lists once, then appends
 * entries in display order, with sourceFilePickerEntry supplying one of the submenus. Nothing is
 * written or sent here: an entry only carries the action that the feature's reducer handles once
 * it is chosen. The number of targets and the kind of their files decide which entries appear, how
 * they are worded and whether they are enabled.
 */
#include <algorithm>
#include <string>

#include "PhotoInfoFeature/PhotoContextMenuFeature.h"

namespace pelora {

using Entry = PhotoContextMenuEntry;

namespace {

Entry item(std::string title, PhotoContextMenuFeature::Action action, bool enabled = true, Entry::Role role = Entry::Role::normal) {
  Entry entry;
  entry.title = std::move(title);
  entry.action = std::move(action);
  entry.enabled = enabled;
  entry.role = role;
  return entry;
}

// Text that cannot be chosen: it carries no action and is disabled from the start.
Entry label(std::string title) {
  Entry entry;
  entry.title = std::move(title);
  entry.enabled = false;
  return entry;
}

// Sets checked for off as well as on, so an unchosen toggle holds false, while a plain item leaves
// it unset.
Entry toggle(std::string title, bool on, SourceFileSelection selection) {
  Entry entry = item(std::move(title), PhotoContextMenuFeature::setSourceFile{std::move(selection)});
  entry.checked = on;
  return entry;
}

// An entry counts as a submenu only while its list is non-empty, so callers must pass at least one
// entry.
Entry submenu(std::string title, std::vector<Entry> entries) {
  Entry entry;
  entry.title = std::move(title);
  entry.submenu = std::move(entries);
  return entry;
}

}  // namespace

Entry sourceFilePickerEntry(const std::vector<SourceImage>& images) {
  std::vector<Entry> entries;
  if (images.empty()) {
    // Counts the photos behind the images, not the images: three files of one photo are offered
    // file by file, while two photos with two files each are offered by role.
    entries.push_back(label("No Files"));
  } else if (distinctProjectItemIds(images).size() == 1) {
    if (images.size() == 1) {
      entries.push_back(label("No Alternate File"));
    } else {
      for (const auto& image : images)
        entries.push_back(
            toggle(image.menuTitle(), image.isPrimary, SourceFileSelection{SourceFileSelection::image{image.id()}}));
    }
  } else {
    for (const auto& role : sourceRoles(images))
      entries.push_back(toggle(role.title(), role.isCurrent, SourceFileSelection{SourceFileSelection::role{role.role}}));
    // Keeps the submenu non-empty when the photos yield no role to choose.
    if (entries.empty()) entries.push_back(label("No Alternate File"));
  }
  return submenu("Source File", std::move(entries));
}

std::vector<Entry> photoContextMenuEntries(const PhotoContextMenuFeature::State& state) {
  const WorkingSetIds ids = state.projectItemIds.get();
  const std::vector<SourceImage> images = state.sourceImages.get();
  const std::vector<ProjectGroup> groups = state.groups.get();

  const bool single = ids.size() == 1;
  // A reveal or the Trash needs every image to be a file on disk.
  const bool anyNotFile = !allFiles(images);
  // Counts files, not photos: one photo with two files reads "Move Files to Trash".
  const bool oneFile = images.size() == 1;

  std::vector<Entry> entries;
  if (ids.size() >= 2) entries.push_back(label(std::to_string(ids.size()) + " photos"));
  if (single) {
    if (allPhotosAssets(images))
      entries.push_back(item("Show in Photos", PhotoContextMenuFeature::showInPhotosButtonTapped{}));
    else
      entries.push_back(item("Show in File Manager", PhotoContextMenuFeature::revealInFileManagerButtonTapped{}, !anyNotFile));
    entries.push_back(item("Use as Cover Image", PhotoContextMenuFeature::setCoverImageButtonTapped{}));
    entries.push_back(Entry::separator());
  }
  // Walks the ratings backwards, so the last of kAllRatings comes first in the menu.
  for (auto rating = kAllRatings.rbegin(); rating != kAllRatings.rend(); ++rating)
    entries.push_back(item(ratingStars(*rating), PhotoContextMenuFeature::ratingButtonTapped{*rating}));
  entries.push_back(item("No Stars", PhotoContextMenuFeature::ratingButtonTapped{std::nullopt}));
  entries.push_back(Entry::separator());

  std::vector<Entry> addTo;
  for (const auto& group : groups) addTo.push_back(item(group.name, PhotoContextMenuFeature::groupButtonTapped{group.id}));
  // Divides the groups from "New Group…"; without groups there is nothing to divide.
  if (!addTo.empty()) addTo.push_back(Entry::separator());
  addTo.push_back(item("New Group\u2026", PhotoContextMenuFeature::newGroupButtonTapped{}));
  entries.push_back(submenu("Add to", std::move(addTo)));
  entries.push_back(Entry::separator());

  entries.push_back(sourceFilePickerEntry(images));
  entries.push_back(item(oneFile ? "Update Metadata from File" : "Update Metadata from Files", PhotoContextMenuFeature::reImportButtonTapped{}));
  entries.push_back(Entry::separator());
  entries.push_back(item("Reject", PhotoContextMenuFeature::rejectButtonTapped{}));
  entries.push_back(
      item("Remove from Project", PhotoContextMenuFeature::removeFromProjectButtonTapped{}, true, Entry::Role::destructive));
  entries.push_back(Entry::separator());
  entries.push_back(item(oneFile ? "Move File to Trash" : "Move Files to Trash", PhotoContextMenuFeature::moveFileToTrashButtonTapped{},
                         !anyNotFile, Entry::Role::destructive));

  // Nothing to act on: the menu is there, but nothing in it can be chosen.
  if (ids.empty())
    for (auto& entry : entries) entry.enabled = false;
  return entries;
}

}  // namespace pelora
