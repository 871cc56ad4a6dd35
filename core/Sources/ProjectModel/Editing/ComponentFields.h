// The column groups in which an edit and a look store their components:
// balance, formation, geometry, input and intermediate graphs of an edit,
// formation and look graph of a look. Each group names its own columns.
#pragma once

#include <optional>

#include "BalanceModel/BalanceContext.h"
#include "Coding/Coding.h"
#include "CropModel/CropSettings.h"
#include "DatabaseTables/TableStatements.h"
#include "EditsModel/EditLensCorrections.h"
#include "EditsModel/Edits.h"
#include "EditsModel/Tools/IntermediateGraph.h"
#include "LensCorrectionsModel/LensCorrectionType.h"
#include "PipelineModel/PipelineDescriptor.h"
#include "ProjectModel/StoredValues.h"

namespace pelora {

// Decoding hinges on inputType: without it inputComponent yields no component, whatever the other
// three columns hold.
struct InputComponentFields {
  std::optional<PipelineInputType> inputType;
  std::optional<EditInputs> inputs;
  // Filled from the support's preferred correction on a new photo's first edit; setComponents
  // never overwrites it, while setInputComponent does.
  std::optional<LensCorrectionType> lensCorrectionType;
  std::optional<EditLensCorrections> lensCorrections;

  // A template, as PELORA_FIELDS makes field lists: only the units that read
  // or write the table build its column descriptors.
  template <class R = InputComponentFields>
  static constexpr auto tableColumns() {
    // named() gives the SQL column where it differs from the member, and json() keeps the value as
    // JSON text.
    return std::tuple{column("inputType", &R::inputType).named("editsInputType").json(),
                      column("inputs", &R::inputs).named("editsInputs").json(),
                      column("lensCorrectionType", &R::lensCorrectionType).named("editsLensCorrectionType").json(),
                      column("lensCorrections", &R::lensCorrections).named("editsLensCorrections").json()};
  }
  // The coded fields are derived from tableColumns, so a member left out of that list is left out
  // here too.
  template <class Record = InputComponentFields>
  static constexpr auto codingFields() { return codingFieldsFromColumns<Record>(); }
  bool operator==(const InputComponentFields&) const = default;
};

// Every field optional except the switch, which is on by default.
struct BalanceComponentFields {
  // Without this and both defaults balanceComponent returns neither context nor values, so a row
  // with only a contrast of 0.3 decodes as having none.
  std::optional<BalanceContextType> contextType;
  std::optional<double> contrast;
  // Not optional: an absent component is stored with the switch on, so a default-constructed group
  // equals the encoding of no component.
  bool isEnabled = true;
  std::optional<double> exposure;
  std::optional<double> highlights;
  std::optional<double> saturation;
  std::optional<double> shadows;
  // Temperature and tint depend on the context kind: setBalanceAdjustments writes NULL to rows
  // outside the source's context family instead of carrying the number over.
  std::optional<double> temperature;
  std::optional<double> tint;
  std::optional<double> defaultTemperature;
  std::optional<double> defaultTint;

  template <class R = BalanceComponentFields>
  static constexpr auto tableColumns() {
    return std::tuple{column("contextType", &R::contextType).named("balanceContextType"),
                      column("contrast", &R::contrast).named("balanceContrast"),
                      column("isEnabled", &R::isEnabled).named("balanceEnabled").defaulted(),
                      column("exposure", &R::exposure).named("balanceExposure"),
                      column("highlights", &R::highlights).named("balanceHighlights"),
                      column("saturation", &R::saturation).named("balanceSaturation"),
                      column("shadows", &R::shadows).named("balanceShadows"),
                      column("temperature", &R::temperature).named("balanceTemperature"),
                      column("tint", &R::tint).named("balanceTint"),
                      column("defaultTemperature", &R::defaultTemperature),
                      column("defaultTint", &R::defaultTint)};
  }
  template <class Record = BalanceComponentFields>
  static constexpr auto codingFields() { return codingFieldsFromColumns<Record>(); }
  // An absent value equals only another absent one, so a NULL contrast and a stored default
  // contrast compare unequal although balanceComponent reads both alike.
  bool operator==(const BalanceComponentFields&) const = default;
};

// The looks table uses the same two column names, so a query joining edits and looks must qualify
// them.
struct FormationComponentFields {
  std::optional<PipelineFormationType> formationType;
  std::optional<EditFormations> formations;

