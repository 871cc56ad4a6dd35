/*
 * Measures and restores the lens-correction switches against one shared default, so after reset()
 * isModified() returns false.
 */
#include "EditsModel/EditLensCorrections.h"

namespace pelora {

const EditLensCorrections& EditLensCorrections::defaultValue() {
  static const EditLensCorrections value{};
  return value;
}

bool EditLensCorrections::isModified() const { return !(*this == defaultValue()); }
void EditLensCorrections::reset() { *this = defaultValue(); }

}  // namespace pelora
