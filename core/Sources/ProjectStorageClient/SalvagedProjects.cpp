#include "ProjectStorageClient/SalvagedProjects.h"

#include <algorithm>
#include <cstdint>

#include "DamagedDatabaseFiles/SetAsideDatabases.h"
#include "Database/Connection.h"

namespace pelora {

namespace {

std::string photos(std::int64_t count) { return std::to_string(count) + (count == 1 ? " photo" : " photos"); }

bool hasTable(Connection& c, const char* table) {
  return c.fetchOne<std::int64_t>("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", std::string(table))
      .has_value();
}

std::int64_t count(Connection& c, const std::string& sql) { return c.fetchOne<std::int64_t>(sql).value_or(0); }

}  // namespace

std::string describeSalvagedProject(Connection& fresh, const std::vector<CarriedTable>& tables,
                                    const ProjectStandIns& standIns) {
  const auto whole = [&](const char* table) {
    auto found = std::find_if(tables.begin(), tables.end(), [&](const CarriedTable& t) { return t.table == table; });
    return found == tables.end() || found->whole;
  };
  const bool withImages = hasTable(fresh, "projectImages") && hasTable(fresh, "projectItems");
  const std::int64_t photoCount = hasTable(fresh, "projectItems") ? count(fresh, "SELECT count(*) FROM projectItems") : 0;
  std::vector<std::string> kept, lost;
  const bool one = photoCount == 1;
  // What a count of one lost takes: "the rating of 1 photo is lost".
  bool lostOne = true;
  const auto ofPhotos = [&](const char* what, const char* whatOfOne, std::int64_t n) {
    lostOne = lostOne && n == 1;
    return std::string(n == 1 ? whatOfOne : what) + " of " + photos(n);
  };

  if (standIns.photos > 0)
    lost.push_back(ofPhotos("the ratings", "the rating", standIns.photos));
  else
    kept.push_back(one ? "rating" : "ratings");

  std::int64_t withoutEdit = 0;
  if (!whole("projectEdits") && withImages && hasTable(fresh, "projectEdits"))
    withoutEdit = count(fresh,
                        "SELECT count(*) FROM projectItems p WHERE NOT EXISTS (SELECT 1 FROM projectImages i JOIN "
                        "projectEdits e ON e.projectImageId = i.id WHERE i.projectItemId = p.id)");
  if (withoutEdit > 0)
    lost.push_back(ofPhotos("the edits", "the edit", withoutEdit));
  else
    kept.push_back(one ? "edit" : "edits");

  std::int64_t withoutFile = 0;
  if ((!whole("importItems") || !whole("projectImages")) && withImages && hasTable(fresh, "importItems"))
    withoutFile = count(fresh,
                        "SELECT count(*) FROM projectItems p WHERE NOT EXISTS (SELECT 1 FROM projectImages i JOIN "
                        "importItems f ON f.id = i.importItemId WHERE i.projectItemId = p.id)");
  // A file put back as a stand-in lost where it lies and what was read of
  // it; one put back at its place is read again from its file.
  withoutFile += standIns.files - standIns.filesAtTheirPlace;
  if (withoutFile > 0) lost.push_back(ofPhotos("the file records", "the file record", withoutFile));

  // What cannot be counted: a table some of whose pages were lost, of
  // which nothing that was kept tells what it held.
  std::vector<std::string> uncounted;
  // A photo lost with the images that name it leaves nothing to count it by.
  if (!whole("projectItems") && !whole("projectImages")) uncounted.push_back("some of the photos");

  if (whole("projectGroups") && whole("projectGroupsItems")) {
    kept.push_back("groups");
  } else {
    // A group put back kept its photos and lost its name.
    if (standIns.groups > 0) {
      lostOne = lostOne && standIns.groups == 1;
      lost.push_back(standIns.groups == 1 ? "the name of 1 group"
                                          : "the names of " + std::to_string(standIns.groups) + " groups");
    }
    if (!whole("projectGroups")) uncounted.push_back("some of the groups");
    if (!whole("projectGroupsItems")) uncounted.push_back("some photos\u2019 places in their groups");
  }

  std::string looks;
  const std::int64_t lookCount = hasTable(fresh, "projectLooks") ? count(fresh, "SELECT count(*) FROM projectLooks") : 0;
  if (lookCount > 0)
    looks = lookCount == 1 ? (whole("projectLooks") ? "the look" : "1 look")
                           : (whole("projectLooks") ? "the " : "") + std::to_string(lookCount) + " looks";
  if (!whole("projectLooks")) uncounted.push_back("some of the looks");
  const auto read = [&](const char* table) {
    auto found = std::find_if(tables.begin(), tables.end(), [&](const CarriedTable& t) { return t.table == table; });
    return found == tables.end() ? 0 : found->read;
  };
  // Its one row read (or taken from a recent copy), the project lost
  // nothing of its own; put back, its settings (the filters, the order, the
  // cover) are new.
  const auto fromCopy = [&](const char* table) {
    auto found = std::find_if(tables.begin(), tables.end(), [&](const CarriedTable& t) { return t.table == table; });
    return found == tables.end() ? 0 : found->fromCopy;
  };
  if (!whole("projects") && read("projects") == 0 && fromCopy("projects") == 0) {
    lostOne = false;
    lost.push_back("the project\u2019s own settings");
  }
  // Named only to those who had some.
  const auto held = [&](const char* table) {
    auto found = std::find_if(tables.begin(), tables.end(), [&](const CarriedTable& t) { return t.table == table; });
    return found != tables.end() && (found->read > 0 || found->held > 0);
  };
  if ((!whole("lrcatCollections") || !whole("lrcatCollectionItems")) &&
      (held("lrcatCollections") || held("lrcatCollectionItems")))
    uncounted.push_back("some of the Lightroom Classic collections");

  // "200 photos and their ratings", then "were kept, and the 9 looks".
  const std::string photosKept =
      photos(photoCount) + (kept.empty() ? std::string() : (one ? " and its " : " and their ") + listedInWords(kept));
  const std::string looksKept = looks.empty() ? std::string() : ", and " + looks;
  std::string text;
  if (photoCount == 0) {
    text = whole("projectItems") ? "It held no photos" : "None of its photos could be read";
    if (!looks.empty()) text += "; " + looks + (lookCount == 1 ? " was" : " were") + " kept";
  } else {
    const bool single = one && kept.empty() && looks.empty();
    text = photosKept + (single ? " was" : " were") + " kept" + looksKept;
  }
  // A file record put back at the place its index kept is made again from
  // the file there.
  const std::string readAgain =
      standIns.filesAtTheirPlace > 0
          ? " The files of " + photos(standIns.filesAtTheirPlace) + " are read again from their folders."
          : std::string();
  if (lost.empty() && uncounted.empty()) {
    if (photoCount == 0) return text + "." + readAgain;
    if (!readAgain.empty()) return text + "." + readAgain;
    // Nothing lost: all that it held, in the photographer's count.
    return "All that it held was kept: " + photosKept + looksKept + ".";
  }
  if (!lost.empty()) text += "; " + listedInWords(lost) + (lost.size() == 1 && lostOne ? " is lost" : " are lost");
  if (!uncounted.empty()) text += "; " + listedInWords(uncounted) + " may be lost";
  return text + "." + readAgain;
}

}  // namespace pelora
