/*
 * Maps between the two separate choices, decoder and formation, and the descriptor that pairs
 * them. `make` holds the pairing rules; both setters read the untouched half back from the
 * descriptor and pass the two through it, so a changed rule reaches them as well. The value tables
 * are built on first call and returned by reference, in a fixed order that PipelineDocument relies
 * on for its list of inputs.
 */
#include "PipelineModel/PipelineDescriptor.h"

namespace pelora {

const std::array<PipelineInputType, 3>& PipelineInputType::allValues() {
  static const std::array<PipelineInputType, 3> values{displayDomainInput(), usingCIRAW(), usingLibRAW()};
  return values;
}

const std::array<PipelineFormationType, 3>& PipelineFormationType::allValues() {
  static const std::array<PipelineFormationType, 3> values{nothing(), using2499(), usingLUT()};
  return values;
}

std::vector<PipelineFormationType> PipelineFormationType::supported(const std::optional<PipelineInputType>& input) {
  if (!input) return {};
  if (input->isDisplayDomain()) return {nothing()};
  return {using2499(), usingLUT()};
}

bool isOrderedBefore(const PipelineInputType& a, const PipelineInputType& b) {
  // A display-domain value yields an empty optional, so a comparison with one on either side is
  // false in both directions.
  auto x = a.asOpenDomain();
  auto y = b.asOpenDomain();
  return x && y && isOrderedBefore(*x, *y);
}

bool isOrderedBefore(const PipelineFormationType& a, const PipelineFormationType& b) {
  auto x = a.asOpenDomain();
  auto y = b.asOpenDomain();
  return x && y && isOrderedBefore(*x, *y);
}

const std::array<PipelineDescriptor, 5>& PipelineDescriptor::allValues() {
  static const std::array<PipelineDescriptor, 5> values{displayDomain(), ciRAW2499(), ciRAWLUT(), libRAW2499(),
                                                        libRAWLUT()};
  return values;
}

std::optional<PipelineDescriptor> PipelineDescriptor::make(const std::optional<PipelineInputType>& input,
                                                           const std::optional<PipelineFormationType>& formation) {
  if (!input) return std::nullopt;
  auto openInput = input->asOpenDomain();
  if (!openInput) return displayDomain();
  // `openFormation` stays empty for a missing formation and also for `nothing`, whose
  // asOpenDomain() is empty; both end in the fallback. For example, usingCIRAW with `nothing`
  // gives ciRAW2499.
  std::optional<OpenDomainFormationType> openFormation;
  if (formation) openFormation = formation->asOpenDomain();
  return openDomain(*openInput, openFormation.value_or(OpenDomainFormationType::using2499));
}

PipelineInputType PipelineDescriptor::inputType() const {
  if (auto open = asOpenDomain()) return PipelineInputType::openDomain(open->input);
  // The variant has two cases, so when the open-domain one is absent the display-domain one can be
  // dereferenced.
  return PipelineInputType::displayDomain(asDisplayDomain()->input);
}

PipelineFormationType PipelineDescriptor::formationType() const {
  if (auto open = asOpenDomain()) return PipelineFormationType::openDomain(open->formation);
  return PipelineFormationType::displayDomain(asDisplayDomain()->formation);
}

// `make` is empty only for a missing input, and here one is always passed, so the dereference
// holds. libRAWLUT set to usingCIRAW becomes ciRAWLUT, but a detour through the display domain
// drops the lookup table and comes back with using2499.
void PipelineDescriptor::setInputType(const PipelineInputType& input) { *this = *make(input, formationType()); }

void PipelineDescriptor::setFormationType(const PipelineFormationType& formation) {
  *this = *make(inputType(), formation);
}

}  // namespace pelora
