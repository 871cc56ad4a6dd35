#include "ProjectModel/Browsing/SidebarItemID.h"

#include <cstdio>

namespace pelora {

namespace {
std::string formatted(const char* format, auto... fields) {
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
SidebarItemID::SidebarItemID(const SidebarItemID&) = default;
SidebarItemID::SidebarItemID(SidebarItemID&&) noexcept = default;
SidebarItemID& SidebarItemID::operator=(const SidebarItemID&) = default;
SidebarItemID& SidebarItemID::operator=(SidebarItemID&&) noexcept = default;
SidebarItemID::~SidebarItemID() = default;
bool operator==(const SidebarItemID&, const SidebarItemID&) = default;

std::string captureDayText(const ImportItemFactsCaptureDay& day) {
  return formatted("%04lld-%02lld-%02lld", day.year, day.month, day.day);
}

std::string CaptureDatePeriod::prefixText() const {
  return std::visit(
      [](const auto& period) -> std::string {
        using P = std::decay_t<decltype(period)>;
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
  return captureDayText(captureDay).starts_with(prefixText());
}

}  // namespace pelora

std::size_t std::hash<pelora::CaptureDatePeriod>::operator()(const pelora::CaptureDatePeriod& value) const noexcept {
  return pelora::hashValue(value);
}

std::size_t std::hash<pelora::SidebarItemID>::operator()(const pelora::SidebarItemID& value) const noexcept {
  return pelora::hashValue(value);
}
