/*
 * Supplies two ready-made version-0 documents, each built once on the first call and returned by
 * const reference to a function-local static, so callers share one instance.
 */
#include "EditsModelV0/PipelineInputsDocument.h"

namespace pelora::v0 {

const DisplayDomainInputDocument& DisplayDomainInputDocument::neutral() {
  static const DisplayDomainInputDocument value = [] {
    DisplayDomainInputDocument document;
    document.values.exposure = Exposure::make(0.0);
    document.values.offset = Offset::make(0.0);
    document.values.temperature = Temperature::make(0.0);
    document.values.tint = Tint::make(0.0);
    document.branch = true;
    return document;
  }();
  return value;
}

const LensCorrectionsDocument& LensCorrectionsDocument::allEnabled() {
  // The braces follow declaration order: the overall switch, the DNG group, then the Lensfun
  // group.
  static const LensCorrectionsDocument value{true, {true}, {true, true, true}};
  return value;
}

}  // namespace pelora::v0
