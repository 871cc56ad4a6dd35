/*
 * Makes the colour kernels of the DRT 2499 and lookup-table stages and the filters that apply
 * them. makeFactories maps each kernel name to a function that builds it, and loadDRT2499Kernel
 * builds a kernel on first request and keeps it in the shared registry. Each filter's outputImage
 * picks a name, packs its settings into a positional argument list and applies the kernel; the
 * free functions fill such a filter through `run` and abort if it yields no image. Argument order
 * is a contract between an outputImage and the factory of the same kernel name.
 */
#include "DRT2499/DRT2499Filters.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "DRT2499/DRT2499Rows.h"
#include "DRT2499/LUTColorSpaceMaths.h"

namespace pelora {

using namespace drt2499;

namespace {

using K = ArgumentKind;

// Reads one matrix from three consecutive vector arguments, so a matrix at `first` ends at first +
// 2 and the next one starts at first + 3.
Matrix3 matrixArgument(const KernelArguments& args, std::size_t first) {
  Matrix3 m;
  for (int j = 0; j < 3; ++j) {
    const auto& v = args.vector(first + j);
    for (int i = 0; i < 3; ++i) m.q[j][i] = static_cast<float>(v.at(i));
  }
  return m;
}

// The counterpart of matrixArgument: vector j holds q[j]. Floats widen to double and narrow back
// without loss.
std::vector<KernelArgument> matrixArguments(const Matrix3& m) {
  std::vector<KernelArgument> out;
  for (const auto& q : m.q) out.emplace_back(std::vector<double>{q[0], q[1], q[2]});
  return out;
}

float number(const KernelArguments& args, std::size_t i) { return static_cast<float>(args.number(i)); }

std::array<float, 7> seven(const KernelArguments& args, std::size_t first) {
  std::array<float, 7> v{};
  for (std::size_t i = 0; i < 7; ++i) v[i] = number(args, first + i);
  return v;
}

// Signatures are put together from these pieces; `concat` takes its first list by value so that
// calls can be nested.
std::vector<K> numbers(std::size_t n) { return std::vector<K>(n, K::number); }
std::vector<K> concat(std::vector<K> a, const std::vector<K>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A kernel whose row function runs a vectorised row operation (DRT2499Rows.h)
// with the pixel function made from the arguments.
template <class Make, class Rows>
std::function<ColorKernelRef()> rowKernel(std::string name, std::vector<K> signature, Make make, Rows rows) {
  // Returns a recipe, not a kernel: nothing is built until loadDRT2499Kernel calls it. The
  // captures are copies because the recipe outlives this call.
  return [name, signature, make, rows] {
    return ColorKernel::make(name, signature, [make, rows](const KernelArguments& args) {
      // `make` runs once when the arguments are bound, and its result is kept in the row function.
      // Matrices and parameters are therefore not decoded again for each row.
      return ColorKernel::RowFunction([f = make(args), rows](const PlanarRow& row) { rows(f, row); });
    });
  };
}

// The same with a cheaper row function for rows that end as 8-bit codes.
template <class Make, class Rows>
std::function<ColorKernelRef()> rowKernelWithEightBitVariant(std::string name, std::vector<K> signature, Make make,
                                                             Rows rows, Rows eightBitRows) {
  return [name, signature, make, rows, eightBitRows] {
    return ColorKernel::make(name, signature, [make, rows, eightBitRows](const KernelArguments& args) {
      // One decoded `f` is copied into both variants, so they work from identical parameters and
      // differ only in the row operation.
      auto f = make(args);
      return ColorKernel::withEightBitVariant(
          [f, rows](const PlanarRow& row) { rows(f, row); },
          [f, eightBitRows](const PlanarRow& row) { eightBitRows(f, row); });
    });
  };
}

// The position in this list is the numeric value of the look's enum, used by makeFactories, by
// kernelName and for the table in lookParameters. Adding or moving a look means changing the enum,
// this list and that table together.
constexpr std::array<std::string_view, 12> kLookKernels{
    "drt_2499_cinemanegative", "drt_2499_printv1",     "drt_2499_printv2",         "drt_2499_printv3",
    "drt_2499_printv4",        "drt_2499_printv5",     "drt_2499_classicreversal", "drt_2499_cprint",
    "drt_2499_cristal",        "drt_2499_instantfilm", "drt_2499_nippon",          "drt_2499_strongBW"};
// Indexed by the value of LUTInputColorSpace, in both directions: makeFactories casts the index to
// the enum and kernelName casts the enum to an index.
constexpr std::array<std::string_view, 11> kInputKernels{
    "lut_input_arriWideGamut3", "lut_input_arriWideGamut4",  "lut_input_canonCinemaGamut", "lut_input_davinciWideGamut",
    "lut_input_fgamutc",        "lut_input_sonyGamut3",      "lut_input_sonyGamut3cine",   "lut_input_panasonicVGamut",
    "lut_input_rec2020",        "lut_input_redWideGamutRGB", "lut_input_acesAP1"};
// Indexed by the value of LUTInputShaper in the same way.
constexpr std::array<std::string_view, 11> kShaperKernels{
    "lut_input_arriLogC3", "lut_input_arriLogC4",  "lut_input_canonLog2", "lut_input_davinciIntermediate",
    "lut_input_slog3",     "lut_input_flog",       "lut_input_flog2",     "lut_input_panasonicVlog",
    "lut_input_applelog",  "lut_input_redlog3g10", "lut_input_acescct"};
// Indexed by the value of LUTOutputColorSpace in the same way.
constexpr std::array<std::string_view, 6> kOutputKernels{"lut_output_bt1886",        "lut_output_displaySRGB",
                                                         "lut_output_piecewiseSRGB", "lut_output_rec709A",
                                                         "lut_output_appleP3D65",    "lut_output_power22P3D65"};

using Factories = std::map<std::string, std::function<ColorKernelRef()>, std::less<>>;

// Each map key repeats the name given to the kernel itself. They have to be identical, because
// loadDRT2499Kernel uses one name to search both the registry and this map.
Factories makeFactories() {
  Factories f;
  const std::vector<K> matrix{K::vector, K::vector, K::vector};
  f["drt_2499_linear_to_intermediate"] = [] {
    return ColorKernel::make("drt_2499_linear_to_intermediate", {}, [](const KernelArguments&) {
      return ColorKernel::RowFunction(&rows::linearToIntermediate);
    });
  };
  f["drt_2499_intermediate_to_linear"] = [] {
    return ColorKernel::make("drt_2499_intermediate_to_linear", {}, [](const KernelArguments&) {
      return ColorKernel::RowFunction(&rows::intermediateToLinear);
    });
  };
  // Slots 0 and 1 are plain numbers, followed by three matrices at 2, 5 and 8, eleven arguments in
  // all. CIDRT2499FromSceneFilter packs them in this order, and the joined scene-to-display kernel
  // reuses this lambda for its first eleven slots.
  auto scene = [](const KernelArguments& a) {
    return SceneToIntermediate{number(a, 0), number(a, 1), matrixArgument(a, 2), matrixArgument(a, 5),
                               matrixArgument(a, 8)};
  };
  // The entry to the intermediate encoding. Its name is also compared in CIDRT2499FromSceneFilter,
  // which looks for images made by this kernel, so a rename has to reach that test.
  f["drt_2499_sceneSRGB_to_2499intermediate"] =
      rowKernelWithEightBitVariant("drt_2499_sceneSRGB_to_2499intermediate",
                                   concat(concat(concat(numbers(2), matrix), matrix), matrix), scene,
                                   &rows::sceneToIntermediate, &rows::sceneToIntermediateForEightBitCodes);
  f["drt_2499_2499intermediate_to_displaySRGB"] = rowKernelWithEightBitVariant(
      "drt_2499_2499intermediate_to_displaySRGB", matrix,
      [](const KernelArguments& a) { return IntermediateToDisplay{matrixArgument(a, 0)}; }, &rows::intermediateToDisplay,
      &rows::intermediateToDisplayForEightBitCodes);
  // The scene arguments followed by the exit matrix at slot 11, fourteen in total. That is exactly
  // an entry kernel's argument list with an exit kernel's list appended, which lets the filter
  // join the two by concatenation.
  f["drt_2499_scene_to_displaySRGB"] = rowKernel(
      "drt_2499_scene_to_displaySRGB", concat(concat(concat(concat(numbers(2), matrix), matrix), matrix), matrix),
      [scene](const KernelArguments& a) { return std::pair{scene(a), IntermediateToDisplay{matrixArgument(a, 11)}}; },
      [](const std::pair<SceneToIntermediate, IntermediateToDisplay>& f, const PlanarRow& row) {
        rows::sceneToDisplay(f.first, f.second, row);
      });
  // Four numbers, then the matrix at slot 4.
  f["drt_2499_displaySRGB_to_2499intermediate"] = rowKernel(
      "drt_2499_displaySRGB_to_2499intermediate", concat(numbers(4), matrix),
      [](const KernelArguments& a) {
        return DisplayToIntermediate{number(a, 0), number(a, 1), number(a, 2), number(a, 3), matrixArgument(a, 4)};
      },
      &rows::displayToIntermediate);
  f["drt_2499_display_grading"] = rowKernel(
      "drt_2499_display_grading", numbers(5),
      [](const KernelArguments& a) {
        return DisplayGrading{number(a, 0), number(a, 1), number(a, 2), number(a, 3), number(a, 4)};
      },
      &rows::displayGrading);
  f["drt_2499_gamut_clipper"] = [] {
    return ColorKernel::make("drt_2499_gamut_clipper", {}, [](const KernelArguments&) {
      return ColorKernel::RowFunction(&rows::gamutClip);
    });
  };
  f["drt_2499_gamut_mapper"] = [] {
    return ColorKernel::make("drt_2499_gamut_mapper", {}, [](const KernelArguments&) {
      return ColorKernel::RowFunction(&rows::gamutMap);
    });
  };
  // The ten numbers keep the order of the list in CIDRT2499IntermediateCurvesFilter::outputImage.
  // All are plain numbers, so a swapped pair would still match the signature and only show in the
  // picture.
  f["drt_2499_intermediate_curves"] = rowKernel(
      "drt_2499_intermediate_curves", numbers(10),
      [](const KernelArguments& a) {
        return IntermediateCurves{number(a, 0), number(a, 1), number(a, 2), number(a, 3), number(a, 4),
                                  number(a, 5), number(a, 6), number(a, 7), number(a, 8), number(a, 9)};
      },
      &rows::intermediateCurves);
  f["drt_2499_intermediate_grading"] = rowKernel(
      "drt_2499_intermediate_grading", numbers(9),
      [](const KernelArguments& a) {
        return IntermediateGrading{number(a, 0), number(a, 1), number(a, 2), number(a, 3), number(a, 4),
                                   number(a, 5), number(a, 6), number(a, 7), number(a, 8)};
      },
      &rows::intermediateGrading);
  f["drt_2499_intermediate_huevs_lum"] =
      rowKernel("drt_2499_intermediate_huevs_lum", numbers(7),
                [](const KernelArguments& a) { return HuevsLuminance{seven(a, 0)}; }, &rows::huevsLuminance);
  // Unlike the luminance and hue kernels, this one has the base saturation in slot 0, so its seven
  // hue values start at slot 1.
  f["drt_2499_intermediate_huevs_sat"] = rowKernel(
      "drt_2499_intermediate_huevs_sat", numbers(8),
      [](const KernelArguments& a) { return HuevsSaturation{number(a, 0), seven(a, 1)}; }, &rows::huevsSaturation);
  f["drt_2499_intermediate_huevs_hue"] =
      rowKernel("drt_2499_intermediate_huevs_hue", numbers(7),
                [](const KernelArguments& a) { return HuevsHue{seven(a, 0)}; }, &rows::huevsHue);
  for (std::size_t i = 0; i < kLookKernels.size(); ++i) {
    // Captured by value, so each kernel keeps its own look after the loop has moved on.
    const auto look = static_cast<DRT2499IntermediateSplitToneInput>(i);
    f[std::string(kLookKernels[i])] = rowKernel(
        std::string(kLookKernels[i]), {}, [look](const KernelArguments&) { return lookParameters(look); },
        [](const LookParameters& p, const PlanarRow& row) { rows::look(p, row); });
  }
  f["drt_2499_intermediate_white_balance"] = rowKernel(
      "drt_2499_intermediate_white_balance", numbers(2),
      [](const KernelArguments& a) { return std::pair{number(a, 0), number(a, 1)}; },
      [](const std::pair<float, float>& f, const PlanarRow& row) { rows::whiteBalance(f.first, f.second, row); });
  for (std::size_t i = 0; i < kInputKernels.size(); ++i) {
    const auto space = static_cast<LUTInputColorSpace>(i);
    f[std::string(kInputKernels[i])] = rowKernel(
        std::string(kInputKernels[i]), {K::integer},
        [space](const KernelArguments& a) { return std::pair{lut::inputMatrix(space), a.integer(0) != 0}; },
        [](const std::pair<Matrix3, bool>& f, const PlanarRow& row) { rows::lutInputColorSpace(f.first, f.second, row); });
  }
  for (std::size_t i = 0; i < kShaperKernels.size(); ++i) {
    const auto shaper = static_cast<LUTInputShaper>(i);
    // The shaper itself is the bound value. The kernel takes no arguments, as its name already
    // fixes the curve.
    f[std::string(kShaperKernels[i])] = rowKernel(
        std::string(kShaperKernels[i]), {}, [shaper](const KernelArguments&) { return shaper; },
        [](LUTInputShaper shaper, const PlanarRow& row) { rows::lutInputShaper(shaper, row); });
  }
  for (std::size_t i = 0; i < kOutputKernels.size(); ++i) {
    const auto space = static_cast<LUTOutputColorSpace>(i);
    f[std::string(kOutputKernels[i])] = rowKernel(
        std::string(kOutputKernels[i]), {}, [space](const KernelArguments&) { return space; },
        [](LUTOutputColorSpace space, const PlanarRow& row) { rows::lutOutputColorSpace(space, row); });
  }
  return f;
}

// Ends the process, since an unknown name has no kernel to fall back on.
[[noreturn]] void missingKernel(std::string_view name) {
  // A string_view need not end in a null character, so the length is passed along with the
  // pointer.
  std::fprintf(stderr, "Fatal error: DRT2499/DRT2499Filters: no kernel named \"%.*s\"\n", static_cast<int>(name.size()),
               name.data());
  std::abort();
}

[[noreturn]] void emptyOutput(const char* operation) {
  std::fprintf(stderr, "Fatal error: DRT2499/DRT2499Filters: %s produced no image\n", operation);
  std::abort();
}

// Turns a null image into an abort, so the free functions that go through `run` never return null
// to their callers.
ImagePtr required(ImagePtr image, const char* operation) {
  if (!image) emptyOutput(operation);
  return image;
}

template <class Filter>
ImagePtr run(const ImagePtr& image, const std::any& config, const std::any& operation, const char* name) {
  // Sets the inputs by key, as a user of the filter would. Wrappers pass `{}`, an empty std::any,
  // for an input their filter does not use.
  Filter filter;
  filter.setValue("inputImage", image);
  filter.setValue("inputConfig", config);
  filter.setValue("inputOperation", operation);
  return required(filter.outputImage(), name);
}

// Makes the narrowing from double settings to float matrix inputs explicit.
float single(double x) { return static_cast<float>(x); }

}  // namespace

// Returns the registered kernel of this name, building and registering it if need be. An unknown
// name aborts, so callers use the result without a null test.
ColorKernelRef loadDRT2499Kernel(std::string_view name) {
  static const Factories factories = makeFactories();
  static std::mutex mutex;
  // Held over both the lookup and the add. Without it two threads could miss the same kernel at
  // once and both register it.
  std::lock_guard lock(mutex);
  auto& registry = KernelRegistry::shared();
  if (auto existing = registry.colorKernel(name)) return existing;
  // The map's transparent comparison lets a string_view be searched without building a
  // std::string.
  const auto found = factories.find(name);
  if (found == factories.end()) missingKernel(name);
  return registry.add(found->second());
}

// ------------------------------------------------------------ conversions

ImagePtr CIDRT2499ConverionFilter::outputImage() const {
  if (!ready()) return nullptr;
  // A two-way choice: anything other than linear_to_intermediate takes the path back to linear.
  const char* name = *inputOperation_ == Operation::linear_to_intermediate ? "drt_2499_linear_to_intermediate"
                                                                           : "drt_2499_intermediate_to_linear";
  return loadDRT2499Kernel(name)->apply(*inputImage_, {});
}

ImagePtr applyingDRT2499Conversion(const ImagePtr& image, DRT2499ConversionOperation operation) {
  return run<CIDRT2499ConverionFilter>(image, {}, operation, "applyingDRT2499Conversion");
}
ImagePtr drt2499IntermediateToLinear(const ImagePtr& image) {
  return applyingDRT2499Conversion(image, DRT2499ConversionOperation::intermediate_to_linear);
}
ImagePtr drt2499LinearToIntermediate(const ImagePtr& image) {
  return applyingDRT2499Conversion(image, DRT2499ConversionOperation::linear_to_intermediate);
}

// ------------------------------------------------------------ scene input

ImagePtr CIDRT2499FromSceneFilter::outputImage() const {
  if (!ready()) return nullptr;
  const auto& r = *inputConfig_;
  // Two hue rotations are built from separate angle triples: the one from the fields ending in h
  // is packed first, the other second.
  const Matrix3 h = hueRotationMatrix(single(r.rot_rh), single(r.rot_gh), single(r.rot_bh));
  const Matrix3 b = hueRotationMatrix(single(r.rot_r), single(r.rot_g), single(r.rot_b));
  // The attenuations are passed as their complements, so att_r = 0.9 enters as 0.1 and att_r = 1
  // as 0.
  const Matrix3 a = desaturationMatrix(single(1 - r.att_r), single(1 - r.att_g), single(1 - r.att_b), false);
  // Scaled by a tenth: an rsat of 1.5 enters as 0.15. The last argument is true here and false for
  // the matrix of the display entry, which starts from the same kind of values.
  const Matrix3 o = desaturationMatrix(single(r.rsat / 10), single(r.gsat / 10), single(r.bsat / 10), true);
  std::vector<KernelArgument> args;
  const char* name = nullptr;
  auto add = [&](const Matrix3& m) {
    for (auto& v : matrixArguments(m)) args.push_back(std::move(v));
  };
  // The exit kernel takes only the matrix `o`, so for it the list must still be empty when the
  // switch is reached.
  if (*inputOperation_ != Operation::intermediate_to_display) {
    args = {r.den, r.saturationIn};
    add(h);
    add(b);
    add(a);
  }
  switch (*inputOperation_) {
    case Operation::scene_to_display:
      add(o);
      name = "drt_2499_scene_to_displaySRGB";
      break;
    case Operation::scene_to_intermediate:
      name = "drt_2499_sceneSRGB_to_2499intermediate";
      break;
    case Operation::intermediate_to_display: {
      add(o);
      name = "drt_2499_2499intermediate_to_displaySRGB";
      // Straight after the scene entry (no stage on the codes between), the
      // exit joins it as one scene-to-display kernel on the entry's input:
      // the encoding and decoding between them would only cancel.
      const ImagePtr& entry = *inputImage_;
      const KernelApplication* made = entry->kernelApplication();
      // Joining needs an entry made by that very kernel from one input of the same extent. If the
      // extents differ, the joined kernel would run over another area than the entry covers, so
      // the plain exit is used.
      if (made && made->kernelName == "drt_2499_sceneSRGB_to_2499intermediate" && entry->inputs().size() == 1 &&
          entry->inputs()[0]->extent() == entry->extent()) {
        // The entry's eleven values come first and the three vectors of `o` follow, which fills
        // the fourteen slots of the joined kernel. The scene part thus keeps the settings the
        // entry was made with, while the exit matrix comes from this filter's settings.
        std::vector<KernelArgument> joined = made->arguments.values();
        joined.insert(joined.end(), args.begin(), args.end());
        return loadDRT2499Kernel("drt_2499_scene_to_displaySRGB")
            ->apply(entry->inputs()[0], KernelArguments(std::move(joined)));
      }
      break;
    }
  }
  return loadDRT2499Kernel(name)->apply(*inputImage_, KernelArguments(std::move(args)));
}

ImagePtr applyingDRT2499Scene(const ImagePtr& image, const DRT2499SceneInput& config, DRT2499SceneOperation operation) {
  return run<CIDRT2499FromSceneFilter>(image, config, operation, "applyingDRT2499Scene");
}
ImagePtr drt2499SceneToDisplay(const ImagePtr& image, const DRT2499SceneInput& config) {
  return applyingDRT2499Scene(image, config, DRT2499SceneOperation::scene_to_display);
}
ImagePtr drt2499SceneToIntermediate(const ImagePtr& image, const DRT2499SceneInput& config) {
  return applyingDRT2499Scene(image, config, DRT2499SceneOperation::scene_to_intermediate);
}
ImagePtr drt2499IntermediateToDisplay(const ImagePtr& image, const DRT2499SceneInput& config) {
  return applyingDRT2499Scene(image, config, DRT2499SceneOperation::intermediate_to_display);
}

DRT2499SceneInput defaultDRT2499SceneInput() {
  // Fourteen values matched to the fields by position, so reordering or inserting a field in
  // DRT2499SceneInput silently shifts them.
  return {1.0, 0.05, 0.05, 0.23, 0, 0.3, -0.02, 0.258, 0.652, 0.185, 1.0, 0.95592, 1.0, 1.0};
}

// ------------------------------------------------------------ display input

ImagePtr CIDRT2499FromDisplayFilter::outputImage() const {
  if (!ready()) return nullptr;
  const auto& r = *inputConfig_;
  // The same tenth as in the scene filter, but with the last argument false.
  const Matrix3 m = desaturationMatrix(single(r.rsat / 10), single(r.gsat / 10), single(r.bsat / 10), false);
  // Fills slots 0 to 3; the matrix vectors appended next take slots 4 to 6.
  std::vector<KernelArgument> args{r.exposure, r.temperature, r.tint, r.offset};
  for (auto& v : matrixArguments(m)) args.push_back(std::move(v));
  return loadDRT2499Kernel("drt_2499_displaySRGB_to_2499intermediate")
      ->apply(*inputImage_, KernelArguments(std::move(args)));
}

ImagePtr CIDRT2499DisplayGradeFilter::outputImage() const {
  if (!ready()) return nullptr;
  const auto& r = *inputConfig_;
  // Saturation comes before offset here, matching the five numbers that the factory reads by
  // position.
  return loadDRT2499Kernel("drt_2499_display_grading")
      ->apply(*inputImage_, {r.lift, r.power, r.gain, r.saturation, r.offset});
}

ImagePtr applyingDRT2499FromDisplay(const ImagePtr& image, const DRT2499DisplayInput& config) {
  return run<CIDRT2499FromDisplayFilter>(image, config, DRT2499DisplayOperation::display_to_intermediate,
                                         "applyingDRT2499FromDisplay");
}

// Carries the display settings' three saturations over to the scene type, so the exit builds its
// matrix from the same numbers as the entry did. The remaining defaults do not reach the kernel,
// since the exit packs that one matrix only.
DRT2499SceneInput displayExitSceneInput(const DRT2499DisplayInput& config) {
  DRT2499SceneInput scene = defaultDRT2499SceneInput();
  scene.rsat = config.rsat;
  scene.gsat = config.gsat;
  scene.bsat = config.bsat;
  return scene;
}

ImagePtr drt2499DisplayIntermediateToDisplay(const ImagePtr& image, const DRT2499DisplayInput& config) {
  return drt2499IntermediateToDisplay(image, displayExitSceneInput(config));
}

ImagePtr applyingDRT2499DisplayGrade(const ImagePtr& image, const DRT2499DisplayGradingInput& config) {
  return run<CIDRT2499DisplayGradeFilter>(image, config, {}, "applyingDRT2499DisplayGrade");
}

// ------------------------------------------------------------ gamut and curves

ImagePtr CIDRT2499GamutMapperFilter::outputImage() const {
  if (!ready()) return nullptr;
  // Anything other than `mapper` selects the clipper.
  return loadDRT2499Kernel(*inputOperation_ == Operation::mapper ? "drt_2499_gamut_mapper" : "drt_2499_gamut_clipper")
      ->apply(*inputImage_, {});
}
ImagePtr applyingDRT2499GamutMapper(const ImagePtr& image, DRT2499GamutOperation operation) {
  return run<CIDRT2499GamutMapperFilter>(image, {}, operation, "applyingDRT2499GamutMapper");
}
ImagePtr drt2499GamutClipper(const ImagePtr& image) {
  return applyingDRT2499GamutMapper(image, DRT2499GamutOperation::clipper);
}
ImagePtr drt2499GamutMapper(const ImagePtr& image) {
  return applyingDRT2499GamutMapper(image, DRT2499GamutOperation::mapper);
}

// Neutral settings are an exact identity, so the filter hands back its input
// instead of adding a kernel that would copy every pixel unchanged. `==`
// rather than `!=` so that NaN counts as a setting to apply.
ImagePtr CIDRT2499IntermediateCurvesFilter::outputImage() const {
  if (!ready()) return nullptr;
  const auto& r = *inputConfig_;
  // shadowMix and highMix are not tested, so changing only those two still returns the input
  // untouched.
  const bool neutral = r.saturation == 1 && r.contrast == 0 && r.displayWhiteTarget == 1 &&
                       r.displayBlackTarget == 0 && r.temperature == 0 && r.tint == 0 && r.temperatureSkew == 0 &&
                       r.tintSkew == 0;
  if (neutral) return *inputImage_;
  return loadDRT2499Kernel("drt_2499_intermediate_curves")
      ->apply(*inputImage_, {r.saturation, r.contrast, r.displayWhiteTarget, r.displayBlackTarget, r.temperature,
                             r.tint, r.temperatureSkew, r.tintSkew, r.shadowMix, r.highMix});
}
ImagePtr applyingDRT2499IntermediateCurves(const ImagePtr& image, const DRT2499IntermediateCurvesInput& config) {
  return run<CIDRT2499IntermediateCurvesFilter>(image, config, {}, "applyingDRT2499IntermediateCurves");
}

ImagePtr CIDRT2499IntermediateGradeFilter::outputImage() const {
  if (!ready()) return nullptr;
  const auto& r = *inputConfig_;
  // The pivot only matters with a contrast; see the curves filter above.
  const bool neutral = r.lift == 0 && r.power == 1 && r.gain == 1 && r.contrast == 1 && r.saturation == 1 &&
                       r.offset == 0 && r.shadow == 0 && r.highlight == 0;
  if (neutral) return *inputImage_;
  // The pivot sits in slot 4, between contrast and saturation, even though the neutral test above
  // leaves it out.
  return loadDRT2499Kernel("drt_2499_intermediate_grading")
      ->apply(*inputImage_,
              {r.lift, r.power, r.gain, r.contrast, r.pivot, r.saturation, r.offset, r.shadow, r.highlight});
}
ImagePtr applyingDRT2499IntermediateGrade(const ImagePtr& image, const DRT2499IntermediateGradingInput& config) {
  return run<CIDRT2499IntermediateGradeFilter>(image, config, {}, "applyingDRT2499IntermediateGrade");
}

// ------------------------------------------------------------ hue-versus

ImagePtr CIDRT2499IntermediateHuevsFilter::outputImage() const {
  if (!ready()) return nullptr;
  const auto& r = *inputConfig_;
  // The three arrays list the hues in one order, red to magenta, and that order becomes the slot
  // order of the kernels. `seven` reads them back by position.
  const std::array<double, 7> hue{r.hvhred, r.hvhskin, r.hvhyellow, r.hvhgreen, r.hvhcyan, r.hvhblue, r.hvhmagenta};
  const std::array<double, 7> sat{r.hvsred, r.hvsskin, r.hvsyellow, r.hvsgreen, r.hvscyan, r.hvsblue, r.hvsmagenta};
  const std::array<double, 7> lum{r.hvlred, r.hvlskin, r.hvlyellow, r.hvlgreen, r.hvlcyan, r.hvlblue, r.hvlmagenta};
  // `!(x == n)` so that NaN counts as differing.
  auto differs = [](const std::array<double, 7>& values, double neutral) {
    for (double v : values)
      if (!(v == neutral)) return true;
    return false;
  };
  const bool needsLum = differs(lum, 0), needsSat = !(r.baseSat == 1) || differs(sat, 1), needsHue = differs(hue, 0);
  // Tested before the conversion below, so neutral settings also avoid the round trip through the
  // intermediate encoding.
  if (!needsLum && !needsSat && !needsHue) return *inputImage_;
  // The three stages work on intermediate codes while this filter takes and returns linear values.
  // With only hvhred set, three kernels are chained: to intermediate, hue, back to linear.
  ImagePtr image = drt2499LinearToIntermediate(*inputImage_);
  // `first` is used only when withFirst is true; the luminance and hue calls pass 0 as a filler
  // that never reaches the kernel.
  auto values = [](double first, const std::array<double, 7>& rest, bool withFirst) {
    std::vector<KernelArgument> args;
    if (withFirst) args.emplace_back(first);
    for (double v : rest) args.emplace_back(v);
    return KernelArguments(std::move(args));
  };
  // Each stage reads the result of the one before, in the fixed order luminance, saturation, hue.
  // A stage whose values are all neutral is left out.
  if (needsLum) image = loadDRT2499Kernel("drt_2499_intermediate_huevs_lum")->apply(image, values(0, lum, false));
  if (needsSat)
    image = loadDRT2499Kernel("drt_2499_intermediate_huevs_sat")->apply(image, values(r.baseSat, sat, true));
  if (needsHue) image = loadDRT2499Kernel("drt_2499_intermediate_huevs_hue")->apply(image, values(0, hue, false));
  return drt2499IntermediateToLinear(image);
}
ImagePtr applyingDRT2499IntermediateHuevs(const ImagePtr& image, const DRT2499IntermediateHuevsInput& config) {
  return run<CIDRT2499IntermediateHuevsFilter>(image, config, {}, "applyingDRT2499IntermediateHuevs");
}

// ------------------------------------------------------------ looks and white balance

const LookParameters& lookParameters(DRT2499IntermediateSplitToneInput look) {
  // One row per look, in the order of kLookKernels. The table is static, so the returned reference
  // stays valid for the life of the program.
  static const std::array<LookParameters, 12> looks{{
      {0.90f, 0.85f, {-0.004f, 0, 0.006f}, {0.006f, 0.002f, -0.004f}, 0.010f},
      {1.15f, 0.95f, {0, 0.003f, 0.006f}, {0.006f, 0.002f, -0.006f}, 0},
      {1.20f, 0.90f, {-0.003f, 0.004f, 0.008f}, {0.008f, 0.003f, -0.006f}, 0},
      {1.25f, 1.00f, {0, 0, 0.004f}, {0.004f, 0.002f, -0.002f}, 0},
      {1.10f, 0.85f, {0.004f, 0.002f, 0}, {0.006f, 0.004f, 0}, 0.008f},
      {1.30f, 1.05f, {-0.004f, 0.002f, 0.010f}, {0.010f, 0.004f, -0.008f}, 0},
      {1.35f, 1.20f, {0, 0, 0.006f}, {0.002f, 0.002f, -0.004f}, 0},
      {1.05f, 0.80f, {0.006f, 0.004f, 0}, {0.004f, 0.004f, 0.002f}, 0.015f},
      {1.10f, 1.10f, {0, 0.004f, 0.008f}, {0, 0.002f, 0.004f}, 0},
      {0.85f, 0.80f, {0, 0.006f, 0.008f}, {0.010f, 0.006f, -0.004f}, 0.030f},
      {1.15f, 0.90f, {0, 0.006f, 0.004f}, {0.004f, 0.004f, -0.006f}, 0},
      {1.40f, 0.0f, {0, 0, 0}, {0, 0, 0}, 0},
  }};
  // The enum value is the index and is not range-checked, so it must be one of the twelve looks.
  return looks[static_cast<std::size_t>(look)];
}

std::string_view kernelName(DRT2499IntermediateSplitToneInput look) {
  return kLookKernels[static_cast<std::size_t>(look)];
}

ImagePtr CIDRT2499IntermediateSplitToningFilter::outputImage() const {
  if (!ready()) return nullptr;
  // The kernel has no arguments: the look's parameters were bound into it by makeFactories, and
  // choosing the name chooses them.
  return loadDRT2499Kernel(kernelName(*inputConfig_))->apply(*inputImage_, {});
}
ImagePtr applyingDRT2499IntermediateSplitTone(const ImagePtr& image, DRT2499IntermediateSplitToneInput look) {
  return run<CIDRT2499IntermediateSplitToningFilter>(image, look, {}, "applyingDRT2499IntermediateSplitTone");
}

ImagePtr CIDRT2499IntermediateWhiteBalanceFilter::outputImage() const {
  if (!ready()) return nullptr;
  // Temperature goes to slot 0 and tint to slot 1, the pair that the factory hands to the row
  // operation.
  return loadDRT2499Kernel("drt_2499_intermediate_white_balance")
      ->apply(*inputImage_, {inputConfig_->temperature, inputConfig_->tint});
}
ImagePtr applyingDRT2499IntermediateWhiteBalance(const ImagePtr& image,
                                                 const DRT2499IntermediateWhiteBalanceInput& config) {
  return run<CIDRT2499IntermediateWhiteBalanceFilter>(image, config, {}, "applyingDRT2499IntermediateWhiteBalance");
}

// ------------------------------------------------------------ lookup-table stages

std::string_view kernelName(LUTInputColorSpace space) { return kInputKernels[static_cast<std::size_t>(space)]; }
// The overloads turn an enum value into its kernel name by plain indexing, so a value beyond the
// list is not caught.
std::string_view kernelName(LUTInputShaper shaper) { return kShaperKernels[static_cast<std::size_t>(shaper)]; }
std::string_view kernelName(LUTOutputColorSpace space) { return kOutputKernels[static_cast<std::size_t>(space)]; }

ImagePtr CILUTInputColorSpaceFilter::outputImage() const {
  if (!ready()) return nullptr;
  // The flag is sent as a 64-bit integer, 1 or 0, because this kernel's signature declares an
  // integer argument and not a number.
  return loadDRT2499Kernel(kernelName(inputConfig_->colorSpace))
      ->apply(*inputImage_, {std::int64_t{inputConfig_->isGamutMappingEnabled ? 1 : 0}});
}
ImagePtr CILUTInputShaperFilter::outputImage() const {
  if (!ready()) return nullptr;
  // Only the shaper of the configuration matters here, and it is expressed entirely by the kernel
  // name.
  return loadDRT2499Kernel(kernelName(inputConfig_->shaper))->apply(*inputImage_, {});
}
ImagePtr CILUTOutputColorSpaceFilter::outputImage() const {
  if (!ready()) return nullptr;
  return loadDRT2499Kernel(kernelName(inputConfig_->colorSpace))->apply(*inputImage_, {});
}
// Like the two wrappers after it, this passes an empty operation, since the configuration alone
// selects the kernel.
ImagePtr applyingLUTInputColorSpace(const ImagePtr& image, const LUTInputColorSpaceConfiguration& config) {
  return run<CILUTInputColorSpaceFilter>(image, config, {}, "applyingLUTInputColorSpace");
}
ImagePtr applyingLUTInputShaper(const ImagePtr& image, const LUTInputShaperConfiguration& config) {
  return run<CILUTInputShaperFilter>(image, config, {}, "applyingLUTInputShaper");
}
ImagePtr applyingLUTOutputColorSpace(const ImagePtr& image, const LUTOutputColorSpaceConfiguration& config) {
  return run<CILUTOutputColorSpaceFilter>(image, config, {}, "applyingLUTOutputColorSpace");
}

}  // namespace pelora
