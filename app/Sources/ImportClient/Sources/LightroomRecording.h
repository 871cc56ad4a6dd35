// What a Lightroom Classic catalog knows of the photos an import takes from
// it, gathered once per batch before its files are scanned: each file's
// rating or rejection, the catalog photo it is, and the collections that
// hold it. Making the recording writes the catalog's collections into the
// project; the photo writer then links each new import item to its catalog
// photo and collections inside its commit.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "ImportClient/Sources/SourceRecording.h"
#include "LightroomCatalog/LightroomCatalog.h"
#include "ProjectModel/Tables/ImportRequestPayloads.h"
#include "ProjectModel/Tables/LightroomCollectionTree.h"

namespace pelora {

// What is read from the catalog for one request.
struct CatalogRecords {
  AbsoluteURL catalogUrl;
  // The rating of each requested file whose catalog photo was read.
  std::map<AbsoluteURL, XMPRating> ratings;
  // Every collection and set of the catalog; none when they could not be read.
  std::optional<std::vector<LightroomCatalog::Collection>> collections;
  // Each requested file's catalog photo and the collections holding it.
  std::map<AbsoluteURL, LightroomCatalogPhoto> photos;

  // Reads the catalog through a snapshot (removed again before this
  // returns). No records when the catalog cannot be opened; a failed read of
  // the photos leaves no ratings, a failed read of the collections or
  // memberships no collections and empty memberships. Each failure is
  // logged; none is thrown. Of two files with one URL the first wins.
  static std::optional<CatalogRecords> read(const LightroomCatalogPhotosImportRequest& request);

  // A catalog photo's rating: rejected when flagged so, whatever its stars;
  // its stars -1 to 5 otherwise; zero without a rating or with another one.
  static XMPRating rating(const LightroomCatalog::Photo& photo);
};

class LightroomRecording final : public SourceRecording {
 public:
  LightroomRecording(std::int64_t projectId, AbsoluteURL catalogUrl, std::map<AbsoluteURL, XMPRating> ratings,
                     std::map<AbsoluteURL, LightroomCatalogPhoto> photos, std::optional<LightroomCollectionTree> tree);

  // Reads the records and, when the collections were read, writes them for
  // the project in one write of the registry's project database (a failed
  // write is logged and leaves no tree). No recording when the catalog
  // cannot be opened: the batch then imports plain files.
  static std::shared_ptr<const SourceRecording> make(std::int64_t projectId,
                                                     const LightroomCatalogPhotosImportRequest& request);

  std::optional<XMPRating> rating(const AbsoluteURL& url) const override;
  // Links the import item to its catalog photo and, with a tree, to the
  // collections (and sets above them) that hold the photo. A file that was
  // not requested writes nothing.
  void record(Connection& connection, const AbsoluteURL& url, std::int64_t importItemId) const override;

  std::int64_t projectId() const { return projectId_; }
  const AbsoluteURL& catalogUrl() const { return catalogUrl_; }
  const std::map<AbsoluteURL, XMPRating>& ratings() const { return ratings_; }
  const std::map<AbsoluteURL, LightroomCatalogPhoto>& photos() const { return photos_; }
  const std::optional<LightroomCollectionTree>& tree() const { return tree_; }

 private:
  std::int64_t projectId_;
  AbsoluteURL catalogUrl_;
  std::map<AbsoluteURL, XMPRating> ratings_;
  std::map<AbsoluteURL, LightroomCatalogPhoto> photos_;
  std::optional<LightroomCollectionTree> tree_;
};

}  // namespace pelora
