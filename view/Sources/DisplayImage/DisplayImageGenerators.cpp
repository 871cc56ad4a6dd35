/*
 * Produces display images from a size, a fixed image or supplied functions, and gives every
 * generator here an identity by which two of them can be compared. Generators described by plain
 * fields build that identity from the fields, so separately made ones with equal fields are equal.
 * Generators built from functions have nothing comparable to offer and take a number from a
 * process-wide counter at construction instead. The hash passed along with an identity is computed
 * from the same fields that its == compares, so equal identities also hash alike.
 */
#include "DisplayImage/DisplayImageGenerators.h"

#include <atomic>
#include <chrono>
#include <tuple>

#include "Concurrency/Cancellation.h"
#include "Dependencies/BuiltinDependencies.h"

namespace pelora {

namespace {

// The atomic increment gives concurrent callers distinct numbers. The first one handed out is 1.
std::uint64_t nextGeneratorIdentifier() {
  static std::atomic<std::uint64_t> counter{0};
  return ++counter;
}

// The running seed is shifted into each step, so order matters: {100, 50} and {50, 100} normally
// hash differently.
std::size_t hashOf(std::initializer_list<double> values) {
  std::size_t seed = 0;
  for (double v : values) seed ^= std::hash<double>{}(v) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  return seed;
}

// A draw below 0.5 gives red, and 0.5 or more gives blue. The draw is made on each call, so two
// generators with equal identities may still show different colours.
DisplayImage solidColorImage(Size size) {
  const bool red = dependency<RandomNumberGenerator>()() < 0.5;
  const PixelF color = red ? PixelF{1, 0, 0, 1} : PixelF{0, 0, 1, 1};
  return {1, Image::constant(color)->croppedTo({0, 0, size.width, size.height})};
}

// Identities of the value generators: the stored fields, tagged by type
// through the identity's own type check.
struct SolidIdentity {
  Size size;
  bool operator==(const SolidIdentity&) const = default;
};
// Holds the same field as SolidIdentity but is a type of its own, so that an immediate and a
// delayed generator of the same size are not taken for each other.
struct AsyncSolidIdentity {
  Size size;
  bool operator==(const AsyncSolidIdentity&) const = default;
};
struct StaticIdentity {
  std::uint64_t image;  // the image object's identifier, never reused
  double scale;
  bool operator==(const StaticIdentity&) const = default;
};
// Shared by both function-backed generators. That works because both take their numbers from the
// same counter, so the two kinds cannot meet on one number.
struct CustomIdentity {
  std::uint64_t identifier;
  bool operator==(const CustomIdentity&) const = default;
};

}  // namespace

std::optional<DisplayImage> SolidColorDisplayImageGenerator::generate(const DisplayImageConfig&) const {
  return solidColorImage(size);
}

DisplayImageGeneratorIdentity SolidColorDisplayImageGenerator::identity() const {
  return DisplayImageGeneratorIdentity::of(SolidIdentity{size}, hashOf({size.width, size.height}));
}

std::optional<DisplayImage> AsyncSolidColorDisplayImageGenerator::generate(const DisplayImageConfig&) const {
  return std::nullopt;
}

std::optional<DisplayImage> AsyncSolidColorDisplayImageGenerator::generateAsync(const DisplayImageConfig&,
                                                                                std::stop_token stop) const {
  // The colour is drawn only after the sleep has returned, so an exception leaving the sleep means
  // no image is made.
  withStopToken(stop, [] { dependency<ContinuousClockKey>()->sleep(std::chrono::seconds(1)); });
  return solidColorImage(size);
}

DisplayImageGeneratorIdentity AsyncSolidColorDisplayImageGenerator::identity() const {
  return DisplayImageGeneratorIdentity::of(AsyncSolidIdentity{size}, hashOf({size.width, size.height}));
}

std::optional<DisplayImage> StaticDisplayImageGenerator::generate(const DisplayImageConfig&) const {
  return DisplayImage{scale, inputImage};
}

DisplayImageGeneratorIdentity StaticDisplayImageGenerator::identity() const {
  // Without an image the identifier is taken as 0, so an identity can still be formed.
  const std::uint64_t image = inputImage ? inputImage->identifier() : 0;
  // The identifier becomes a double for the hash only. Above 2^53 two identifiers may round to the
  // same double, which costs a hash collision, while equality still compares all 64 bits.
  return DisplayImageGeneratorIdentity::of(StaticIdentity{image, scale},
                                           hashOf({static_cast<double>(image), scale}));
}

// The number is drawn once per construction, so two generators made from the same function still
// have different identities.
CustomDisplayImageGenerator::CustomDisplayImageGenerator(DisplayImageGenerateFunction generate)
    : generate_(std::move(generate)), identifier_(nextGeneratorIdentifier()) {}

std::optional<DisplayImage> CustomDisplayImageGenerator::generate(const DisplayImageConfig& config) const {
  // The function must not be empty: calling an empty std::function throws std::bad_function_call.
  return generate_(config);
}

DisplayImageGeneratorIdentity CustomDisplayImageGenerator::identity() const {
  return DisplayImageGeneratorIdentity::of(CustomIdentity{identifier_}, std::hash<std::uint64_t>{}(identifier_));
}

CustomAsyncDisplayImageGenerator::CustomAsyncDisplayImageGenerator(DisplayImageGenerateFunction generate,
                                                                   DisplayImageGenerateAsyncFunction generateAsync)
    : generate_(std::move(generate)), generateAsync_(std::move(generateAsync)),
      identifier_(nextGeneratorIdentifier()) {}

std::optional<DisplayImage> CustomAsyncDisplayImageGenerator::generate(const DisplayImageConfig& config) const {
  return generate_(config);
}

std::optional<DisplayImage> CustomAsyncDisplayImageGenerator::generateAsync(const DisplayImageConfig& config,
                                                                            std::stop_token stop) const {
  // The token is handed on as an argument, so how soon a stop takes effect is up to the supplied
  // function.
  return generateAsync_(config, std::move(stop));
}

DisplayImageGeneratorIdentity CustomAsyncDisplayImageGenerator::identity() const {
  return DisplayImageGeneratorIdentity::of(CustomIdentity{identifier_}, std::hash<std::uint64_t>{}(identifier_));
}

}  // namespace pelora
