// `Edits`: the edit document of one photo. It groups the settings into five
// containers (inputs per decoding path, formations, look graphs, geometry,
// lens-correction switches) beside the chosen pipeline input and formation,
// the base grade and the lens-correction source; every container and the
// document carry a switch. Renderers receive `EffectiveValue<Edits>(edits)`
// and walk down it, so anything switched off reaches them as its default.
//
// The document has no JSON form: the project database stores its containers
// (each has one) inside the edit's components.
#pragma once

#include <optional>

#include "Coding/SharedDefault.h"
#include "EditsModel/CodedOnce.h"
#include "EditsModel/Control.h"
#include "EditsModel/EditGeometry.h"
#include "EditsModel/EditLensCorrections.h"
#include "EditsModel/FormationUsing2499.h"
#include "EditsModel/FormationUsingLUT.h"
#include "EditsModel/InputUsingCIRAW.h"
#include "EditsModel/InputUsingDisplayDomain.h"
#include "EditsModel/InputUsingLibRAW.h"
#include "EditsModel/Tools/BaseGrade.h"
#include "EditsModel/Tools/Denoise.h"
#include "EditsModel/Tools/IntermediateGraph.h"
#include "LensCorrectionsModel/LensCorrectionType.h"
#include "PipelineModel/PipelineDescriptor.h"

namespace pelora {

// The input settings, one record per decoding path, and denoising. All three
// records stay whatever the pipeline; renderers use the one that matches it.
struct EditInputs {
  InputUsingDisplayDomain displayDomain = InputUsingDisplayDomain::defaultValue();
  InputUsingCIRAW openDomainFromCIRAW = InputUsingCIRAW::defaultValue();
  InputUsingLibRAW openDomainFromLibRAW = InputUsingLibRAW::defaultValue();
  Control<Denoise> denoise = Control<Denoise>::defaultValue();
  bool isEnabled = true;

  PELORA_FIELDS(EditInputs, displayDomain, openDomainFromCIRAW, openDomainFromLibRAW, denoise, isEnabled)
  // Member-wise, compiled once in Edits.cpp: every edit comparison reaches it.
  friend bool operator==(const EditInputs&, const EditInputs&);
  static const EditInputs& defaultValue();
};

// The settings of both formations; the pipeline's formation type selects one.
// Each starts as its type's default (`usingLUT{}` equals
// FormationUsingLUT::defaultValue()): copying the shared default in an
// initialiser would build the cube source's copy in every includer.
struct EditFormations {
  FormationUsing2499 using2499 = FormationUsing2499::defaultValue();
  FormationUsingLUT usingLUT{};
  bool isEnabled = true;

  // Copying, moving and destroying the formations runs the cube source's
  // variant machinery: defined once, in Edits.cpp.
  EditFormations();
  EditFormations(const EditFormations&);
  EditFormations(EditFormations&&) noexcept;
  EditFormations& operator=(const EditFormations&);
  EditFormations& operator=(EditFormations&&) noexcept;
  ~EditFormations();

  PELORA_FIELDS(EditFormations, using2499, usingLUT, isEnabled)
  // Member-wise, compiled once in Edits.cpp: every edit comparison reaches it.
  friend bool operator==(const EditFormations&, const EditFormations&);
  static const EditFormations& defaultValue();
};

// The three look graphs: the look's nodes, those before it and those after.
struct EditIntermediates {
  IntermediateGraph lookGraph = IntermediateGraph::defaultValue();
  IntermediateGraph preLookGraph = IntermediateGraph::defaultValue();
  IntermediateGraph postLookGraph = IntermediateGraph::defaultValue();
  bool isEnabled = true;

  PELORA_FIELDS(EditIntermediates, lookGraph, preLookGraph, postLookGraph, isEnabled)
  // Member-wise, compiled once in Edits.cpp: every edit comparison reaches it.
  friend bool operator==(const EditIntermediates&, const EditIntermediates&);
  static const EditIntermediates& defaultValue();
};

struct Edits {
  std::optional<PipelineInputType> inputType;
  std::optional<PipelineFormationType> formationType;
  Control<BaseGrade> baseGrade = Control<BaseGrade>::defaultValue();
  EditFormations formations{};  // EditFormations::defaultValue(), not copied
  EditGeometry geometry = EditGeometry::defaultValue();
  EditInputs inputs = EditInputs::defaultValue();
  EditIntermediates intermediates = EditIntermediates::defaultValue();
  std::optional<LensCorrectionType> lensCorrectionType;
  EditLensCorrections lensCorrections = EditLensCorrections::defaultValue();
  bool isEnabled = true;

  // Building, copying, moving and destroying a document runs every
  // container's and setting's own: defined once, in Edits.cpp.
  Edits();
  Edits(const Edits&);
  Edits(Edits&&) noexcept;
  Edits& operator=(const Edits&);
  Edits& operator=(Edits&&) noexcept;
  ~Edits();

  static const Edits& defaultValue();

  // The descriptor of `inputType` and `formationType`: none without an input
  // type; the display domain for a display-domain input; an open-domain
  // input with its open-domain formation, or with the 2499 transform when
  // the formation is absent or the display-domain one.
  std::optional<PipelineDescriptor> pipelineDescriptor() const;

  // Member-wise, compiled once in Edits.cpp.
  friend bool operator==(const Edits&, const Edits&);
  template <class Hasher>
  void hashInto(Hasher& hasher) const {
    hasher.combine(inputType);
    hasher.combine(formationType);
    hasher.combine(baseGrade);
    hasher.combine(formations);
    hasher.combine(geometry);
    hasher.combine(inputs);
    hasher.combine(intermediates);
    hasher.combine(lensCorrectionType);
    hasher.combine(lensCorrections);
    hasher.combine(isEnabled);
  }
};

PELORA_CODED_ONCE(EditInputs)
PELORA_CODED_ONCE(EditFormations)
PELORA_CODED_ONCE(EditIntermediates)
PELORA_HASHED_ONCE(Edits)

}  // namespace pelora
