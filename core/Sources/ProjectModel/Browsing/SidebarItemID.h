// The row of a project window's sidebar that is selected, and the day,
// month or year of a capture-date node. Both are stored as JSON text, so
// their JSON form is a stored format: an object with one member named after
// the case, holding an object of the payload ("_0" for an unnamed one).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "BaseModel/ContentType.h"
#include "Coding/Coding.h"
#include "Coding/Hashing.h"
#include "PhotosLibraryClient/PhotosLibraryClient.h"
#include "ProjectModel/Browsing/Ratings.h"
#include "ProjectModel/FacetValues.h"
#include "RootedPaths/RootedPaths.h"
#include "RootedPaths/RootedPathsCoding.h"

namespace pelora {

class Connection;

// The case records are named InDay, InMonth and InYear ("day", "month" and
// "year" in JSON): a record cannot share its name with its field `day`. The
// first case has no default member initializers, so that the variant is
// default-constructible inside this still incomplete type; make one with {}.
struct CaptureDatePeriod {
  struct InDay {
    std::int64_t year;
    std::int64_t month;
    std::int64_t day;
    PELORA_CASE(InDay, "day", year, month, day)
  };
  struct InMonth {
    std::int64_t year = 0;
    std::int64_t month = 0;
    PELORA_CASE(InMonth, "month", year, month)
  };
  struct InYear {
    std::int64_t year = 0;
    PELORA_UNLABELLED_CASE(InYear, "year", year)
  };

  std::variant<InDay, InMonth, InYear> value;

  static CaptureDatePeriod day(std::int64_t year, std::int64_t month, std::int64_t day) {
    return {InDay{year, month, day}};
  }
  static CaptureDatePeriod month(std::int64_t year, std::int64_t month) { return {InMonth{year, month}}; }
  static CaptureDatePeriod year(std::int64_t year) { return {InYear{year}}; }

  // "%04d-%02d-%02d" for a day, "%04d-%02d" for a month, "%04d" for a year.
  std::string prefixText() const;
  // Whether the day, written "%04d-%02d-%02d", begins with the prefix text:
  // a comparison of texts, not of numbers.
  bool contains(const ImportItemFactsCaptureDay& captureDay) const;

  PELORA_SINGLE_VALUE(CaptureDatePeriod, value)
};

// "%04d-%02d-%02d" of a capture day.
std::string captureDayText(const ImportItemFactsCaptureDay& day);

namespace detail {
// Whether `Case` is one of the cases of the variant: a plain type-list test,
// so that asking whether an item converts never asks it of the item again.
template <class Case, class Variant>
inline constexpr bool isSidebarItemCase = false;
template <class Case, class... Cases>
inline constexpr bool isSidebarItemCase<Case, std::variant<Cases...>> = (std::is_same_v<Case, Cases> || ...);
// The position of `Case` among the cases of the variant.
template <class Case, class Variant>
inline constexpr std::size_t sidebarItemCaseIndex = 0;
template <class Case, class First, class... Rest>
inline constexpr std::size_t sidebarItemCaseIndex<Case, std::variant<First, Rest...>> =
    std::is_same_v<Case, First> ? 0 : 1 + sidebarItemCaseIndex<Case, std::variant<Rest...>>;
}  // namespace detail

struct SidebarItemID {
  struct AllPhotos {
    PELORA_EMPTY_CASE(AllPhotos, "allPhotos")
  };
  // A camera make (all its models) when `model` is absent, else one camera.
  struct Camera {
    std::string make;
    std::optional<std::string> model;
    PELORA_CASE(Camera, "camera", make, model)
  };
  struct Cameras {
    PELORA_EMPTY_CASE(Cameras, "cameras")
  };
  struct CaptureDate {
    CaptureDatePeriod period;
    PELORA_UNLABELLED_CASE(CaptureDate, "captureDate", period)
  };
  struct CaptureDates {
    PELORA_EMPTY_CASE(CaptureDates, "captureDates")
  };
  struct FileType {
    ContentType contentType;
    PELORA_UNLABELLED_CASE(FileType, "fileType", contentType)
  };
  struct FileTypes {
    PELORA_EMPTY_CASE(FileTypes, "fileTypes")
  };
  struct Folder {
    RootURL root;
    PELORA_UNLABELLED_CASE(Folder, "folder", root)
  };
  struct Folders {
    PELORA_EMPTY_CASE(Folders, "folders")
  };
  // A group of the project, by the id of its projectGroups row.
  struct Group {
    std::int64_t id = 0;
    PELORA_UNLABELLED_CASE(Group, "group", id)
  };
  struct LastImport {
    PELORA_EMPTY_CASE(LastImport, "lastImport")
  };
  struct Lens {
    std::string model;
    PELORA_UNLABELLED_CASE(Lens, "lens", model)
  };
  struct Lenses {
    PELORA_EMPTY_CASE(Lenses, "lenses")
  };
  struct LightroomCatalog {
    AbsoluteURL catalog;
    PELORA_UNLABELLED_CASE(LightroomCatalog, "lightroomCatalog", catalog)
  };
  // A collection of a catalog, by the id of its lrcatCollections row.
  struct LightroomCollection {
    std::int64_t id = 0;
    PELORA_UNLABELLED_CASE(LightroomCollection, "lightroomCollection", id)
  };
  struct PhotosCollection {
    PhotosCollectionLocalIdentifier localIdentifier;
    PELORA_UNLABELLED_CASE(PhotosCollection, "photosCollection", localIdentifier)
  };
  struct PhotosLibrary {
    PELORA_EMPTY_CASE(PhotosLibrary, "photosLibrary")
  };
  struct RatingItem {
    Rating rating = Rating::one;
    PELORA_UNLABELLED_CASE(RatingItem, "rating", rating)
  };
  struct Rejected {
    PELORA_EMPTY_CASE(Rejected, "rejected")
  };
  struct Starred {
    PELORA_EMPTY_CASE(Starred, "starred")
  };

