// A Lightroom Classic catalog as the rest of the system sees it: its root
// folders, collections, photos, capture days and photo counts as plain
// values, the selection of photos a query asks for (scope, filter, sort), and
// the `Mapping` that says where a catalog's root folders lie on this machine.
// The values hold nothing of the reader or its database (LightroomCatalogReader.h
// reads them from a catalog).
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "Coding/EmptyCaseEnumCoding.h"
#include "Coding/Hashing.h"
#include "RootedPaths/RootedPaths.h"
#include "RootedPaths/RootedPathsCoding.h"

namespace pelora {

namespace lrcat {
struct PhotoRow;
struct CaptureDayRow;
}  // namespace lrcat

struct LightroomCatalog {
  // Picked or rejected. An unflagged photo has no flag (an empty optional),
  // never a third case. JSON: {"picked": {}} or {"rejected": {}}.
  enum class Flag { picked, rejected };

  // One root folder of the catalog.
  struct Root {
    std::int64_t id = 0;
    std::string name;
    // As the catalog records it, on the machine where the catalog was made;
    // also the key of `Mapping::rootLocations`.
    std::string absolutePath;

    bool operator==(const Root&) const = default;
  };

  // One collection of the catalog as the reader reports it. `parentId` is
  // the catalog id of the enclosing collection set, absent at the top.
  struct Collection {
    enum class Kind { quickCollection, collection, collectionSet };

    std::int64_t id = 0;
    std::optional<std::int64_t> parentId;
    std::string name;
    Kind kind = Kind::collection;
    std::int64_t photoCount = 0;

    bool operator==(const Collection&) const = default;
  };

  // The local wall-clock time the catalog recorded, without time zone and
  // without fractions of a second. No field is checked against a range.
  // Ordered field by field, year first.
  struct CaptureTime {
    std::int64_t year = 0;
    std::int64_t month = 0;
    std::int64_t day = 0;
    std::int64_t hour = 0;
    std::int64_t minute = 0;
    std::int64_t second = 0;

    // The catalog's text, such as "2021-06-12T14:03:27.48": its first 19
    // characters split at "-", "T" and ":", empty pieces dropped; pieces
    // that are not decimal integers (an optional "+", then ASCII digits)
    // dropped. Exactly six integers make the time; otherwise nothing.
    static std::optional<CaptureTime> fromText(std::string_view text);

    bool operator==(const CaptureTime&) const = default;
    friend auto operator<=>(const CaptureTime&, const CaptureTime&) = default;
  };

  // One calendar day; ordered field by field, year first.
  struct CaptureDay {
    std::int64_t year = 0;
    std::int64_t month = 0;
    std::int64_t day = 0;

    // Text such as "2021-06-12": split at "-", empty pieces dropped, pieces
    // that are not decimal integers dropped; exactly three integers that name
    // a real day of the Gregorian calendar make the day.
    static std::optional<CaptureDay> fromText(std::string_view text);

    // Year, month and day zero-padded to four, two and two digits, joined by
    // "-" ("2021-06-12"): the form catalog capture times begin with.
    std::string text() const;
    // The next day of the Gregorian calendar, across month and year ends and
    // leap days; nothing after the last day of the largest year. A day that is
    // not a real day (built by hand) is followed by the first of the next
    // month.
    std::optional<CaptureDay> following() const;

    bool operator==(const CaptureDay&) const = default;
    friend auto operator<=>(const CaptureDay&, const CaptureDay&) = default;
    template <class H>
    void hashInto(H& hasher) const {
      hasher.combine(year);
      hasher.combine(month);
      hasher.combine(day);
    }
  };

  // The number of the catalog's photos taken on one day.
  struct CaptureDayCount {
    CaptureDay day;
    std::int64_t photoCount = 0;

    // Nothing when the row's day text is not a day.
    static std::optional<CaptureDayCount> fromRow(const lrcat::CaptureDayRow& row);

    bool operator==(const CaptureDayCount&) const = default;
  };

  // One photo of the catalog with its master file.
  struct Photo {
    std::int64_t id = 0;
    // The `Root` below which the master file lies.
    std::int64_t rootId = 0;
    // Folder path, base name, "." and extension, relative to the root.
    std::string pathFromRoot;
    // Extensions of the companion files beside the master file, as stored
    // (any case, no dot, never empty), in the catalog's order.
    std::vector<std::string> sidecarExtensions;
    std::optional<CaptureTime> captureTime;
    // Absent for an unrated photo.
    std::optional<std::int64_t> rating;
    std::optional<Flag> flag;
    // Absent when the catalog's label is empty.
    std::optional<std::string> colorLabel;

    static Photo fromRow(const lrcat::PhotoRow& row);

    // The files to import for the photo, given its master file: the master
    // first, then, for each sidecar extension other than "xmp" (any case),
    // the master with its extension replaced by that one (its case kept), in
    // order. Duplicates stay; the file system is not consulted.
    std::vector<AbsoluteURL> files(const AbsoluteURL& masterFile) const;

    bool operator==(const Photo&) const = default;
  };

