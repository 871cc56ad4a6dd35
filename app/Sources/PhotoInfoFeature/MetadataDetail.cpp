#include "PhotoInfoFeature/MetadataDetail.h"

#include "Calendar/Locale.h"
#include "Dependencies/Dependencies.h"

namespace pelora {

const MetadataDetail MetadataDetail::loading{};

std::optional<std::string> metadataText(const CaptureDateTime& date) {
  const Locale locale = dependency<LocaleKey>();
  auto text = date.formatted([&](Date instant, const TimeZone& zone) {
    return formatDateWithSkeleton(instant, "yMMMdjmm", locale, zone);
  });
  if (text && text->empty()) return std::nullopt;
  return text;
}

}  // namespace pelora
