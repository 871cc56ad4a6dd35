// The renderer of one decoded photo: from the decoded image, the render
// process (decoder and formation), the effective edit, the loaded resources
// and three switches it builds a photography pipeline of the matching
// transformer pairing, fills phase 1 with "Base", "Pre-Look", "Look" and
// "Post-Look", runs it and applies the final crop and orientation. A plain
// value, rendered once; nothing is cached between renders.
#pragma once

#include <exception>
#include <string>
#include <variant>

#include "Coding/UUID.h"
#include "CropModel/GeometryTransform.h"
#include "EditsModel/Edits.h"
#include "EditsModel/EffectiveValue.h"
#include "ImageRendering/RenderResources.h"
#include "ImageRenderingModel/ImageRenderingConfig.h"
#include "NativeDomainModel/NativeDomainImage.h"
#include "PhotographyPipeline/PipelinePhases.h"

namespace pelora {

// The rendering metadata lacks the part for the photo's decoder.
struct MissingDisplayDomainMetadataError : std::exception {
  const char* what() const noexcept override { return "MissingDisplayDomainMetadataError"; }
};
// The descriptor's formation cannot be read in the descriptor's domain.
struct InvalidFormationStepError : std::exception {
  const char* what() const noexcept override { return "InvalidFormationStepError"; }
};

class DisplayDomainRenderProcess {
 public:
  struct DisplayDomainFromCIImage {
    DisplayDomainFormationType formation;
    CIImageRenderingConfig config;
  };
  struct OpenDomainFromCIRAW {
    OpenDomainFormationType formation;
    CIRAWRenderingConfig config;
  };
  struct OpenDomainFromLibRAW {
    OpenDomainFormationType formation;
    LibRAWRenderingConfig config;
  };
  using Value = std::variant<DisplayDomainFromCIImage, OpenDomainFromCIRAW, OpenDomainFromLibRAW>;

  explicit DisplayDomainRenderProcess(Value value) : value_(std::move(value)) {}
  // By the descriptor's input: the configuration's part for that decoder
  // (MissingDisplayDomainMetadataError when absent, checked first) and the
  // formation read in the descriptor's domain (InvalidFormationStepError).
  DisplayDomainRenderProcess(const PipelineDescriptor& pipelineDescriptor, const ImageRenderingConfig& config);

  const Value& value() const { return value_; }
  // A readable form: the alternative, the formation and the size.
  std::string description() const;

  // The same alternative and payload: for the display domain the oriented
  // size's width and height; otherwise the formation and the whole
  // configuration.
  friend bool operator==(const DisplayDomainRenderProcess& a, const DisplayDomainRenderProcess& b);
  // The alternative's index, the formation's text, then the configuration.
  std::size_t hashValue() const;

 private:
  Value value_;
};

struct DisplayDomainRenderConfiguration {
  // Open-domain 2499 only: off runs the formation's conversions without the
  // transform.
  bool isEnableSceneToIntermediate = true;
  // Off leaves phase 1 empty: no base grade, no look graphs.
  bool isEnableIntermediatePhase = true;
  // Stored and compared; no step of the render reads it.
  bool isEnableDisplayPhase = true;

  static const DisplayDomainRenderConfiguration& allEnabled();
  static const DisplayDomainRenderConfiguration& allDisabled();
  static const DisplayDomainRenderConfiguration& withoutDisplayPhase();

  bool operator==(const DisplayDomainRenderConfiguration&) const = default;
  template <class H>
  void hashInto(H& hasher) const {
    hasher.combine(isEnableSceneToIntermediate);
    hasher.combine(isEnableIntermediatePhase);
    hasher.combine(isEnableDisplayPhase);
  }
};

// The perspective warp a decode applies for an edit: the stored warp when
// the edits are effective and the geometry, its perspective control and the
// inner settings control are all on; the identity otherwise.
PerspectiveWarpSettings appliedPerspective(const EffectiveValue<Edits>& edits);

struct DisplayDomainRenderer {
  UUID uuid = UUID::random();
  NativeDomainImage nativeDomainImage;
  DisplayDomainRenderProcess process;
  EffectiveValue<Edits> edits;
  ResourcePack resourcePack;
  DisplayDomainRenderConfiguration configuration;

  // Builds and runs the pipeline, then the final geometry: the effective
  // crop and orientation, its auto-crop limited by the warp the decode
  // actually applied. Throws MissingResourceError and the pipeline's
  // errors. A decoded image of the other domain than the process is a
  // programming error and stops the program.
  ManagedImage render() const;

  // The phase-1 chain of this renderer ("Base", "Pre-Look", "Look",
  // "Post-Look"), or an empty graph with the intermediate phase off.
  BitmapGraph phase1Graph() const;
  // The geometry handed to the look tools: the stored one (the default when
  // the edits are not effective), whatever its switches.
  GeometryTransform toolGeometry() const;
  // The geometry applied to the result.
  GeometryTransform finalGeometry() const;
};

}  // namespace pelora
