/*
 * Applies one chosen lens correction to an image, working in the stored orientation because the
 * correction data describes the photo as stored. `applyingLensCorrections` turns the image back,
 * hands it to one of the three correct functions and turns the result forward again. Each of those
 * returns the very pointer it was given when it has nothing to do, and the caller relies on that
 * to skip the second turn. The renderers come from process-wide caches, so rendering takes no
 * renderer from the caller.
 */
#include "LensCorrectionsRendering/LensCorrectionsRendering.h"

#include <chrono>

#include "ImageEngine/Orientation.h"
#include "Logging/Logger.h"

namespace pelora {

namespace {

const Logger& logger() {
  static const Logger instance("LensCorrections");
  return instance;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  // The steady clock never runs backwards, so a change of the system time cannot distort the
  // result; 1,500,000,000 ns gives 1.5.
  const auto nanoseconds =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
  return static_cast<double>(nanoseconds) / 1e9;
}

int validOrientation(std::uint32_t orientation) {
  // Both 0 and 9 become 1, so the inverse and the final turn work from the same valid value.
  return orientation >= 1 && orientation <= 8 ? static_cast<int>(orientation) : 1;
}

// Right (6) and left (8) undo each other; every other orientation undoes itself.
int inverseOrientation(int orientation) {
  if (orientation == 6) return 8;
  if (orientation == 8) return 6;
  return orientation;
}

bool isActive(const EffectiveValue<EditLensCorrections>& corrections, bool controlEnabled) {
  return corrections.isBaseEnabled && corrections.isParentEnabled && controlEnabled;
}

// A disabled switch counts as its default, and every default is on.
template <class Switch>
bool isOn(const Control<Switch>& control) {
  // Disabling a switch's control therefore turns that step on, even if its stored value is off;
  // disabling the whole group is what stops the correction.
  return control.isEnabled ? control.value.isOn : Switch::defaultIsOn;
}

ImagePtr renderInstructions(const ImagePtr& image, const std::vector<DNGOpcodeInstruction>& instructions,
                            const char* label) {
  // Started before the cache lookup, so the logged time also covers creating the renderer when the
  // lookup has to make it.
  const auto start = std::chrono::steady_clock::now();
  const auto cached = CachedDNGOpcodeRenderer::kernelCache().kernel(KernelDevice::systemDefault());
  auto rendered = cached->renderer.render(image, instructions);
  logger().info("Apply %s in %fs", label, secondsSince(start));
  return rendered;
}

ImagePtr correctDNG(const ImagePtr& image, const LensCorrectionsMetadata& metadata,
                    const EffectiveValue<EditLensCorrections>& corrections) {
  const auto& group = corrections.base.dngCorrections;
  if (!isActive(corrections, group.isEnabled) || !isOn(group.value.stage2)) return image;
  // Tests the stored list, not the effective one: a list holding only negligible steps is still
  // rendered here, although `LensCorrectionsSupport` would not offer it.
  if (!metadata.dngOpcodeInstructions || metadata.dngOpcodeInstructions->empty()) return image;
  return renderInstructions(image, *metadata.dngOpcodeInstructions, "dng opcodes");
}

ImagePtr correctEmbedded(const ImagePtr& image, const LensCorrectionsMetadata& metadata,
                         const EffectiveValue<EditLensCorrections>& corrections) {
  const auto& group = corrections.base.embeddedCorrections;
  const bool distortion = isOn(group.value.distortion), vignette = isOn(group.value.vignette);
  // Comes before the effective instructions are requested, so no spline is fitted when the result
  // would be unused.
  if (!isActive(corrections, group.isEnabled) || (!distortion && !vignette)) return image;
  const auto effective = metadata.effectiveEmbeddedOpcodeInstructions();
  if (!effective) return image;
  std::vector<DNGOpcodeInstruction> kept;
  for (const auto& instruction : *effective) {
    // Each switch drops only its own kind of instruction; any other kind would pass both tests and
    // be kept.
    if (std::holds_alternative<Rectilinear1Instruction>(instruction.value) && !distortion) continue;
    if (std::holds_alternative<VignetteRadialInstruction>(instruction.value) && !vignette) continue;
    kept.push_back(instruction);
  }
  // Reached, for example, when the vignette is the only effective step and just distortion is
  // switched on.
  if (kept.empty()) return image;
  return renderInstructions(image, kept, "embedded lens corrections");
}

ImagePtr correctLensfun(const ImagePtr& image, const UUID& id, const LensCorrectionsMetadata& metadata,
                        const EffectiveValue<EditLensCorrections>& corrections) {
  const auto& group = corrections.base.lensfunCorrections;
  const bool distortion = isOn(group.value.distortion), vignette = isOn(group.value.vignette);
  // With both switches off nothing runs, not even the chromatic aberration correction and
  // auto-scaling that are otherwise always enabled below.
  if (!isActive(corrections, group.isEnabled) || (!distortion && !vignette)) return image;
  const LensfunRecord* record = metadata.lensfunRecord(id);
  // An edit may name an id that this metadata does not hold; the image then stays uncorrected and
  // no error is raised.
  if (!record) return image;
  const auto start = std::chrono::steady_clock::now();
  const auto cached = CachedLensfunRenderer::kernelCache().kernel(KernelDevice::systemDefault());
  LensfunRenderOptions options;
  options.enableDistortion = distortion;
  options.enableTCA = true;
  options.enableVignetting = vignette;
  options.enableAutoScaling = true;
  auto rendered = cached->renderer.render(image, record->parameters, options);
  logger().info("Apply lensfun in %fs", secondsSince(start));
  return rendered;
}

}  // namespace

KernelCache<CachedDNGOpcodeRenderer>& CachedDNGOpcodeRenderer::kernelCache() {
  // Initialised once even if several threads arrive together, as the language guarantees for local
  // statics.
  static KernelCache<CachedDNGOpcodeRenderer> cache;
  return cache;
}

KernelCache<CachedLensfunRenderer>& CachedLensfunRenderer::kernelCache() {
  static KernelCache<CachedLensfunRenderer> cache;
  return cache;
}

ImagePtr applyingLensCorrections(const ImagePtr& image, const LensCorrectionType& type,
                                 const LensCorrectionsMetadata& metadata, std::uint32_t orientation,
                                 const EffectiveValue<EditLensCorrections>& corrections) {
  const int oriented = validOrientation(orientation);
  // For orientation 6 the image is turned by 8 here and by 6 at the end.
  const ImagePtr stored = orientedImage(image, inverseOrientation(oriented));
  ImagePtr corrected;
  if (type.isDNG()) {
    corrected = correctDNG(stored, metadata, corrections);
  } else if (type.isEmbedded()) {
    corrected = correctEmbedded(stored, metadata, corrections);
  } else {
    // The dereference relies on every type that is neither DNG nor embedded carrying a Lensfun
    // record id.
    corrected = correctLensfun(stored, *type.lensfunProfile(), metadata, corrections);
  }
  // Nothing applied: the two turns cancel, so the input itself comes back.
  if (corrected == stored) return image;
  return orientedImage(corrected, oriented);
}

}  // namespace pelora
