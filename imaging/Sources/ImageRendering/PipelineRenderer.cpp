/*
 * Builds the two halves of a render from one value and chains them. Pixels go from the
 * native-domain renderer into a NativeDomainImage, through the display-domain renderer, and then
 * through a Lanczos resampling unless the native size is asked for. The render overloads enter
 * this path at different points: with a finished image, with a decoded one, or with nothing but
 * the source. The export overload runs the whole path and then strips the orientation entries from
 * the image properties.
 */
#include "ImageRendering/PipelineRenderer.h"

#include "Coding/Hashing.h"
#include "Coding/JSON.h"
#include "Coding/JSONDocument.h"

namespace pelora {

PipelineRenderer PipelineRenderer::withInstanceId(ResourceInstanceID id) const {
  PipelineRenderer copy = *this;
  copy.instanceId = std::move(id);
  return copy;
}

NativeDomainRenderer PipelineRenderer::nativeDomainRenderer() const {
  // The state of the whole edit is the parent state of the records below, so one disabled edit
  // switches off inputs and lens corrections together, whatever their own switches say.
  const bool effective = edits.isEnabled();
  const Edits& document = edits.base;
  const PipelineInputType inputType = pipelineDescriptor.inputType();
  // The values are matched to the parameter fields by position, so their order must follow the
  // declaration of NativeDomainRenderParameters.
  NativeDomainRenderParameters params{
      inputType,
      source,
      static_cast<std::uint32_t>(exifOrientation(config.orientation(inputType).value_or(ImageOrientation::up))),
      config.lensCorrections,
      EffectiveValue<EditInputs>(document.inputs, document.inputs.isEnabled, effective),
      effective ? document.lensCorrectionType : std::nullopt,
      EffectiveValue<EditLensCorrections>(document.lensCorrections, document.lensCorrections.isEnabled, effective),
      appliedPerspective(edits)};
  return NativeDomainRenderer(std::move(params));
}

DisplayDomainRenderer PipelineRenderer::makeDisplayDomainRenderer(
    NativeDomainImage nativeDomainImage, const ResourcePack& resourcePack,
    const DisplayDomainRenderConfiguration& configuration) const {
  DisplayDomainRenderProcess process(pipelineDescriptor, config);
  // Every call draws a fresh random identifier, so two renderers made from equal inputs still
  // differ in it.
  return DisplayDomainRenderer{UUID::random(), std::move(nativeDomainImage), std::move(process), edits, resourcePack,
                               configuration};
}

ManagedImage PipelineRenderer::render(const ManagedImage& image, const ResourcePack& resourcePack,
                                      const DisplayDomainRenderConfiguration& configuration) const {
  NativeDomainImage wrapped = pipelineDescriptor.isDisplayDomain() ? NativeDomainImage::displayDomain(image)
                                                                   : NativeDomainImage::openDomain(image);
  return makeDisplayDomainRenderer(std::move(wrapped), resourcePack, configuration).render();
}

ManagedImage PipelineRenderer::render(const NativeDomainImage& nativeDomainImage, const ImageSize& size,
                                      const ResourcePack& resourcePack,
                                      const DisplayDomainRenderConfiguration& configuration) const {
  const ManagedImage rendered = makeDisplayDomainRenderer(nativeDomainImage, resourcePack, configuration).render();
  // The native size returns early, which avoids a needless resampling pass.
  if (size.kind() == ImageSize::Kind::native) return rendered;
  return ManagedImage(withLanczosScaleImageSize(rendered.ciImage, size), rendered.colorSpace);
}

ManagedImage PipelineRenderer::render(const ImageSize& size, const ResourcePack& resourcePack,
                                      const DisplayDomainRenderConfiguration& configuration) const {
  std::optional<NativeDomainImage> decoded = renderNativeDomain();
  std::optional<DisplayDomainRenderer> renderer;
  // The renderer is built in a try block so that a failure releases the decoded image here, before
  // handlers further up run.
  try {
    renderer.emplace(makeDisplayDomainRenderer(std::move(*decoded), resourcePack, configuration));
  } catch (...) {
    decoded.reset();  // let go of the decoded pixels before the error travels on
    throw;
  }
  // The optional still holds an object after the move. Clearing it before render leaves this
  // function no handle of its own on the decoded image during the longest-lived step.
  decoded.reset();
  const ManagedImage rendered = renderer->render();
  if (size.kind() == ImageSize::Kind::native) return rendered;
  return ManagedImage(withLanczosScaleImageSize(rendered.ciImage, size), rendered.colorSpace);
}

ManagedImage PipelineRenderer::render(const ResourcePack& resourcePack) const {
  const ManagedImage rendered = render(ImageSize::native(), resourcePack, DisplayDomainRenderConfiguration::allEnabled());
  return ManagedImage(removingOrientationProperties(rendered.ciImage), rendered.colorSpace);
}

// Equality compares every member, so equal renderers feed equal values in here. The edit goes in
// as three parts: the document and its two flags.
std::size_t PipelineRenderer::hashValue() const {
  Hasher hasher;
  hasher.combine(pipelineDescriptor);
  hasher.combine(source);
  hasher.combine(config);
  hasher.combine(edits.base);
  hasher.combine(edits.isBaseEnabled);
  hasher.combine(edits.isParentEnabled);
  hasher.combine(instanceId.hashValue());
  return hasher.finalize();
}

ImagePtr removingOrientationProperties(const ImagePtr& image) {
  // A null image comes back as null, so callers need no check of their own.
  if (!image || !image->properties()) return image;
  Json properties = parseJSON(image->properties()->text());
  // Properties that are not a JSON object have no keys to remove, and erasing by key from them
  // would fail.
  if (!properties.is_object()) return image;
  properties.erase("Orientation");
  // Works on a nested dictionary and does nothing when it is absent or not an object. For example,
  // {"Orientation": 6, "{TIFF}": {"Orientation": 6, "Make": "A"}} ends as {"{TIFF}": {"Make":
  // "A"}}.
  const auto removeInside = [&](const char* dictionary, const char* key) {
    auto it = properties.find(dictionary);
    if (it != properties.end() && it->is_object()) it->erase(key);
  };
  removeInside("{TIFF}", "Orientation");
  removeInside("{IPTC}", "ImageOrientation");
  return image->settingProperties(JSONDocument::fromText(dumpJSON(properties)));
}

}  // namespace pelora
