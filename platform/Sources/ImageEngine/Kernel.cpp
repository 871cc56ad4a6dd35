/*
 * Turns kernels and their arguments into image nodes, and keeps the table that finds kernels by
 * name. For each shape, `make` builds a shared kernel; `apply` then checks the arguments against
 * the signature, runs the stored prepare function and puts its result into a node together with
 * the kernel itself and the arguments. No pixel is touched on that path: the node carries the
 * prepared function for later. Colour row functions can also carry a mark, channel-wise or with an
 * 8-bit variant, which is found again from the type of the callable they hold. The registry guards
 * its tables with one mutex and hands out shared references, so a kernel found there stays valid
 * after the lock is released.
 */
#include "ImageEngine/Kernel.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "ImageEngine/Image.h"
#include "ImageEngine/ImageNodes.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {

const char* name(ArgumentKind kind) {
  switch (kind) {
    case ArgumentKind::number: return "number";
    case ArgumentKind::integer: return "integer";
    case ArgumentKind::vector: return "vector";
    case ArgumentKind::integers: return "integers";
  }
  // Reached only for a value outside the enumeration. The switch has no default, so compilers can
  // warn when a new kind is left out.
  return "?";
}

// The variant's index is the kind: double is 0 and `number`, the vector of 64-bit integers is 3
// and `integers`. The order of ArgumentKind and that of KernelArgument's alternatives must
// therefore change together. An index past the end throws std::out_of_range.
ArgumentKind KernelArguments::kind(std::size_t index) const {
  return static_cast<ArgumentKind>(values_.at(index).index());
}

namespace {

void checkArguments(const std::string& kernel, const std::vector<ArgumentKind>& signature,
                    const KernelArguments& arguments) {
  // The count is compared first, so that `kind(i)` below stays in range for each index of the
  // signature.
  if (arguments.size() != signature.size()) {
    throw KernelError("Kernel '" + kernel + "' takes " + std::to_string(signature.size()) + " arguments, not " +
                      std::to_string(arguments.size()));
  }
  for (std::size_t i = 0; i < signature.size(); ++i) {
    if (arguments.kind(i) != signature[i]) {
      // Arguments are counted from 1 in the message: a mismatch at index 0 is reported as argument
      // 1.
      throw KernelError("Kernel '" + kernel + "' expects argument " + std::to_string(i + 1) + " to be a " +
                        name(signature[i]) + ", not a " + name(arguments.kind(i)));
    }
  }
}

void checkInputs(const std::string& kernel, std::size_t expected, std::size_t given) {
  if (expected != given) {
    throw KernelError("Kernel '" + kernel + "' takes " + std::to_string(expected) + " images, not " +
                      std::to_string(given));
  }
}

}  // namespace

// ---------------------------------------------------------------- colour kernels

ColorKernel::ColorKernel(std::string name, std::vector<ArgumentKind> signature, Prepare prepare)
    : name_(std::move(name)), signature_(std::move(signature)), prepare_(std::move(prepare)) {}

std::shared_ptr<const ColorKernel> ColorKernel::make(std::string name, std::vector<ArgumentKind> signature,
                                                     Prepare prepare) {
  // std::make_shared needs a public constructor and the kernel's is protected; this local subclass
  // opens it to `make` alone. Kernels must be owned by a shared_ptr, because `apply` calls
  // shared_from_this.
  struct Made : ColorKernel {
    Made(std::string n, std::vector<ArgumentKind> s, Prepare p) : ColorKernel(std::move(n), std::move(s), std::move(p)) {}
  };
  return std::make_shared<Made>(std::move(name), std::move(signature), std::move(prepare));
}

ColorKernel::RowFunction ColorKernel::prepare(const KernelArguments& arguments) const {
  checkArguments(name_, signature_, arguments);
  return prepare_(arguments);
}