  // Which photos a photo query reads.
  struct Scope {
    // The photos placed directly in any of these collections (or sets).
    struct InCollections {
      std::set<std::int64_t> ids;
      bool operator==(const InCollections&) const = default;
    };
    // The photos taken from `lower` to `upper`, both included.
    struct InCaptureDays {
      CaptureDay lower;
      CaptureDay upper;
      bool operator==(const InCaptureDays&) const = default;
    };
    // The photos with this label; the empty text selects unlabelled ones.
    struct WithColorLabel {
      std::string label;
      bool operator==(const WithColorLabel&) const = default;
    };
    // The photos with this flag, or without one.
    struct WithFlag {
      std::optional<Flag> flag;
      bool operator==(const WithFlag&) const = default;
    };
    struct WithIds {
      std::set<std::int64_t> ids;
      bool operator==(const WithIds&) const = default;
    };
    // The photos with exactly this rating; unrated photos count as 0.
    struct WithRating {
      std::int64_t rating = 0;
      bool operator==(const WithRating&) const = default;
    };
    struct InRoot {
      std::int64_t rootId = 0;
      bool operator==(const InRoot&) const = default;
    };
    struct All {
      bool operator==(const All&) const = default;
    };
    // The photos for which the catalog records no capture time.
    struct Undated {
      bool operator==(const Undated&) const = default;
    };

    std::variant<InCollections, InCaptureDays, WithColorLabel, WithFlag, WithIds, WithRating, InRoot, All,
                 Undated>
        value;

    static Scope collections(std::set<std::int64_t> ids) { return {InCollections{std::move(ids)}}; }
    // `lower` must not lie after `upper` (std::invalid_argument).
    static Scope captureDays(CaptureDay lower, CaptureDay upper);
    static Scope colorLabel(std::string label) { return {WithColorLabel{std::move(label)}}; }
    static Scope flag(std::optional<Flag> flag) { return {WithFlag{flag}}; }
    static Scope photos(std::set<std::int64_t> ids) { return {WithIds{std::move(ids)}}; }
    static Scope rating(std::int64_t rating) { return {WithRating{rating}}; }
    static Scope root(std::int64_t rootId) { return {InRoot{rootId}}; }
    static Scope all() { return {All{}}; }
    static Scope undated() { return {Undated{}}; }

    bool operator==(const Scope&) const = default;
  };

  // The numbers of photos by value; a value without photos has no entry.
  struct PhotoCounts {
    // The empty key counts the unflagged photos.
    std::map<std::optional<Flag>, std::int64_t> flags;
    // Unrated photos count under 0.
    std::map<std::int64_t, std::int64_t> ratings;
    // Unlabelled photos are not counted.
    std::map<std::string, std::int64_t> colorLabels;
    // By root folder id.
    std::map<std::int64_t, std::int64_t> roots;

    bool operator==(const PhotoCounts&) const = default;
  };

  // The order of a photo list. JSON: {"field": {"captureTime": {}},
  // "isAscending": true}.
  struct Sort {
    enum class Field { captureTime, fileName };

    Field field = Field::captureTime;
    bool isAscending = true;

    PELORA_RECORD(Sort, field, isAscending)
  };

  // The narrowing applied on top of a scope. JSON: "flags" always (an array;
  // null stands for unflagged), "minimumRating" and "colorLabels" only when
  // present.
  struct Filter {
    // The flags a photo may have; the empty member admits unflagged photos.
    // An empty set admits no photo.
    std::set<std::optional<Flag>> flags;
    // The lowest rating a photo may have, unrated counting as 0.
    std::optional<std::int64_t> minimumRating;
    // The labels a photo may have; an empty set admits no photo.
    std::optional<std::set<std::string>> colorLabels;

    PELORA_RECORD(Filter, flags, minimumRating, colorLabels)
  };

  // A catalog file and, for each root folder the catalog records (by the
  // absolute path it records), the folder that stands for it on this
  // machine. Coded under "url" and "rootLocations".
  struct Mapping {
    AbsoluteURL url;
    std::map<std::string, RootURL> rootLocations;

    // The folder of `root` on this machine: the entry keyed by exactly its
    // recorded path (no normalisation: "/a" and "/a/" are different keys),
    // else the recorded path taken as a directory. The file system is not
    // consulted.
    RootURL location(const Root& root) const;
    // The master file of `photo`, which lies below `root`.
    AbsoluteURL fileURL(const Photo& photo, const Root& root) const;

    PELORA_RECORD(Mapping, url, rootLocations)
  };
};

PELORA_ENUM_TEXTS(LightroomCatalog::Flag, {picked, "picked"}, {rejected, "rejected"})
PELORA_ENUM_TEXTS(LightroomCatalog::Sort::Field, {captureTime, "captureTime"}, {fileName, "fileName"})

template <>
struct Codable<LightroomCatalog::Flag> : EmptyCaseEnumCoding<LightroomCatalog::Flag> {};
template <>
struct Codable<LightroomCatalog::Sort::Field> : EmptyCaseEnumCoding<LightroomCatalog::Sort::Field> {};

}  // namespace pelora

template <>
struct std::hash<pelora::LightroomCatalog::CaptureDay> {
  std::size_t operator()(const pelora::LightroomCatalog::CaptureDay& day) const noexcept {
    return pelora::hashValue(day);
  }
};
template <>
struct std::hash<pelora::LightroomCatalog::Mapping> {
  std::size_t operator()(const pelora::LightroomCatalog::Mapping& mapping) const noexcept {
    return pelora::hashValue(mapping);
  }
};
template <>
struct std::hash<pelora::LightroomCatalog::Sort> {
  std::size_t operator()(const pelora::LightroomCatalog::Sort& sort) const noexcept {
    return pelora::hashValue(sort);
  }
};
