/*
 * Renders one decoded photo by pairing an input with an output transformer, running them around
 * the phase-1 graph and applying the geometry to the result. The process is fixed first, from the
 * pipeline descriptor and the rendering configuration, and holds exactly one decoder's settings.
 * `render` then picks the pairing from the image's domain, the process alternative and, for
 * open-domain images, the formation. The edits reach each step as effective values that carry
 * their switches along. Geometry is used twice, once for the look tools inside phase 1 and once on
 * the finished image, and the two follow different switches.
 */
#include "ImageRendering/DisplayDomainRenderer.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "Coding/Hashing.h"
#include "ImageRendering/LookNodes.h"
#include "ImageRendering/TransformerSettings.h"
#include "PhotographyPipeline/FormationTransformers.h"
#include "PhotographyPipeline/InputTransformers.h"

namespace pelora {

// ---------------------------------------------------------------- process

DisplayDomainRenderProcess::DisplayDomainRenderProcess(const PipelineDescriptor& pipelineDescriptor,
                                                       const ImageRenderingConfig& config)
    : value_([&]() -> Value {
        if (const auto display = pipelineDescriptor.asDisplayDomain()) {
          if (!config.ciImage) throw MissingDisplayDomainMetadataError();
          const auto formation = pipelineDescriptor.formationType().asDisplayDomain();
          if (!formation) throw InvalidFormationStepError();
          return DisplayDomainFromCIImage{*formation, *config.ciImage};
        }
        // A descriptor that is not display-domain is taken to be open-domain, so `open` is
        // dereferenced without a test.
        const auto open = pipelineDescriptor.asOpenDomain();
        if (open->input == OpenDomainInputType::usingLibRAW) {
          if (!config.libRAW) throw MissingDisplayDomainMetadataError();
          const auto formation = pipelineDescriptor.formationType().asOpenDomain();
          if (!formation) throw InvalidFormationStepError();
          return OpenDomainFromLibRAW{*formation, *config.libRAW};
        }
        // Each open-domain input other than `usingLibRAW` arrives here and needs the `ciRAW` part.
        if (!config.ciRAW) throw MissingDisplayDomainMetadataError();
        const auto formation = pipelineDescriptor.formationType().asOpenDomain();
        if (!formation) throw InvalidFormationStepError();
        return OpenDomainFromCIRAW{*formation, *config.ciRAW};
      }()) {}

std::string DisplayDomainRenderProcess::description() const {
  return std::visit(
      [](const auto& p) {
        using P = std::decay_t<decltype(p)>;
        std::string name = std::is_same_v<P, DisplayDomainFromCIImage> ? "displayDomainFromCIImage"
                           : std::is_same_v<P, OpenDomainFromCIRAW>    ? "openDomainFromCIRAW"
                                                                       : "openDomainFromLibRAW";
        return name + "(" + std::string(enumText(p.formation)) + ", " + p.config.orientedNativeSize.description() +
               ")";
      },
      value_);
}

bool operator==(const DisplayDomainRenderProcess& a, const DisplayDomainRenderProcess& b) {
  // Comparing the alternatives first is what allows the `std::get` calls on `b` below: they would
  // throw if `b` held another alternative.
  if (a.value_.index() != b.value_.index()) return false;
  if (const auto* display = std::get_if<DisplayDomainRenderProcess::DisplayDomainFromCIImage>(&a.value_)) {
    const auto& other = std::get<DisplayDomainRenderProcess::DisplayDomainFromCIImage>(b.value_);
    return display->config.orientedNativeSize == other.config.orientedNativeSize;
  }
  if (const auto* ciraw = std::get_if<DisplayDomainRenderProcess::OpenDomainFromCIRAW>(&a.value_)) {
    const auto& other = std::get<DisplayDomainRenderProcess::OpenDomainFromCIRAW>(b.value_);
    return ciraw->formation == other.formation && ciraw->config == other.config;
  }
  const auto& libraw = std::get<DisplayDomainRenderProcess::OpenDomainFromLibRAW>(a.value_);
  const auto& other = std::get<DisplayDomainRenderProcess::OpenDomainFromLibRAW>(b.value_);
  return libraw.formation == other.formation && libraw.config == other.config;
}

std::size_t DisplayDomainRenderProcess::hashValue() const {
  Hasher hasher;
  hasher.combine(value_.index());
  std::visit(
      [&](const auto& p) {
        hasher.combine(std::string(enumText(p.formation)));
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, DisplayDomainFromCIImage>) {
          hasher.combine(p.config.orientedNativeSize.width());
          hasher.combine(p.config.orientedNativeSize.height());
        } else {
          hasher.combine(p.config);
        }
      },
      value_);
  return hasher.finalize();
}

