// What a metadata read-out shows of one photo while its rows load: the image
// metadata, the pipeline document and the rating, each either loaded or
// still loading (a pipeline document may also be known to be absent).
#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "ImageMetadata/CaptureDateTime.h"
#include "ImageMetadata/ImageMetadata.h"
#include "PipelineModel/PipelineDocument.h"
#include "ProjectModel/Browsing/Ratings.h"

namespace pelora {

template <class T>
struct OptionalMetadata;

// A value that is loaded or still loading.
template <class T>
struct RequiredMetadata {
  // None while loading.
  std::optional<T> value;

  static RequiredMetadata loading() { return {}; }
  static RequiredMetadata loaded(T value) { return {std::move(value)}; }
  // Loaded with a present value, loading without one.
  static RequiredMetadata from(std::optional<T> value) { return {std::move(value)}; }
  // Loaded with a present value; without one, loaded with `fallback` once
  // the record has been read (`isLoaded`), else loading.
  static RequiredMetadata from(std::optional<T> value, bool isLoaded, T fallback) {
    if (value) return loaded(std::move(*value));
    return isLoaded ? loaded(std::move(fallback)) : loading();
  }
  bool isLoading() const { return !value.has_value(); }

  // One optional field of the loaded value: loading stays loading; a present
  // field is loaded, an absent one unavailable.
  template <class F>
  auto field(F&& accessor) const {
    using Field = typename std::decay_t<std::invoke_result_t<F, const T&>>::value_type;
    if (!value) return OptionalMetadata<Field>::loading();
    auto result = std::forward<F>(accessor)(*value);
    if (!result) return OptionalMetadata<Field>::unavailable();
    return OptionalMetadata<Field>::loaded(std::move(*result));
  }

  bool operator==(const RequiredMetadata&) const = default;
};

// A value that is loaded, still loading, or known to be absent.
template <class T>
struct OptionalMetadata {
  enum class Kind { loading, unavailable, loaded };
  Kind kind = Kind::loading;
  std::optional<T> value;  // present exactly when loaded

  static OptionalMetadata loading() { return {Kind::loading, std::nullopt}; }
  static OptionalMetadata unavailable() { return {Kind::unavailable, std::nullopt}; }
  static OptionalMetadata loaded(T value) { return {Kind::loaded, std::move(value)}; }
  // Loaded with a present value; without one, unavailable once the record
  // has been read (`isLoaded`), else loading.
  static OptionalMetadata from(std::optional<T> value, bool isLoaded) {
    if (value) return loaded(std::move(*value));
    return isLoaded ? unavailable() : loading();
  }
  bool isLoading() const { return kind == Kind::loading; }

  // The same projection as RequiredMetadata::field; loading and unavailable
  // stay as they are.
  template <class F>
  auto field(F&& accessor) const {
    using Field = typename std::decay_t<std::invoke_result_t<F, const T&>>::value_type;
    if (kind == Kind::loading) return OptionalMetadata<Field>::loading();
    if (kind == Kind::unavailable) return OptionalMetadata<Field>::unavailable();
    auto result = std::forward<F>(accessor)(*value);
    if (!result) return OptionalMetadata<Field>::unavailable();
    return OptionalMetadata<Field>::loaded(std::move(*result));
  }

  bool operator==(const OptionalMetadata&) const = default;
};

struct MetadataDetail {
  RequiredMetadata<ImageMetadata> imageMetadata;
  OptionalMetadata<PipelineDocument> pipelineDocument;
  RequiredMetadata<XMPRating> rating;
  // Why the photo failed to be added, as its import stored it; none for a
  // photo whose import has not failed.
  std::optional<std::string> importFailure;

  // Every part loading.
  static const MetadataDetail loading;

  bool operator==(const MetadataDetail&) const = default;
};

// The values the read-outs of one photo show, derived from its detail: the
// capture date and lens model of the image metadata (unavailable when the
// metadata lacks them), the oriented native size of the pipeline document's
// current option (unavailable without a document or a current option), and
// the camera settings, rating and import failure as they are.
struct MetadataDetailFields {
  OptionalMetadata<CaptureDateTime> date;
  OptionalMetadata<std::string> lensModel;
  OptionalMetadata<PixelSize> orientedNativeSize;
  RequiredMetadata<ImageMetadata> cameraSettings;
  RequiredMetadata<XMPRating> rating;
  std::optional<std::string> importFailure;

  explicit MetadataDetailFields(const MetadataDetail& detail);
  bool operator==(const MetadataDetailFields&) const = default;
};

// What tapping the star for `star` stars reports on a photo rated `current`:
// that rating, or no stars when the photo already has exactly that many
// (rejected and no stars count as no stars).
std::optional<Rating> ratingForStarTap(Rating star, XMPRating current);

// A capture date as metadata read-outs show it: abbreviated date and short
// time in the user's locale (the `LocaleKey` dependency), the recorded wall
// clock unchanged whatever the time zone ("Nov 29, 2004, 9:33 PM" in
// en_US). None when the date cannot be formed.
std::optional<std::string> metadataText(const CaptureDateTime& date);

}  // namespace pelora