namespace {
// A wrapper whose type is the mark: it forwards the row unchanged, so a caller that ignores the
// mark gets the same pixels.
struct ChannelWiseRow {
  ColorKernel::RowFunction function;
  void operator()(const PlanarRow& row) const { function(row); }
};
}  // namespace

ColorKernel::RowFunction ColorKernel::channelWise(RowFunction function) {
  // An empty function stays empty: wrapped, it would test as callable and throw when run. One
  // already marked is not wrapped a second time.
  if (!function || isChannelWise(function)) return function;
  return ChannelWiseRow{std::move(function)};
}

// `target` matches the exact type of the outermost callable only. A channel-wise function later
// wrapped by `withEightBitVariant` no longer answers true here, and a variant wrapped by
// `channelWise` is no longer found by `forEightBitCodes`.
bool ColorKernel::isChannelWise(const RowFunction& function) { return function.target<ChannelWiseRow>() != nullptr; }

namespace {
// Calling it runs `exact`, so the cheaper function is used only by code that asks for it through
// `forEightBitCodes`.
struct EightBitVariantRow {
  ColorKernel::RowFunction exact;
  ColorKernel::RowFunction eightBit;
  void operator()(const PlanarRow& row) const { exact(row); }
};
}  // namespace

ColorKernel::RowFunction ColorKernel::withEightBitVariant(RowFunction exact, RowFunction eightBit) {
  // With either function missing there is nothing to choose between, and `exact` comes back
  // unwrapped, empty if it was empty.
  if (!exact || !eightBit) return exact;
  return EightBitVariantRow{std::move(exact), std::move(eightBit)};
}

// The result refers into `function` or is `function` itself, so it must not outlive the argument.
const ColorKernel::RowFunction& ColorKernel::forEightBitCodes(const RowFunction& function) {
  const auto* variant = function.target<EightBitVariantRow>();
  return variant ? variant->eightBit : function;
}

ImagePtr ColorKernel::apply(const ImagePtr& input, const KernelArguments& arguments) const {
  if (!input) {
    // There is no extent to take from a null input, but wrong arguments still throw, so a caller's
    // mistake shows even when no image is there.
    checkArguments(name_, signature_, arguments);
    return nullptr;
  }
  return apply(input->extent(), input, arguments);
}

ImagePtr ColorKernel::apply(const Rect& extent, const ImagePtr& input, const KernelArguments& arguments) const {
  // Preparing comes before the null test, so a signature mismatch throws whether or not there is
  // an input.
  RowFunction row = prepare(arguments);
  if (!input) return nullptr;
  return std::make_shared<engine::ColorKernelImage>(extent, input, shared_from_this(), arguments, std::move(row),
                                                    nullptr);
}

// ---------------------------------------------------------------- composite kernels

CompositeKernel::CompositeKernel(std::string name, std::size_t inputCount, std::vector<ArgumentKind> signature,
                                 Prepare prepare)
    : name_(std::move(name)), inputCount_(inputCount), signature_(std::move(signature)), prepare_(std::move(prepare)) {}

std::shared_ptr<const CompositeKernel> CompositeKernel::make(std::string name, std::size_t inputCount,
                                                             std::vector<ArgumentKind> signature, Prepare prepare) {
  struct Made : CompositeKernel {
    Made(std::string n, std::size_t c, std::vector<ArgumentKind> s, Prepare p)
        : CompositeKernel(std::move(n), c, std::move(s), std::move(p)) {}
  };
  return std::make_shared<Made>(std::move(name), inputCount, std::move(signature), std::move(prepare));
}

CompositeKernel::RowFunction CompositeKernel::prepare(const KernelArguments& arguments) const {
  checkArguments(name_, signature_, arguments);
  return prepare_(arguments);
}

