/*
 * Makes sidebar items and turns capture dates into text. A factory wraps its payload in a case
 * record, which the header's converting constructor hands over as an index and an untyped pointer;
 * a table here maps the index to the function that moves that case into the variant. A
 * capture-date period matches a day when its zero-padded text begins the day's text.
 */
#include "ProjectModel/Browsing/SidebarItemID.h"

#include <array>
#include <cstdio>

namespace pelora {

namespace {
std::string formatted(const char* format, auto... fields) {
  // Each field is widened to `long long`, so a format must use one lld conversion per field. Three
  // 64-bit numbers take at most 20 characters each, which with two dashes makes 62 and fits the
  // buffer.
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, format, static_cast<long long>(fields)...);
  return buffer;
}
}  // namespace

// A moved item must stay nothrow-movable for the containers that hold it,
// as the implicit members were.
static_assert(std::is_nothrow_move_constructible_v<decltype(SidebarItemID::value)>);
static_assert(std::is_nothrow_move_assignable_v<decltype(SidebarItemID::value)>);

SidebarItemID::SidebarItemID() = default;
SidebarItemID::SidebarItemID(decltype(value) item) : value(std::move(item)) {}

namespace {
using SidebarItemVariant = decltype(SidebarItemID::value);

template <std::size_t Index>
SidebarItemVariant movedSidebarItemCase(void* item) {
  using Case = std::variant_alternative_t<Index, SidebarItemVariant>;
  // `item` must point to a live object of exactly the case at `Index`. It is left moved-from and
  // still belongs to the caller.
  return SidebarItemVariant(std::in_place_index<Index>, std::move(*static_cast<Case*>(item)));
}

template <std::size_t... Indices>
constexpr auto sidebarItemCaseMovers(std::index_sequence<Indices...>) {
  // Entry i handles case i of the variant: `Camera` is the second case, so entry 1 moves a
  // `Camera`. A case added to the variant gets its entry without a change here.
  return std::array<SidebarItemVariant (*)(void*), sizeof...(Indices)>{&movedSidebarItemCase<Indices>...};
}
constexpr auto sidebarItemMovers =
    sidebarItemCaseMovers(std::make_index_sequence<std::variant_size_v<SidebarItemVariant>>());
}  // namespace

// The index is used as given, so it must be the one `sidebarItemCaseIndex` yields for the type
// behind `item`.
SidebarItemID::SidebarItemID(std::size_t caseIndex, void* item) : value(sidebarItemMovers[caseIndex](item)) {}

SidebarItemID SidebarItemID::allPhotos() { return {AllPhotos{}}; }
SidebarItemID SidebarItemID::camera(std::string make, std::optional<std::string> model) {
  return {Camera{std::move(make), std::move(model)}};
}
SidebarItemID SidebarItemID::captureDate(CaptureDatePeriod period) { return {CaptureDate{std::move(period)}}; }
SidebarItemID SidebarItemID::folder(RootURL root) { return {Folder{std::move(root)}}; }
SidebarItemID SidebarItemID::photosCollection(PhotosCollectionLocalIdentifier id) {
  return {PhotosCollection{std::move(id)}};
}
SidebarItemID SidebarItemID::lightroomCollection(std::int64_t id) { return {LightroomCollection{id}}; }
SidebarItemID SidebarItemID::lightroomCatalog(AbsoluteURL catalog) { return {LightroomCatalog{std::move(catalog)}}; }
SidebarItemID SidebarItemID::rating(Rating rating) { return {RatingItem{rating}}; }
SidebarItemID SidebarItemID::group(std::int64_t id) { return {Group{id}}; }
SidebarItemID SidebarItemID::lastImport() { return {LastImport{}}; }
SidebarItemID::SidebarItemID(const SidebarItemID&) = default;
// Cannot let an exception out; the static assertions above make a case with a throwing move a
// compile error.
SidebarItemID::SidebarItemID(SidebarItemID&&) noexcept = default;
SidebarItemID& SidebarItemID::operator=(const SidebarItemID&) = default;
SidebarItemID& SidebarItemID::operator=(SidebarItemID&&) noexcept = default;
SidebarItemID::~SidebarItemID() = default;
bool operator==(const SidebarItemID&, const SidebarItemID&) = default;

std::string captureDayText(const ImportItemFactsCaptureDay& day) {
  // The padding keeps month and day two digits wide, as `contains` needs: 2024, 3, 7 gives
  // "2024-03-07".
  return formatted("%04lld-%02lld-%02lld", day.year, day.month, day.day);
}

std::string CaptureDatePeriod::prefixText() const {
  return std::visit(
      [](const auto& period) -> std::string {
        using P = std::decay_t<decltype(period)>;
        // Each layout has to stay a leading part of the one in `captureDayText`, or `contains`
        // would stop matching.
        if constexpr (std::is_same_v<P, InDay>)
          return formatted("%04lld-%02lld-%02lld", period.year, period.month, period.day);
        else if constexpr (std::is_same_v<P, InMonth>)
          return formatted("%04lld-%02lld", period.year, period.month);
        else
          return formatted("%04lld", period.year);
      },
      value);
}

bool CaptureDatePeriod::contains(const ImportItemFactsCaptureDay& captureDay) const {
  // March 2024 gives "2024-03", which begins "2024-03-07" but not "2024-10-01". Unpadded,
  // January's "2024-1" would also begin October's days.
  return captureDayText(captureDay).starts_with(prefixText());
}

}  // namespace pelora

std::size_t std::hash<pelora::CaptureDatePeriod>::operator()(const pelora::CaptureDatePeriod& value) const noexcept {
  return pelora::hashValue(value);
}

std::size_t std::hash<pelora::SidebarItemID>::operator()(const pelora::SidebarItemID& value) const noexcept {
  // Items that compare equal must hash alike, so this may not depend on anything `operator==`
  // ignores.
  return pelora::hashValue(value);
}
