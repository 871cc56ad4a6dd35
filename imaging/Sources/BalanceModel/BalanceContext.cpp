/*
 * Builds a balance context either from three optional stored values or from a photo's input type
 * and the as-shot values of its decoders. The first route answers incomplete data with an empty
 * optional, the second with an exception. Both end in the same per-kind factories, which keep the
 * numbers as given.
 */
#include "BalanceModel/BalanceContext.h"

namespace pelora {

std::optional<BalanceContext> BalanceContext::make(std::optional<BalanceContextType> type,
                                                   std::optional<double> defaultTemperature,
                                                   std::optional<double> defaultTint) {
  // Zero is a real as-shot value, so an absent one is refused and not replaced by 0.
  if (!type || !defaultTemperature || !defaultTint) return std::nullopt;
  switch (*type) {
    case BalanceContextType::ciRAW:
      return ciRAW(*defaultTemperature, *defaultTint);
    case BalanceContextType::libRAW:
      return libRAW(*defaultTemperature, *defaultTint);
    case BalanceContextType::display:
      return display(*defaultTemperature, *defaultTint);
  }
  return std::nullopt;
}

BalanceContext BalanceContext::make(const PipelineInputType& inputType, std::optional<AsShot> ciRAWPart,
                                    std::optional<AsShot> libRAWPart) {
  auto open = inputType.asOpenDomain();
  // An input outside the open domain ignores both decoder parts, even when they are present.
  if (!open) return display(0.0, 0.0);
  switch (*open) {
    case OpenDomainInputType::usingCIRAW:
      // The other decoder's values are no substitute, even if they exist.
      if (!ciRAWPart) throw MissingImageRenderingConfigForInputType();
      return ciRAW(ciRAWPart->defaultTemperature, ciRAWPart->defaultTint);
    case OpenDomainInputType::usingLibRAW:
      if (!libRAWPart) throw MissingImageRenderingConfigForInputType();
      return libRAW(libRAWPart->defaultTemperature, libRAWPart->defaultTint);
  }
  throw MissingImageRenderingConfigForInputType();
}

// The one instantiation of the coding and hashing declared with the records
// (EditsModel/CodedOnce.h).
PELORA_CODED_ONCE_DEFINITION(BalanceContext)

}  // namespace pelora
