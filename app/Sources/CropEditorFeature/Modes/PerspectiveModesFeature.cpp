/*
 * Turns four guides into a crop rotation and warp, and handles dragging, applying and resetting
 * them. Applying copies what the solver needs out of the shared model into a SolveRequest, and an
 * effect runs solve() on that copy. The answer comes back as a
 * perspectiveCorrectionCalculationFinished action, which writes it into the model and then sends
 * didCalculate to the parent. A solve that gives no result sends nothing, so the model stays as it
 * was.
 */
#include "CropEditorFeature/Modes/PerspectiveModesFeature.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "CropEditorFeature/PerspectiveCorrection.h"
#include "FeatureStore/Reducer.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {

namespace {

namespace PC = PerspectiveCorrection;

// Everything the solver reads, held by value, so that it can run outside the model's lock and is
// not affected by edits made meanwhile.
struct SolveRequest {
  PerspectiveCorrectionMode mode;
  std::vector<Point> guides;  // centred positions on a display without warp
  Size availableSize;
  Size fitSize;
  CropSettings crop;
  CropOrientation orientation;
  PerspectiveWarpSettings perspective;
};

// Vertical is the default here, in solveName() and in correctionMode(); a new mode has to be added
// to all three switches or it will be treated as vertical.
const PC::LineOptimizationMode& lineMode(PerspectiveCorrectionMode mode) {
  switch (mode) {
    case PerspectiveCorrectionMode::full: return PC::LineOptimizationMode::full();
    case PerspectiveCorrectionMode::horizontal: return PC::LineOptimizationMode::horizontal();
    default: return PC::LineOptimizationMode::vertical();
  }
}

const char* solveName(PerspectiveCorrectionMode mode) {
  switch (mode) {
    case PerspectiveCorrectionMode::full: return "optimizeFull";
    case PerspectiveCorrectionMode::horizontal: return "optimizeHorizontal";
    default: return "optimizeVertical";
  }
}

// The rotation and warp that make the guides upright; none for guides too
// short or close for the mode, or an empty fit (the user's geometry is then
// left as it is rather than overwritten with zeros).
std::optional<PerspectiveModesFeature::perspectiveCorrectionCalculationFinished> solve(const SolveRequest& request) {
  if (!PC::hasUsableGuides(request.mode, request.guides)) return std::nullopt;
  // Written as !(x > 0) so that a NaN size is turned away as well; x <= 0 would be false for NaN
  // and let it through.
  if (request.guides.size() != 4 || !(request.fitSize.width > 0) || !(request.fitSize.height > 0)) {
    std::printf("DEBUG: %s guard failed: count=%zu, fitSize=(%g, %g)\n", solveName(request.mode),
                request.guides.size(), request.fitSize.width, request.fitSize.height);
    std::fflush(stdout);
    return std::nullopt;
  }
  const PC::LineOptimizationMode& mode = lineMode(request.mode);
  PC::SolveGeometry geometry;
  geometry.availableSize = request.availableSize;
  geometry.fitSize = request.fitSize;
  geometry.cropCenter = request.crop.center;
  geometry.rotationRadians = request.crop.rotation.radians;
  geometry.perspective = request.perspective;
  geometry.orientation = request.orientation;
  geometry.ignoreCrop = true;
  std::vector<double> x;
  // The search runs on unbounded variables, and each starts at the one that stands for 0 within
  // its bounds. The current rotation and warp are therefore not the starting point. The optimizer
  // leaves its answer in x, which bounded() then maps back into the permitted ranges.
  for (const auto& bounds : mode.bounds) x.push_back(PC::unbounded(0, bounds));
  optimizePerspective(
      x, 400, mode.bounds, [&](const std::vector<double>& p) { return PC::lineCost(p, mode, geometry, request.guides); },
      0.001, 1);
  const std::vector<double> solved = PC::bounded(x, mode.bounds);
  const PerspectiveWarpSettings warp = mode.warpSettings(solved);
  // The first solved value is the rotation in degrees, which the reducer converts to radians; the
  // other three are read from the warp built from the same solution.
  return PerspectiveModesFeature::perspectiveCorrectionCalculationFinished{solved[0], warp.lensShiftV, warp.lensShiftH, warp.shear};
}

Effect<PerspectiveModesFeature::Action> confirmPerspective(PerspectiveModesFeature::State& state) {
  const PerspectiveCorrectionMode mode = correctionMode(state.toolsMode.get());
  const std::optional<SolveRequest> request = state.geometryModel.read([&](const GeometryEditorModel& model) {
    const PerspectiveViewModel& view = model.perspectiveModel();
    // The guides were placed on the display as currently warped. They are taken back to the source
    // through the current context and then forward through this copy, whose warp is the identity.
    // The solver thus sees them as they lie without any warp, and its answer replaces the current
    // warp instead of adding to it. update() must follow the new settings and come before the
    // context is read.
    PerspectiveViewModel unwarped = view;
    unwarped.setWarpSettings(PerspectiveWarpSettings::identity());
    unwarped.update();
    std::optional<SolveRequest> out;
    if (!view.sizes() || !view.context() || !unwarped.context()) return out;
    const std::vector<Point> source = view.context()->convert(view.quadPoints().list(), false, true);
    out = SolveRequest{mode,
                       unwarped.context()->convert(source, true, true),
                       view.sizes()->availableSize,
                       view.sizes()->fitSize,
                       model.cropSettings(),
                       model.orientation(),
                       model.perspective()};
    return out;
  });
  if (!request) {
    reportIssue("confirm perspective without valid context");
    return Effect<PerspectiveModesFeature::Action>::none();
  }
  // No cancellation: each apply runs to its end and the last answer wins.
  return Effect<PerspectiveModesFeature::Action>::run([request = *request](Send<PerspectiveModesFeature::Action> send) {
    // An empty result sends no action, so neither the geometry changes nor didCalculate follows.
    if (auto result = solve(request)) send(*result);
  });
}

Effect<PerspectiveModesFeature::Action> reducePerspectiveModes(PerspectiveModesFeature::State& state, const PerspectiveModesFeature::Action& action) {
  if (const auto* moved = std::get_if<PerspectiveModesFeature::quadPointMoved>(&action)) {
    state.geometryModel.withLock([&](GeometryEditorModel& model) {
      model.perspectiveModel().setQuadPoint({moved->x, moved->y}, moved->index);
    });
  } else if (const auto* result = std::get_if<PerspectiveModesFeature::perspectiveCorrectionCalculationFinished>(&action)) {
    // All four values are checked before the first write, so a result with one NaN or infinity is
    // dropped whole and the model is not left half changed.
    for (double v : {result->rotation, result->lensShiftV, result->lensShiftH, result->shear})
      if (!std::isfinite(v)) return Effect<PerspectiveModesFeature::Action>::none();
    // The four writes share one lock, so no reader of the model sees the new rotation with the old
    // warp. Degrees become radians here: 90 gives about 1.571.
    state.geometryModel.withLock([&](GeometryEditorModel& model) {
      model.modifyComponent([&](GeometryComponent& c) {
        c.crop.settings.value.rotation = CropRotation(result->rotation * std::numbers::pi / 180);
      });
      model.modifyComponent([&](GeometryComponent& c) { c.perspective.settings.value.lensShiftV = result->lensShiftV; });
      model.modifyComponent([&](GeometryComponent& c) { c.perspective.settings.value.lensShiftH = result->lensShiftH; });
      model.modifyComponent([&](GeometryComponent& c) { c.perspective.settings.value.shear = result->shear; });
    });
    return Effect<PerspectiveModesFeature::Action>::send(PerspectiveModesFeature::delegate{PerspectiveModesFeature::Delegate::didCalculate{}});
  } else if (std::holds_alternative<PerspectiveModesFeature::confirmButtonTapped>(action)) {
    return confirmPerspective(state);
  } else if (std::holds_alternative<PerspectiveModesFeature::resetButtonTapped>(action)) {
    // Just the rotation of the crop is reset; its other settings stay. The guides go back too,
    // since moved guides alone make hasPerspectiveChanges() true and would keep the buttons
    // showing.
    state.geometryModel.withLock([](GeometryEditorModel& model) {
      model.modifyComponent([](GeometryComponent& c) { c.crop.settings.value.rotation = CropRotation::zero(); });
      model.modifyComponent([](GeometryComponent& c) { c.perspective = Perspective::defaultValue(); });
      model.perspectiveModel().resetGuides();
    });
  }
  // Reached after a moved guide or a reset, and for binding and delegate actions, which need no
  // work here.
  return Effect<PerspectiveModesFeature::Action>::none();
}

}  // namespace

// A rotation counts whatever set it, so a crop turned by other means also offers the reset, which
// will set it to zero.
bool hasPerspectiveChanges(const GeometryEditorModel& model) {
  return !(model.perspective() == PerspectiveWarpSettings::identity()) ||
         !(model.cropSettings().rotation == CropRotation::zero()) || model.perspectiveModel().hasMovedQuadPoints();
}

PerspectiveCorrectionMode correctionMode(GeometryEditorToolsMode toolsMode) {
  switch (toolsMode) {
    case GeometryEditorToolsMode::fullPerspective: return PerspectiveCorrectionMode::full;
    case GeometryEditorToolsMode::horizontalPerspective: return PerspectiveCorrectionMode::horizontal;
    default: return PerspectiveCorrectionMode::vertical;
  }
}

Effect<PerspectiveModesFeature::Action> PerspectiveModesFeature::reduce(State& state, const Action& action) const {
  // Built on the first call and reused for later ones; the state is passed in each time.
  static const auto body = combine(bindingReducer<PerspectiveModesFeature>(&binding::action), reducer<PerspectiveModesFeature>(&reducePerspectiveModes));
  return body.reduce(state, action);
}

}  // namespace pelora
