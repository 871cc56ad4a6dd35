/*
 * Derives display values from a photo's metadata detail, keeping loading apart from absent. It
 * also turns star taps into ratings and capture dates into localized text.
 */
#include "PhotoInfoFeature/MetadataDetail.h"

#include "Calendar/Locale.h"
#include "Dependencies/Dependencies.h"

namespace pelora {

const MetadataDetail MetadataDetail::loading{};

MetadataDetailFields::MetadataDetailFields(const MetadataDetail& detail)
    : date(detail.imageMetadata.field([](const ImageMetadata& m) {
        // A stored date that names no day shows as none.
        return m.captureDateTime && m.captureDateTime->isCalendarDate() ? m.captureDateTime : std::nullopt;
      })),
      lensModel(detail.imageMetadata.field([](const ImageMetadata& m) { return m.lensModel; })),
      orientedNativeSize(detail.pipelineDocument.field([](const PipelineDocument& document) {
        // No current option gives nullopt, which field() turns into unavailable, while a document
        // still loading stays loading.
        const auto option = document.currentOption();
        return option ? std::optional<PixelSize>(option->orientedNativeSize) : std::nullopt;
      })),
      cameraSettings(detail.imageMetadata),
      rating(detail.rating),
      importFailure(detail.importFailure) {}

std::optional<Rating> ratingForStarTap(Rating star, XMPRating current) {
  // An empty star rating equals no star, so tapping three on a rejected photo returns three, while
  // tapping three on a three clears it.
  if (starRating(current) == star) return std::nullopt;
  return star;
}

std::optional<std::string> metadataText(const CaptureDateTime& date) {
  const Locale locale = dependency<LocaleKey>();
  auto text = date.formatted([&](Date instant, const TimeZone& zone) {
    return formatDateWithSkeleton(instant, "yMMMdjmm", locale, zone);
  });
  // Empty text counts as no date, so callers have one case to handle.
  if (text && text->empty()) return std::nullopt;
  return text;
}

}  // namespace pelora
