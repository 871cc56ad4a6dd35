/*
 * Turns the parameters of one edit into a corrected image. render() derives a request from the
 * source and input type, has the client decode it, and hands the picture to applyCorrections().
 * The corrections take their settings from `params`, not from the request, so edits that differ
 * only in corrections share one request and one cache key. applyCorrections() can also run alone
 * on an image that is already decoded.
 */
#include "NativeDomainRendering/NativeDomainRenderer.h"

#include <chrono>

#include "Dependencies/Dependencies.h"
#include "LensCorrectionsRendering/LensCorrectionsRendering.h"
#include "Logging/Logger.h"
#include "EffectKernels/Denoise.h"
#include "NativeDomainClient/NativeDomainClient.h"
#include "NativeDomainEncoding/GamutCoders.h"

namespace pelora {

namespace {

const Logger& logger() {
  static const Logger log("NativeDomainRendering");
  return log;
}

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count() / 1e9;
}

bool isCIRAW(const PipelineInputType& type) { return type == PipelineInputType::usingCIRAW(); }

}  // namespace

// Of `inputs` and `lensCorrections` only the two enable flags are fed, not their values. Parameter
// sets that differ just in denoise radius therefore hash alike and are told apart by operator==,
// which compares every member.
void NativeDomainRenderParameters::hashInto(Hasher& h) const {
  h.combine(pipelineInputType);
  h.combineBits(source.hashValue());
  h.combine(orientation);
  h.combine(lensCorrectionsMetadata.has_value());
  if (lensCorrectionsMetadata) lensCorrectionsMetadata->hashInto(h);
  h.combine(inputs.isBaseEnabled);
  h.combine(inputs.isParentEnabled);
  h.combine(lensCorrectionType.has_value());
  if (lensCorrectionType) lensCorrectionType->hashInto(h);
  h.combine(lensCorrections.isBaseEnabled);
  h.combine(lensCorrections.isParentEnabled);
  h.combine(perspective.desqueeze);
  h.combine(perspective.lensShiftV);
  h.combine(perspective.lensShiftH);
  h.combine(perspective.shear);
}

namespace {
std::variant<NativeDomainImageRequest::DisplayDomain, NativeDomainImageRequest::OpenDomainCIRAW,
             NativeDomainImageRequest::OpenDomainLibRAW>
requestFor(const NativeDomainRenderParameters& p) {
  if (p.pipelineInputType.isDisplayDomain()) return NativeDomainImageRequest::DisplayDomain{CIImageDataRequest{p.source}};
  // Corrections off and scale 1 are fixed here, so the key of such a request ends in ":1.00000".
  if (isCIRAW(p.pipelineInputType))
    return NativeDomainImageRequest::OpenDomainCIRAW{
        CIRAWDataRequest{p.source, CIRAWToOpenDomainValues(false, 0, 0, 0), 1.0f}};
  return NativeDomainImageRequest::OpenDomainLibRAW{LibRAWDataRequest{p.source, {}, false}};
}
}  // namespace

NativeDomainImageRequest::NativeDomainImageRequest(const NativeDomainRenderParameters& p) : value_(requestFor(p)) {}

std::string NativeDomainImageRequest::fileCacheKey() const {
  return std::visit([](const auto& payload) { return payload.request.fileCacheKey(); }, value_);
}

std::string NativeDomainImageRequest::description() const {
  if (const auto* d = std::get_if<DisplayDomain>(&value_)) return "Native Display Domain " + d->description();
  if (const auto* c = std::get_if<OpenDomainCIRAW>(&value_)) return "Native Open Domain w/ CIRAWFilter " + c->description();
  // The two tests above leave only this alternative. Its payload prints the bare source, without
  // the "@ 100%" that the data request would add.
  return "Native Open Domain w/ LibRAW " + std::get<OpenDomainLibRAW>(value_).description();
}

void NativeDomainImageRequest::hashInto(Hasher& h) const {
  h.combineBits(value_.index());
  std::visit([&](const auto& payload) { payload.request.hashInto(h); }, value_);
}

