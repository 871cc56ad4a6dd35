// The folder catalog index browses a folder tree before anything of it is
// imported. These are its values: a scanned file, an image with its sidecar,
// a photo made of images, an indexed file with its metadata or error, a
// registered root, the folder, capture-day and rating counts of a root, and
// the scope, sort and filter of a photo query. The scanner
// (FolderScanner.h) finds files, the reader (FolderCatalogReader.h) stores
// them in FolderCatalog.sqlite and answers with these values.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "Coding/Date.h"
#include "Coding/EmptyCaseEnumCoding.h"
#include "Coding/Hashing.h"
#include "ImageMetadata/ImageMetadata.h"
#include "RootedPaths/RootedPaths.h"
#include "URL/URL.h"
#include "UniformTypes/UTType.h"

namespace pelora {

namespace folderindex {
struct PhotoFileEntry;
}  // namespace folderindex

struct FolderCatalog {
  // One file found below a root folder.
  struct File {
    RootURL root;
    RelativeURL relativeURL;
    UTType contentType = UTType::data();
    std::int64_t size = 0;
    Date modificationDate;

    // The root's text followed directly by the relative text.
    URL url() const;
    AbsoluteURL absoluteURL() const;

    bool operator==(const File&) const = default;
  };

  // One image file of a photo, with the sidecar of this image alone.
  struct Image {
    File file;
    std::optional<File> sidecar;
    bool operator==(const Image&) const = default;
  };

  // What the user sees as one photo: the image files that belong together
  // (a RAW and the camera's JPEG) and a sidecar of the whole photo.
  struct Photo {
    std::vector<Image> images;
    std::optional<File> sidecar;

    // The identifier texts of content types already looked up, shared by the
    // photos of one reader call.
    using ContentTypes = std::unordered_map<std::string, UTType>;

    // The photo of one photo id from its file entries, in the order read:
    // images sorted by their index (a later entry of one index replaces an
    // earlier one; an entry without index is left out), each with the image
    // sidecar of its index (sidecars without their image are left out), and
    // the last photo sidecar. Unknown content types are generic data.
    static Photo assemble(const RootURL& root, std::span<const folderindex::PhotoFileEntry> entries,
                          ContentTypes& contentTypes);

    bool operator==(const Photo&) const = default;
  };

  // A file as the index holds it: its metadata once read, or the text of the
  // error met reading it.
  struct IndexedFile {
    File file;
    std::optional<ImageMetadata> metadata;
    std::optional<std::string> error;
    bool operator==(const IndexedFile&) const = default;
  };

  // A root folder registered in the index.
  struct Root {
    std::int64_t id = 0;
    RootURL url;
    bool operator==(const Root&) const = default;
  };

  // A folder holding photos directly; "" is the root itself.
  struct Folder {
    std::string relativePath;
    std::int64_t photoCount = 0;
    bool operator==(const Folder&) const = default;
  };

  // A calendar day; ordered year, month, day. Nothing is checked.
  struct CaptureDay {
    std::int64_t year = 0;
    std::int64_t month = 0;
    std::int64_t day = 0;

    // "%04d-%02d-%02d", the stored form, which orders like the days.
    std::string text() const;

    bool operator==(const CaptureDay&) const = default;
    friend auto operator<=>(const CaptureDay&, const CaptureDay&) = default;
    template <class H>
    void hashInto(H& hasher) const {
      hasher.combine(year);
      hasher.combine(month);
      hasher.combine(day);
    }
  };

  struct CaptureDayCount {
    CaptureDay day;
    std::int64_t photoCount = 0;
    bool operator==(const CaptureDayCount&) const = default;
  };

  struct RatingCount {
    std::int64_t rating = 0;
    std::int64_t photoCount = 0;
    bool operator==(const RatingCount&) const = default;
  };

  // Everything a browser shows of a root besides its photos, each list in
  // the order of its query.
  struct Contents {
    std::vector<Folder> folders;
    std::vector<CaptureDayCount> captureDays;
    std::int64_t undatedPhotoCount = 0;
    std::vector<RatingCount> ratings;
    bool operator==(const Contents&) const = default;
  };

  // Which photos of a root a query reads.
  struct Scope {
    // The photos of the folder and of every folder below it; the empty path
    // takes every photo of the root.
    struct InFolder {
      std::string relativePath;
      bool operator==(const InFolder&) const = default;
    };
    // The photos with a file taken from `lower` to `upper`, both included.
    struct InCaptureDays {
      CaptureDay lower;
      CaptureDay upper;
      bool operator==(const InCaptureDays&) const = default;
    };
    // The photos whose best file rating is this (0: none rated).
    struct WithRating {
      std::int64_t rating = 0;
      bool operator==(const WithRating&) const = default;
    };
    struct All {
      bool operator==(const All&) const = default;
    };
    // The photos none of whose files has a capture day.
    struct Undated {
      bool operator==(const Undated&) const = default;
    };

    std::variant<InFolder, InCaptureDays, WithRating, All, Undated> value;

    static Scope folder(std::string relativePath) { return {InFolder{std::move(relativePath)}}; }
    static Scope captureDays(CaptureDay lower, CaptureDay upper) { return {InCaptureDays{lower, upper}}; }
    static Scope rating(std::int64_t rating) { return {WithRating{rating}}; }
    static Scope all() { return {All{}}; }
    static Scope undated() { return {Undated{}}; }

    bool operator==(const Scope&) const = default;
  };

  // The order of a photo list. JSON: {"field": {"fileName": {}},
  // "isAscending": true}, both keys required.
  struct Sort {
    enum class Field { captureTime, fileName };

    Field field = Field::captureTime;
    bool isAscending = true;

    PELORA_RECORD(Sort, field, isAscending)
  };

  // The narrowing applied on top of a scope. JSON: "minimumRating" when
  // present; a missing key or null is no minimum.
  struct Filter {
    std::optional<std::int64_t> minimumRating;

    PELORA_RECORD(Filter, minimumRating)
  };

  struct FolderScanner;
};

PELORA_ENUM_TEXTS(FolderCatalog::Sort::Field, {captureTime, "captureTime"}, {fileName, "fileName"})

template <>
struct Codable<FolderCatalog::Sort::Field> : EmptyCaseEnumCoding<FolderCatalog::Sort::Field> {};

}  // namespace pelora

template <>
struct std::hash<pelora::FolderCatalog::CaptureDay> {
  std::size_t operator()(const pelora::FolderCatalog::CaptureDay& day) const noexcept {
    return pelora::hashValue(day);
  }
};
