#include "EditsModel/EditLensCorrections.h"

namespace pelora {

const EditLensCorrections& EditLensCorrections::defaultValue() {
  static const EditLensCorrections value{};
  return value;
}

}  // namespace pelora
