#include "ProjectModel/Tables/ProjectLooks.h"

#include "Dependencies/BuiltinDependencies.h"
#include "ProjectModel/Editing/AssignedValues.h"
#include "ProjectModel/Editing/ComponentColumns.h"
#include "ProjectModel/Editing/EditVersion.h"
#include "ProjectModel/Tables/CompiledRecords.h"

namespace pelora {

SQLAssignments ProjectLookUpdates::setResolvedLook(const ResolvedLook& look) {
  SQLAssignments assignments = setLook(look);
  assignments.push_back(stampNewEditVersion());
  return assignments;
}

SQLAssignments ProjectLookUpdates::setLookComponentFields(const LookComponentFields& fields) {
  return {assign("editsFormationType", boundJSON(fields.formationType)),
          assign("editsFormations", boundJSON(fields.formations)), assign("editsLookGraph", boundJSON(fields.graph)),
          stampNewEditVersion()};
}

namespace {

template <class Adjust>
ResolvedLook sampleResolvedLook(Adjust adjust) {
  FilmResponse filmResponse = FilmResponse::defaultValue();
  adjust(filmResponse);
  ResolvedLook look = ResolvedLook::defaultValue();
  look.graph = IntermediateGraph({IntermediateNode(dependency<UUIDGenerator>()(), filmResponse, true)});
  return look;
}

}  // namespace

namespace {

// Both samples are built together, so that their nodes take consecutive ids
// from one generator: built apart, at first uses under two generators (two
// tests, each with a fresh one), they could get the same id.
struct SampleLooks {
  ResolvedLook a;
  ResolvedLook b;
};

const SampleLooks& sampleLooks() {
  static const SampleLooks looks{
      sampleResolvedLook([](FilmResponse& f) {
        f.contrast.value.amount = 0.21;
        f.displayBlackTarget.value.amount = 0.03;
        f.temperature.value.amount = -0.31;
        f.temperatureSkew.value.amount = 0.37;
      }),
      sampleResolvedLook([](FilmResponse& f) { f.contrast.value.amount = 0.7; }),
  };
  return looks;
}

}  // namespace

const ResolvedLook& ResolvedLookSamples::sampleA() { return sampleLooks().a; }

const ResolvedLook& ResolvedLookSamples::sampleB() { return sampleLooks().b; }

}  // namespace pelora