ImagePtr CompositeKernel::apply(const Rect& extent, std::vector<ImagePtr> inputs,
                                const KernelArguments& arguments) const {
  // Errors come in a fixed order: number of images, then arguments, then the null test. A null
  // image counts towards the number, so two images of which one is null pass the check for two and
  // give null.
  checkInputs(name_, inputCount_, inputs.size());
  RowFunction row = prepare(arguments);
  if (std::any_of(inputs.begin(), inputs.end(), [](const ImagePtr& i) { return !i; })) return nullptr;
  return std::make_shared<engine::CompositeKernelImage>(extent, std::move(inputs), shared_from_this(), arguments,
                                                        std::move(row));
}

// ---------------------------------------------------------------- general kernels

GeneralKernel::GeneralKernel(std::string name, std::size_t inputCount, std::vector<ArgumentKind> signature,
                             Prepare prepare, Options options)
    : name_(std::move(name)),
      inputCount_(inputCount),
      signature_(std::move(signature)),
      prepare_(std::move(prepare)),
      options_(options) {}

std::shared_ptr<const GeneralKernel> GeneralKernel::make(std::string name, std::size_t inputCount,
                                                         std::vector<ArgumentKind> signature, Prepare prepare,
                                                         Options options) {
  struct Made : GeneralKernel {
    Made(std::string n, std::size_t c, std::vector<ArgumentKind> s, Prepare p, Options o)
        : GeneralKernel(std::move(n), c, std::move(s), std::move(p), o) {}
  };
  return std::make_shared<Made>(std::move(name), inputCount, std::move(signature), std::move(prepare), options);
}

GeneralKernel::Processor GeneralKernel::prepare(const KernelArguments& arguments) const {
  checkArguments(name_, signature_, arguments);
  return prepare_(arguments);
}

ImagePtr GeneralKernel::apply(const Rect& extent, std::vector<ImagePtr> inputs,
                              const KernelArguments& arguments) const {
  checkInputs(name_, inputCount_, inputs.size());
  Processor processor = prepare(arguments);
  if (std::any_of(inputs.begin(), inputs.end(), [](const ImagePtr& i) { return !i; })) return nullptr;
  return std::make_shared<engine::GeneralKernelImage>(extent, std::move(inputs), shared_from_this(), arguments,
                                                      std::move(processor));
}

// ---------------------------------------------------------------- tile views

PixelF ConstTileView::read(std::int64_t x, std::int64_t y) const {
  // The rectangle is half-open: with x = 0 and a width of 4, columns 0 to 3 are read and column 4
  // is clear.
  if (x < rect.x || y < rect.y || x >= rect.maxX() || y >= rect.maxY()) return {};
  const float* p = pixel(x, y);
  return {p[0], p[1], p[2], p[3]};
}

PixelF ConstTileView::sample(double x, double y) const {
  // Shifting by half a pixel puts pixel centres on whole numbers. For x = 10.25, u is 9.75, so i
  // is 9 and wx 0.75: a quarter of pixel 9 and three quarters of pixel 10. At the centre 10.5, wx
  // is 0 and pixel 10 alone counts.
  const double u = x - 0.5, v = y - 0.5;
  // Floor, not truncation, keeps the weights between 0 and 1 below zero: x = 0.25 gives u = -0.25,
  // hence column -1 and weight 0.75, where truncation would give column 0 and weight -0.25.
  const double fu = std::floor(u), fv = std::floor(v);
  const auto i = static_cast<std::int64_t>(fu), j = static_cast<std::int64_t>(fv);
  const float wx = static_cast<float>(u - fu), wy = static_cast<float>(v - fv);
  // Neighbours outside the rectangle read as clear, so samples near its border fade out instead of
  // repeating the edge pixel.
  const PixelF p00 = read(i, j), p10 = read(i + 1, j), p01 = read(i, j + 1), p11 = read(i + 1, j + 1);
  auto mix = [&](float a, float b, float c, float d) {
    // Row j is the lower one, since y grows upwards.
    const float bottom = a + (b - a) * wx;
    const float top = c + (d - c) * wx;
    return bottom + (top - bottom) * wy;
  };
  return {mix(p00.r, p10.r, p01.r, p11.r), mix(p00.g, p10.g, p01.g, p11.g), mix(p00.b, p10.b, p01.b, p11.b),
          mix(p00.a, p10.a, p01.a, p11.a)};
}

