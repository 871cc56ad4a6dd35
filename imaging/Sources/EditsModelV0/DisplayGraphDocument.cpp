/*
 * Builds a fresh display grading with a newly generated id and starting amounts.
 */
#include "EditsModelV0/DisplayGraphDocument.h"

#include "Dependencies/BuiltinDependencies.h"

namespace pelora::v0 {

DisplayGraphDocument::Grading DisplayGraphDocument::Grading::newGrading() {
  Grading grading;
  grading.id = dependency<UUIDGenerator>()();
  grading.name = "Color Grade";
  // Needed because a default record holds 0; make also leaves each parameter's own flag on.
  grading.values.gain = Gain::make(1.0);
  grading.values.lift = Lift::make(0.0);
  grading.values.offset = Offset::make(0.0);
  grading.values.power = Power::make(1.0);
  grading.values.saturation = Saturation::make(1.0);
  grading.branch = true;
  return grading;
}

}  // namespace pelora::v0