NativeDomainImage NativeDomainRenderer::render() const {
  const NativeDomainImageRequest request(params);
  logger().debug("NativeDomainRenderer read image %s", request.description().c_str());
  const auto start = Clock::now();
  const auto client = dependency<NativeDomainClient>();
  const NativeDomainImage decoded = std::visit(
      [&](const auto& payload) -> NativeDomainImage {
        using T = std::decay_t<decltype(payload)>;
        // `request` has a different type in each alternative, so the branch is chosen at compile
        // time and only the matching client call is compiled.
        if constexpr (std::is_same_v<T, NativeDomainImageRequest::DisplayDomain>) {
          return client.openCIImageData(payload.request);
        } else if constexpr (std::is_same_v<T, NativeDomainImageRequest::OpenDomainCIRAW>) {
          return client.openCIRAWData(payload.request);
        } else {
          return client.openLibRAWData(payload.request);
        }
      },
      request.value());
  logger().info("NativeDomainRenderer read image in %fs", seconds(start, Clock::now()));
  // Only the picture goes on: the domain and colour space held by `decoded` are dropped, and the
  // result is tagged from `params`.
  return applyCorrections(decoded.ciImage());
}

NativeDomainImage NativeDomainRenderer::applyCorrections(const ImagePtr& input) const {
  const auto start = Clock::now();
  const auto denoiseStart = Clock::now();
  ImagePtr image = input;

  const auto& denoise = params.inputs.base.denoise;
  const double radius = denoise.value.blurRadius.value.amount;
  // Switching off the parent, the base or the denoise itself skips this step, as does a radius of
  // 0.
  if (params.inputs.isParentEnabled && params.inputs.isBaseEnabled && denoise.isEnabled && radius > 0) {
    const double lum = denoise.value.lumContribution.value.amount;
    const double chrom = denoise.value.chromContribution.value.amount;
    if (isCIRAW(params.pipelineInputType)) {
      // System RAW pixels are denoised in the opponent space, then brought back to RGB for the
      // lens and warp steps. For example, (0.6, 0.3, 0.3) becomes L 0.4, A 0.15, B' −0.075, and R
      // returns as 0.4 + 0.15 + 0.05 = 0.6.
      image = CIRAWGamutCoder::decodeMatrix(denoised(CIRAWGamutCoder::encodeMatrix(image), radius, lum, chrom));
    } else {
      image = denoised(image, radius, lum, chrom);
    }
  }
  const auto denoiseEnd = Clock::now();
  const auto lensStart = Clock::now();

  // Both optionals are tested before they are dereferenced; if either is empty, or in the display
  // domain, the image passes on unchanged.
  if (!params.pipelineInputType.isDisplayDomain() && params.lensCorrectionType && params.lensCorrectionsMetadata) {
    image = applyingLensCorrections(image, *params.lensCorrectionType, *params.lensCorrectionsMetadata,
                                    params.orientation, params.lensCorrections);
  }
  const auto lensEnd = Clock::now();
  const auto warpStart = Clock::now();
  // Runs in both domains, on the lens step's result.
  image = params.perspective.apply(image);
  const auto warpEnd = Clock::now();

  const ManagedImage managed(image);
  auto result = params.pipelineInputType.isDisplayDomain() ? NativeDomainImage::displayDomain(managed)
                                                           : NativeDomainImage::openDomain(managed);
  const auto end = Clock::now();

  // The logged size is the input's, so a warp that changes the extent does not show in it.
  const double width = input->extent().width, height = input->extent().height;
  logger().debug("NativeDomainRenderer render denoise in %fs - (%f %f)", seconds(denoiseStart, denoiseEnd), width,
                 height);
  logger().debug("NativeDomainRenderer render lens in %fs - (%f %f)", seconds(lensStart, lensEnd), width, height);
  logger().debug("NativeDomainRenderer render warp in %fs - (%f %f)", seconds(warpStart, warpEnd), width, height);
  logger().debug("NativeDomainRenderer render ALL in %fs - (%f %f)", seconds(start, end), width, height);
  return result;
}

}  // namespace pelora
