/*
 * Turns LibRaw metadata into a list of colour transforms and picks the one that fits an edit's
 * choice. Both list builders start from LibRAWTransforms::fromMetadata, log the pair it gives and
 * use its D50 member for white balance. Resolution then searches the list by id or by type and
 * joins the option found to the list's single white-balance transform. The searches leave the list
 * unchanged and return copies.
 */
#include "PhotoRenderingClient/AvailableColorMatrices.h"

#include <cmath>

#include "Logging/Logger.h"

namespace pelora {

namespace {

const Logger& logger() {
  // Built on the first call and then shared; the language makes this initialisation thread-safe.
  static const Logger kLogger("AvailableColorMatrices");
  return kLogger;
}

RGBGains gainsOf(const LibRAWRenderingMetadata::WhiteBalanceGains& gains) {
  return {static_cast<double>(gains.red), static_cast<double>(gains.green1), static_cast<double>(gains.blue)};
}

void logTransforms(const char* heading, const LibRAWRenderingMetadata& metadata, const LibRAWTransforms& t) {
  // Six placeholders take six arguments in this order, D65 before D50, although the struct holds
  // d50 first. The strings behind c_str() last until the call ends.
  logger().info("%s\n  isIdentity %s\n  D65\n    matrix %s\n    gains  %s\n  D50\n    matrix %s\n    gains  %s",
                heading, metadata.nativeToSRGBMatrix.isIdentity() ? "true" : "false",
                t.d65.matrix.description().c_str(), t.d65.gains.description().c_str(),
                t.d50.matrix.description().c_str(), t.d50.gains.description().c_str());
}

// a precedes b: the first differing pair decides, NaN pairs count as equal,
// a shorter list first.
bool lexicographicallyPrecedes(const std::vector<double>& a, const std::vector<double>& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t k = 0; k < n; ++k) {
    // {1, 2} precedes {1, 3}: the first pair ties and the second decides. A NaN fails both tests,
    // so its pair is passed over like a tie.
    if (a[k] < b[k]) return true;
    if (b[k] < a[k]) return false;
  }
  return a.size() < b.size();
}

}  // namespace

LibRAWTransforms LibRAWTransforms::fromMetadata(const LibRAWRenderingMetadata& metadata) {
  const CameraToSRGB d65{metadata.nativeToSRGBMatrix, gainsOf(metadata.d65WhiteBalanceGains)};
  if (metadata.nativeToSRGBMatrix.isIdentity()) return {d65, d65};
  CameraToSRGB d50 = CameraToSRGB::d50(d65.matrix, d65.gains);
  if (!d50.isFinite()) {
    logger().info("D50 transform is not finite for matrix %s and gains %s; using the D65 transform",
                  d65.matrix.description().c_str(), d65.gains.description().c_str());
    return {d65, d65};
  }
  // d50 goes first, as the struct declares it. Both members have the same type, so a swap would
  // compile unnoticed.
  return {std::move(d50), d65};
}

AvailableColorMatrices AvailableColorMatrices::fromLibRAWMetadata(const LibRAWRenderingMetadata& metadata) {
  const auto t = LibRAWTransforms::fromMetadata(metadata);
  logTransforms("AvailableColorMatrices from LibRAWRenderingMetadata", metadata, t);
  // The builtin option has to stay first, because
  // ResolvedCameraToSRGBTransform::fromLibRAWMetadata takes the front of this list.
  AvailableColorMatrices result{{{ColorMatrixKey{std::nullopt, ColorMatrixType::librawBuiltin}, t.d65}}, t.d50};
  if (metadata.altNativeToSRGBMatrix)
    result.options.push_back(
        {ColorMatrixKey{std::nullopt, ColorMatrixType::librawLegacyAlt}, {*metadata.altNativeToSRGBMatrix, t.d65.gains}});
  return result;
}

AvailableColorMatrices AvailableColorMatrices::fromDNGLibRAWMetadata(const LibRAWRenderingMetadata& metadata) {
  const auto t = LibRAWTransforms::fromMetadata(metadata);
  logTransforms("AvailableColorMatrices from DNG LibRAWRenderingMetadata", metadata, t);
  return {{{ColorMatrixKey{std::nullopt, ColorMatrixType::librawBuiltin}, t.d50}}, t.d50};
}

std::optional<ResolvedCameraToSRGBTransform> AvailableColorMatrices::resolvedTransform(
    const std::optional<ColorMatrixKey>& key) const {
  std::optional<Option> found;
  if (key) {
    // A key that matches nothing leaves `found` empty and ends in nullopt; the default order below
    // is only for a missing key.
    found = option(*key);
  } else {
    for (ColorMatrixType type : {ColorMatrixType::pelora, ColorMatrixType::adobe, ColorMatrixType::librawLegacyAlt,
                                 ColorMatrixType::librawBuiltin}) {
      found = bestOption(type);
      if (found) break;
    }
  }
  if (!found) return std::nullopt;
  return ResolvedCameraToSRGBTransform{transformForWhiteBalance, found->transform};
}

std::optional<AvailableColorMatrices::Option> AvailableColorMatrices::option(const ColorMatrixKey& key) const {
  if (key.id)
    if (auto byID = option(*key.id)) return byID;
  return bestOption(key.type);
}

std::optional<AvailableColorMatrices::Option> AvailableColorMatrices::option(const ColorMatrixID& id) const {
  for (const auto& candidate : options)
    if (candidate.key.id && candidate.key.id->asCameralist() == id.asCameralist()) return candidate;
  return std::nullopt;
}

std::optional<AvailableColorMatrices::Option> AvailableColorMatrices::bestOption(ColorMatrixType type) const {
  // Points into `options`, which this const method does not change, so it stays valid until the
  // copy is returned.
  const Option* best = nullptr;
  for (const auto& candidate : options) {
    if (candidate.key.type != type) continue;
    if (!best || lexicographicallyPrecedes(candidate.transform.matrix.storage, best->transform.matrix.storage))
      best = &candidate;
  }
  if (!best) return std::nullopt;
  return *best;
}

ResolvedCameraToSRGBTransform ResolvedCameraToSRGBTransform::fromLibRAWMetadata(
    const LibRAWRenderingMetadata& metadata) {
  // The front is the builtin option with the D65 transform, even when the metadata has an
  // alternative matrix. resolvedTransform without a key would choose the alternative there, since
  // it tries librawLegacyAlt before librawBuiltin.
  const auto list = AvailableColorMatrices::fromLibRAWMetadata(metadata);
  return {list.transformForWhiteBalance, list.options.front().transform};
}

}  // namespace pelora