  template <class R = FormationComponentFields>
  static constexpr auto tableColumns() {
    return std::tuple{column("formationType", &R::formationType).named("editsFormationType").json(),
                      column("formations", &R::formations).named("editsFormations").json()};
  }
  template <class Record = FormationComponentFields>
  static constexpr auto codingFields() { return codingFieldsFromColumns<Record>(); }
  bool operator==(const FormationComponentFields&) const = default;
};

// A group with every column NULL still decodes to a complete GeometryComponent made of defaults,
// so a missing crop and a default crop read the same.
struct GeometryComponentFields {
  std::optional<CropCenter> cropCenter;
  std::optional<CropRatio> cropRatio;
  // NULL reads as on, so turning the automatic crop off takes a stored false.
  std::optional<bool> cropIsAutoCrop;
  std::optional<bool> cropIsRatioConstrained;
  // In radians and clamped on decoding: a stored 1.0 reads as pi/4, about 0.785.
  std::optional<double> cropRotation;
  std::optional<double> cropScaleAfterFit;
  std::optional<CropOrientation> cropOrientation;
  // NULL decodes to 1 here and to 0 for the three perspective values below.
  std::optional<double> perspectiveDesqueeze;
  std::optional<double> perspectiveLensShiftH;
  std::optional<double> perspectiveLensShiftV;
  std::optional<double> perspectiveShear;

  template <class R = GeometryComponentFields>
  static constexpr auto tableColumns() {
    return std::tuple{column("cropCenter", &R::cropCenter).json(),
                      column("cropRatio", &R::cropRatio).json(),
                      column("cropIsAutoCrop", &R::cropIsAutoCrop),
                      column("cropIsRatioConstrained", &R::cropIsRatioConstrained),
                      column("cropRotation", &R::cropRotation),
                      column("cropScaleAfterFit", &R::cropScaleAfterFit),
                      column("cropOrientation", &R::cropOrientation),
                      column("perspectiveDesqueeze", &R::perspectiveDesqueeze),
                      column("perspectiveLensShiftH", &R::perspectiveLensShiftH),
                      column("perspectiveLensShiftV", &R::perspectiveLensShiftV),
                      column("perspectiveShear", &R::perspectiveShear)};
  }
  template <class Record = GeometryComponentFields>
  static constexpr auto codingFields() { return codingFieldsFromColumns<Record>(); }
  bool operator==(const GeometryComponentFields&) const = default;
};

// The graphs are written as a pair, but the struct can hold one alone, so code filling it by hand
// must keep both or neither.
struct IntermediateComponentFields {
  std::optional<IntermediateGraph> preLookGraph;
  std::optional<IntermediateGraph> postLookGraph;

  template <class R = IntermediateComponentFields>
  static constexpr auto tableColumns() {
    // The numbered columns fix the side of the look: 1 before it, 2 after. Both members have one
    // type, so swapping them would still compile and silently exchange stored graphs.
    return std::tuple{column("preLookGraph", &R::preLookGraph).named("editsGraph1").json(),
                      column("postLookGraph", &R::postLookGraph).named("editsGraph2").json()};
  }
  template <class Record = IntermediateComponentFields>
  static constexpr auto codingFields() { return codingFieldsFromColumns<Record>(); }
  bool operator==(const IntermediateComponentFields&) const = default;
};

// The look's formation and look graph; its empty value (all three absent) is
// the declared default of the looks table's group.
struct LookComponentFields {
  std::optional<PipelineFormationType> formationType;
  std::optional<EditFormations> formations;
  std::optional<IntermediateGraph> graph;

  // A static data member could not be initialised in the class body, where the struct is still
  // incomplete. The value is built once, on the first call, and callers share it by reference.
  static const LookComponentFields& empty() {
    static const LookComponentFields value{};
    return value;
  }

  template <class R = LookComponentFields>
  static constexpr auto tableColumns() {
    return std::tuple{column("formationType", &R::formationType).named("editsFormationType").json(),
                      column("formations", &R::formations).named("editsFormations").json(),
                      column("graph", &R::graph).named("editsLookGraph").json()};
  }
  template <class Record = LookComponentFields>
  static constexpr auto codingFields() { return codingFieldsFromColumns<Record>(); }
  bool operator==(const LookComponentFields&) const = default;
};

}  // namespace pelora