  std::variant<AllPhotos, Camera, Cameras, CaptureDate, CaptureDates, FileType, FileTypes, Folder, Folders, Group,
               LastImport, Lens, Lenses, LightroomCatalog, LightroomCollection, PhotosCollection, PhotosLibrary,
               RatingItem, Rejected, Starred>
      value;

  // Copied, moved, compared and destroyed wherever an item is held (every
  // navigation, query and sidebar state): each visits the twenty cases, so
  // they are compiled once, in SidebarItemID.cpp, rather than in each unit.
  // An item is made from one case, moved into place, or from a whole value;
  // the default item is All Photos. Building the case in place here would
  // make every includer compile the variant's destructor (a constructor may
  // destroy what it built), so the case goes to a constructor compiled once.
  SidebarItemID();
  template <class Case>
    requires detail::isSidebarItemCase<Case, decltype(value)>
  SidebarItemID(Case item)
      : SidebarItemID(detail::sidebarItemCaseIndex<Case, decltype(value)>, static_cast<void*>(&item)) {}
  SidebarItemID(decltype(value) item);
  SidebarItemID(const SidebarItemID&);
  SidebarItemID(SidebarItemID&&) noexcept;
  SidebarItemID& operator=(const SidebarItemID&);
  SidebarItemID& operator=(SidebarItemID&&) noexcept;
  ~SidebarItemID();

  static SidebarItemID allPhotos();
  static SidebarItemID camera(std::string make, std::optional<std::string> model = std::nullopt);
  static SidebarItemID captureDate(CaptureDatePeriod period);
  static SidebarItemID folder(RootURL root);
  static SidebarItemID photosCollection(PhotosCollectionLocalIdentifier id);
  static SidebarItemID lightroomCollection(std::int64_t id);
  static SidebarItemID lightroomCatalog(AbsoluteURL catalog);
  static SidebarItemID rating(Rating rating);
  static SidebarItemID group(std::int64_t id);
  static SidebarItemID lastImport();

  bool isLastImport() const { return std::holds_alternative<LastImport>(value); }
  // The group id of the `group` case; nothing for every other case.
  std::optional<std::int64_t> groupId() const {
    if (const auto* item = std::get_if<Group>(&value)) return item->id;
    return std::nullopt;
  }

  // The item above this one in the sidebar, looked up in the project
  // database where the tree lives in tables; nothing above it (All Photos).
  // Reads only.
  std::optional<SidebarItemID> fallbackItem(Connection& connection, std::int64_t projectId) const;

  template <class Case>
  bool is() const {
    return std::holds_alternative<Case>(value);
  }
  template <class Case>
  const Case* as() const {
    return std::get_if<Case>(&value);
  }

  static constexpr auto codingSingleValue() { return &SidebarItemID::value; }
  friend bool operator==(const SidebarItemID&, const SidebarItemID&);

 private:
  // Moves the case at `caseIndex` of the variant, which `item` points to,
  // into place.
  SidebarItemID(std::size_t caseIndex, void* item);
};

// Hashing and coding a sidebar item visits every case: compiled once, in
// BrowsingCodings.cpp, for the many units that only hold or compare items.
extern template void Hasher::combine<CaptureDatePeriod>(const CaptureDatePeriod&);
extern template void Hasher::combine<SidebarItemID>(const SidebarItemID&);
extern template void encodeValue<CaptureDatePeriod>(Encoder&, const CaptureDatePeriod&);
extern template CaptureDatePeriod decodeValue<CaptureDatePeriod>(const Decoder&);
extern template void encodeValue<SidebarItemID>(Encoder&, const SidebarItemID&);
extern template SidebarItemID decodeValue<SidebarItemID>(const Decoder&);

}  // namespace pelora

template <>
struct std::hash<pelora::CaptureDatePeriod> {
  std::size_t operator()(const pelora::CaptureDatePeriod& value) const noexcept;
};
template <>
struct std::hash<pelora::SidebarItemID> {
  std::size_t operator()(const pelora::SidebarItemID& value) const noexcept;
};