// ---------------------------------------------------------------- configuration

const DisplayDomainRenderConfiguration& DisplayDomainRenderConfiguration::allEnabled() {
  // The values are positional and follow the member order: scene-to-intermediate, intermediate
  // phase, display phase. Reordering the members would silently change all three presets.
  static const DisplayDomainRenderConfiguration value{true, true, true};
  return value;
}
const DisplayDomainRenderConfiguration& DisplayDomainRenderConfiguration::allDisabled() {
  static const DisplayDomainRenderConfiguration value{false, false, false};
  return value;
}
const DisplayDomainRenderConfiguration& DisplayDomainRenderConfiguration::withoutDisplayPhase() {
  static const DisplayDomainRenderConfiguration value{true, true, false};
  return value;
}

// ---------------------------------------------------------------- geometry

PerspectiveWarpSettings appliedPerspective(const EffectiveValue<Edits>& edits) {
  const EditGeometry& geometry = edits.base.geometry;
  // Four switches in a row, from the whole edit down to the settings inside the perspective
  // control; a single one that is off gives the default settings.
  if (edits.isEnabled() && geometry.isEnabled && geometry.perspective.isEnabled &&
      geometry.perspective.value.settings.isEnabled) {
    return geometry.perspective.value.settings.value;
  }
  return Perspective::defaultSettings();
}

GeometryTransform DisplayDomainRenderer::toolGeometry() const {
  // Only the switch of the whole edit is asked here. With the edits on and the geometry switched
  // off, the look tools still get the stored geometry, whereas `finalGeometry` passes the switch
  // on with its branch.
  const EditGeometry& geometry = edits.isEnabled() ? edits.base.geometry : EditGeometry::defaultValue();
  return geometry.geometryTransform();
}

GeometryTransform DisplayDomainRenderer::finalGeometry() const {
  GeometryTransform transform = geometryTransform(edits.branch(&Edits::geometry));
  // The auto-crop follows the warp the decode applied, which also honours the
  // inner settings switch of the perspective.
  transform.crop.perspective = appliedPerspective(edits);
  return transform;
}

// ---------------------------------------------------------------- phases

BitmapGraph DisplayDomainRenderer::phase1Graph() const {
  BitmapGraph graph;
  // The returned graph has no nodes at all, which differs from the full chain with its nodes
  // disabled.
  if (!configuration.isEnableIntermediatePhase) return graph;
  // The base grade hangs on the switch of the whole edit, the looks additionally on that of the
  // intermediates, so the two are kept apart.
  const bool effective = edits.isEnabled();
  const EffectiveValue<EditIntermediates> intermediates = edits.branch(&Edits::intermediates);
  const bool inForce = intermediates.isEnabled();
  const GeometryTransform geometry = toolGeometry();
  // A node that is not in force is still appended with its flag off, so the chain has the same
  // four positions for each edit. The ids are random, so two calls give graphs with different ids.
  graph.append(BitmapNode(UUID::random(), "Base", effective,
                          BitmapFilterNode(UUID::random(), std::nullopt, baseGradeFunction(edits))));
  const auto lookNode = [&](const char* name, const IntermediateGraph& look) {
    // The look's own switch and that of the branch above it go in separately, and the node's flag
    // is read back from the combined value.
    const EffectiveValue<IntermediateGraph> value(look, look.isEnabled, inForce);
    return BitmapNode(UUID::random(), name, value.isEnabled(), lookGraph(value, geometry));
  };
  // The pre-look graph runs before the look graph, whatever the record's order.
  graph.append(lookNode("Pre-Look", intermediates.base.preLookGraph));
  graph.append(lookNode("Look", intermediates.base.lookGraph));
  graph.append(lookNode("Post-Look", intermediates.base.postLookGraph));
  return graph;
}

// ---------------------------------------------------------------- render