// ---------------------------------------------------------------- registry

struct KernelRegistry::Storage {
  mutable std::mutex mutex;
  std::map<std::string, ColorKernelRef, std::less<>> color;
  std::map<std::string, CompositeKernelRef, std::less<>> composite;
  std::map<std::string, GeneralKernelRef, std::less<>> general;
};

void registerBuiltinKernels(KernelRegistry& registry);  // BuiltinKernels.cpp

KernelRegistry::KernelRegistry() : storage_(std::make_unique<Storage>()) {}
// Defined here, where Storage is complete, as the unique_ptr needs that to delete it.
KernelRegistry::~KernelRegistry() = default;

KernelRegistry& KernelRegistry::shared() {
  // The static's initialisation runs once, and other threads wait for it, so nobody sees the table
  // before the built-in kernels are in. `registerBuiltinKernels` must use the registry it is
  // given: calling `shared()` from there would re-enter this initialisation.
  static KernelRegistry* registry = [] {
    auto* made = new KernelRegistry();  // lives until the process ends
    registerBuiltinKernels(*made);
    return made;
  }();
  return *registry;
}

namespace {
template <typename Map, typename Ref>
Ref addTo(std::mutex& mutex, Map& map, Ref kernel) {
  if (!kernel) return kernel;
  std::lock_guard lock(mutex);
  // `emplace` leaves an existing entry alone, so `it` points at the first kernel of that name,
  // which is what is returned. The kernel is copied in, not moved, as the message below still
  // reads its name.
  auto [it, inserted] = map.emplace(kernel->name(), kernel);
  // The mutex is held during this call and is not recursive, so reporting must not come back to
  // the registry.
  if (!inserted) reportIssue("A kernel named '" + kernel->name() + "' is already registered");
  return it->second;
}
template <typename Map>
auto findIn(std::mutex& mutex, const Map& map, std::string_view name) -> typename Map::mapped_type {
  std::lock_guard lock(mutex);
  auto it = map.find(name);
  // The shared_ptr is copied while the lock is held, before another thread can change the map.
  return it == map.end() ? nullptr : it->second;
}
}  // namespace

ColorKernelRef KernelRegistry::add(ColorKernelRef k) { return addTo(storage_->mutex, storage_->color, std::move(k)); }
CompositeKernelRef KernelRegistry::add(CompositeKernelRef k) {
  return addTo(storage_->mutex, storage_->composite, std::move(k));
}
GeneralKernelRef KernelRegistry::add(GeneralKernelRef k) {
  return addTo(storage_->mutex, storage_->general, std::move(k));
}
ColorKernelRef KernelRegistry::colorKernel(std::string_view n) const {
  return findIn(storage_->mutex, storage_->color, n);
}
CompositeKernelRef KernelRegistry::compositeKernel(std::string_view n) const {
  return findIn(storage_->mutex, storage_->composite, n);
}
GeneralKernelRef KernelRegistry::generalKernel(std::string_view n) const {
  return findIn(storage_->mutex, storage_->general, n);
}

// A name used by two shapes appears twice. Each map is already in order, but the three joined are
// not, hence the sort.
std::vector<std::string> KernelRegistry::names() const {
  std::lock_guard lock(storage_->mutex);
  std::vector<std::string> result;
  for (const auto& [n, k] : storage_->color) result.push_back(n);
  for (const auto& [n, k] : storage_->composite) result.push_back(n);
  for (const auto& [n, k] : storage_->general) result.push_back(n);
  std::sort(result.begin(), result.end());
  return result;
}

}  // namespace pelora
