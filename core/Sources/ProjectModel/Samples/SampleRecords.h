// Builders of single sample rows for previews and tests: each makes one
// insertable draft of a project table from a few arguments and fixed sample
// values (the two sample files "ggbridge.jpg" and "L1005495.DNG" of the
// preview resources, which lie in one folder), or inserts a photo's two
// rows. The sample projects are seeded through them, so every sample row is
// built in one place.
//
// A builder's arguments are a programmer's, not a user's: a URL text that
// does not parse or a file name that is no relative URL is reported as a
// runtime issue and replaced by the sample file's own value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ImageMetadata/ImageMetadata.h"
#include "ProjectModel/Schema.h"

namespace pelora {

class Connection;

// The metadata an import reads from the two sample files, built once.
struct ImageMetadataSamples {
  // Type public.jpeg, "ggbridge.jpg", 2000 by 1333 pixels as stored and as
  // shown; nothing else.
  static const ImageMetadata& sampleJPG();
  // The type of the extension "DNG", "desert_leicaM10.DNG", 5952 by 3968
  // pixels as stored and as shown; nothing else.
  static const ImageMetadata& sampleRAW();
};

struct ProjectSamples {
  // The id and name given, a new random uuid, created now (strictly after
  // the draft made before, so no two share a creation date); everything else
  // absent (navigation and view settings at their empty values).
  static Project::Draft draft(std::optional<std::int64_t> id, std::string name);
};

struct ProjectItemSamples {
  // In the caller's transaction: the photo (`id`, its project, primary image
  // `imageId`, the rating), then its image (`imageId`, of `importItemId`, no
  // role). The first failing insert ends it with the database's error.
  static void insertWithImage(Connection& connection, std::int64_t id, std::int64_t imageId,
                              std::int64_t projectId, std::int64_t importItemId,
                              XMPRating rating = XMPRating::zero);
};

struct ImportBatchSamples {
  // A files request of one URL: `rootUrl` parsed, or the folder of the
  // sample files; no group, error, name, counts or content types.
  static ImportBatch::Draft sample(std::optional<std::int64_t> id, std::int64_t projectId,
                                   const std::optional<std::string>& rootUrl = std::nullopt,
                                   ImportBatchStatus status = ImportBatchStatus::notStarted);
};

struct ImportFolderSamples {
  // `rootUrl` as a root (a root's text is kept as it is; another file URL
  // text is normalised to the directory it names), or the folder of the
  // sample files; no bookmark, no watch state.
  static ImportFolder::Draft sample(std::optional<std::int64_t> id, std::int64_t projectId,
                                    const std::optional<std::string>& rootUrl = std::nullopt);
};

struct ImportItemSamples {
  // Data version 2, the sample file's type, metadata, rendering metadata and
  // pipeline document (display domain for the JPEG, open domain for the
  // RAW), the JPEG's capture time 2009-02-13 23:31:30. Without a folder id
  // no location; with one, the file `fileName` (the sample file's own name
  // when absent) in that folder.
  static ImportItem::Draft sampleJPG(std::optional<std::int64_t> id, std::int64_t importBatchId,
                                     std::optional<std::int64_t> importFolderId,
                                     ImportItemStatus status = ImportItemStatus::processed,
                                     const std::optional<std::string>& fileName = std::nullopt);
  static ImportItem::Draft sampleRAW(std::optional<std::int64_t> id, std::int64_t importBatchId,
                                     std::optional<std::int64_t> importFolderId,
                                     ImportItemStatus status = ImportItemStatus::processed,
                                     const std::optional<std::string>& fileName = std::nullopt);
};

// Edits of data version 4 and edit version 0 with an enabled balance that
// holds only its context's default temperature and tint, and no formation.
struct ProjectEditSamples {
  // Display-domain input, balance context display, defaults 0 and 0.
  static ProjectEdit::Draft sampleDisplay(std::optional<std::int64_t> id, std::int64_t projectImageId,
                                          std::optional<AdjustmentVersionStatus> status = AdjustmentVersionStatus::current);
  // LibRAW input, balance context libRAW, defaults 3000 and 50.
  static ProjectEdit::Draft sampleLibRAW(std::optional<std::int64_t> id, std::int64_t projectImageId,
                                         std::optional<AdjustmentVersionStatus> status = AdjustmentVersionStatus::current);
  // As sampleDisplay with the look, the default inputs at display-domain
  // exposure 2.0 and the free crop ratio 0.8.
  static ProjectEdit::Draft sampleCropped(std::optional<std::int64_t> id, std::int64_t projectImageId,
                                          std::optional<std::int64_t> lookId = std::nullopt,
                                          std::optional<AdjustmentVersionStatus> status = AdjustmentVersionStatus::current);
  // As sampleDisplay with the look and a pre-look graph of one contrast node
  // ("Grading", the all-zero id) at its defaults but gain 4.0.
  static ProjectEdit::Draft sampleWithGraph(std::optional<std::int64_t> id, std::int64_t projectImageId,
                                            std::optional<std::int64_t> lookId = std::nullopt,
                                            std::optional<AdjustmentVersionStatus> status = AdjustmentVersionStatus::current);
};

// Looks of data version 1, position 0, edit version 0.
struct ProjectLookSamples {
  // The default look (no formation type), named as given.
  static ProjectLook::Draft sample(std::optional<std::int64_t> id, std::int64_t projectId,
                                   std::optional<std::string> name = std::nullopt,
                                   std::optional<LookShortcut> shortcut = std::nullopt);
  // "Pop": the Pop sample look, open domain with the 2499 transform.
  static ProjectLook::Draft samplePop(std::optional<std::int64_t> id, std::int64_t projectId,
                                      std::optional<LookShortcut> shortcut = std::nullopt);
  // The Lo-Fi sample look as "Lo-Fi" and "Lo-Fi 2499" (open domain, 2499),
  // "Lo-Fi LUT" (open domain, LUT), "Lo-Fi Display" (display domain) and
  // "Lo-Fi Any" (no formation type).
  static ProjectLook::Draft sampleLoFi(std::optional<std::int64_t> id, std::int64_t projectId,
                                       std::optional<LookShortcut> shortcut = std::nullopt);
  static ProjectLook::Draft sampleLoFi2499(std::optional<std::int64_t> id, std::int64_t projectId,
                                           std::optional<LookShortcut> shortcut = std::nullopt);
  static ProjectLook::Draft sampleLoFiLUT(std::optional<std::int64_t> id, std::int64_t projectId,
                                          std::optional<LookShortcut> shortcut = std::nullopt);
  static ProjectLook::Draft sampleLoFiDisplay(std::optional<std::int64_t> id, std::int64_t projectId,
                                              std::optional<LookShortcut> shortcut = std::nullopt);
  static ProjectLook::Draft sampleLoFiAny(std::optional<std::int64_t> id, std::int64_t projectId,
                                          std::optional<LookShortcut> shortcut = std::nullopt);
};

}  // namespace pelora