namespace {

template <class InputTransformer, class OutputTransformer>
PhotoPipelineOutput run(const DisplayDomainRenderer& renderer, InputTransformer input, OutputTransformer output,
                        const typename InputTransformer::Input& value) {
  // Phase 1 is the only phase given content; phases 2 and 3 are default-constructed. The graph is
  // built anew for each run.
  Phase1 phase1{renderer.phase1Graph()};
  // Held through the interface that depends only on the input type, so `render` is called alike
  // for each output transformer.
  const std::unique_ptr<const PhotographyPipelineInputting<typename InputTransformer::Input>> pipeline =
      std::make_unique<PhotographyPipeline<InputTransformer, OutputTransformer>>(
          std::move(phase1), Phase2{}, Phase3{}, std::move(input), std::move(output));
  return pipeline->render(value);
}

template <class InputTransformer>
PhotoPipelineOutput runOpenDomain(const DisplayDomainRenderer& renderer, OpenDomainFormationType formation,
                                  InputTransformer input, const OpenDomainInput& value) {
  const EffectiveValue<EditFormations> formations = renderer.edits.branch(&Edits::formations);
  // The formation picks the output transformer, while the input transformer was already chosen by
  // the decoder. Only the LUT branch uses the resource pack, and only the 2499 branch reads the
  // scene-to-intermediate switch.
  if (formation == OpenDomainFormationType::usingLUT) {
    OpenDomainLUTTransformer output =
        makeOpenDomainLUTTransformer(formations.part(&EditFormations::usingLUT), renderer.resourcePack);
    return run(renderer, std::move(input), std::move(output), value);
  }
  OpenDomain2499Transformer output = makeOpenDomain2499Transformer(
      formations.part(&EditFormations::using2499), renderer.configuration.isEnableSceneToIntermediate);
  return run(renderer, std::move(input), std::move(output), value);
}

// Being `[[noreturn]]`, it lets the lambda in `render` end its open-domain branch without
// returning a value.
[[noreturn]] void unsupportedProcess(const std::string& text) {
  std::fprintf(stderr, "Fatal error: Unsupported process %s\n", text.c_str());
  std::abort();
}

}  // namespace

ManagedImage DisplayDomainRenderer::render() const {
  const EffectiveValue<EditInputs> inputs = edits.branch(&Edits::inputs);
  const ManagedImage& image = nativeDomainImage.managedImage();
  PhotoPipelineOutput output = [&] {
    // The image's domain is tested before the process, and both must agree. An open-domain image
    // with a LibRAW process and the LUT formation, for example, fails the first `get_if`, passes
    // the second and runs the LibRAW input transformer with the LUT output transformer.
    if (nativeDomainImage.domain() == NativeDomainImage::Domain::openDomain) {
      if (const auto* ciraw = std::get_if<DisplayDomainRenderProcess::OpenDomainFromCIRAW>(&process.value())) {
        return runOpenDomain(*this, ciraw->formation,
                             makeCIRAWInputTransformer(ciraw->config, inputs.part(&EditInputs::openDomainFromCIRAW)),
                             OpenDomainInput{image});
      }
      if (const auto* libraw = std::get_if<DisplayDomainRenderProcess::OpenDomainFromLibRAW>(&process.value())) {
        return runOpenDomain(
            *this, libraw->formation,
            makeLIBRAWInputTransformer(libraw->config, inputs.part(&EditInputs::openDomainFromLibRAW)),
            OpenDomainInput{image});
      }
      unsupportedProcess(process.description());
    }
    // A display-domain image accepts only the CIImage alternative; this check comes before any
    // transformer is built.
    if (!std::holds_alternative<DisplayDomainRenderProcess::DisplayDomainFromCIImage>(process.value())) std::abort();
    // The same transformer type stands at both ends of the display-domain pipeline. `run` takes an
    // input and an output by value, so two are made from the same part of the edit and their
    // settings agree.
    const DisplayDomain2499Transformer transformer =
        makeDisplayDomain2499Transformer(inputs.part(&EditInputs::displayDomain));
    return run(*this, transformer, makeDisplayDomain2499Transformer(inputs.part(&EditInputs::displayDomain)),
               DisplayDomainInput{image});
  }();
  // The geometry comes last, on the formed picture, so phase 1 sees the uncropped image. It works
  // on the bare `ciImage`, so the colour space of the output has to be attached again.
  return ManagedImage(finalGeometry().apply(output.image.ciImage), output.image.colorSpace);
}

}  // namespace pelora
