/*
 * Keeps the crop rotation and the guide of the straighten mode, and solves the rotation from the
 * guide. Typed angles and guide drags are written to the model at once. A confirm takes another
 * path: confirmStraighten copies a LevelRequest out of the model, an effect runs
 * optimizeRotationOnly on that copy, and the answer comes back as calculationResponse. Only then
 * is the rotation stored and didCalculate sent to the delegate.
 */
#include "CropEditorFeature/Modes/StraightenModeFeature.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "CropEditorFeature/PerspectiveCorrection.h"
#include "FeatureStore/Reducer.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {

namespace {

namespace PC = PerspectiveCorrection;

// What a calculation needs, copied out of the model on the main thread.
struct LevelRequest {
  std::vector<Point> guide;  // centred positions on a display without warp
  Size availableSize;
  Size fitSize;
  CropSettings crop;
  CropOrientation orientation;
  PerspectiveWarpSettings perspective;
};

// The rotation, in degrees, that levels the guide; none when the guide is
// too short or the fit is empty (then nothing of the user's is touched).
std::optional<double> optimizeRotationOnly(const LevelRequest& request) {
  if (!PC::hasUsableGuides(PerspectiveCorrectionMode::rotationOnly, request.guide)) return std::nullopt;
  // Written as !(x > 0) so that a NaN size is turned away along with zero and negative ones.
  if (request.guide.size() < 2 || !(request.fitSize.width > 0) || !(request.fitSize.height > 0)) {
    std::printf("DEBUG: optimizeRotationOnly guard failed: count=%zu, fitSize=(%g, %g)\n", request.guide.size(),
                request.fitSize.width, request.fitSize.height);
    std::fflush(stdout);
    return std::nullopt;
  }
  PC::SolveGeometry geometry;
  geometry.availableSize = request.availableSize;
  geometry.fitSize = request.fitSize;
  geometry.cropCenter = request.crop.center;
  geometry.rotationRadians = request.crop.rotation.radians;
  geometry.perspective = request.perspective;
  geometry.orientation = request.orientation;
  geometry.ignoreCrop = true;
  const std::vector<std::pair<double, double>> bounds{{-45, 45}};
  // One unknown, the rotation in degrees. The search starts at 0 and not at the present rotation,
  // which goes to the cost through the geometry. The result is stored as the whole rotation, not
  // added to the old one.
  std::vector<double> x{0};
  optimizePerspective(
      x, 400, bounds, [&](const std::vector<double>& p) { return PC::rotationCost(p, geometry, request.guide); },
      0.001, 1);
  return PC::bounded(x, bounds)[0];
}

// Stores `degrees` as the crop rotation (limited to ±45°). A value that is
// not finite would pass the limit and reach the database: it is ignored.
void setRotationDegrees(StraightenModeFeature::State& state, double degrees) {
  if (!std::isfinite(degrees)) return;
  state.geometryModel.withLock([&](GeometryEditorModel& model) {
    model.modifyComponent([&](GeometryComponent& c) { c.crop.settings.value.rotation.setDegrees(degrees); });
  });
}

void setGuideEnd(StraightenModeFeature::State& state, std::size_t index, Point point) {
  // The guide lives in the perspective view model and not in the geometry component, so this does
  // not go through modifyComponent.
  state.geometryModel.withLock(
      [&](GeometryEditorModel& model) { model.perspectiveModel().setRotationPoint(point, index); });
}

Effect<StraightenModeFeature::Action> confirmStraighten(StraightenModeFeature::State& state) {
  const std::optional<LevelRequest> request = state.geometryModel.read([](const GeometryEditorModel& model) {
    const PerspectiveViewModel& view = model.perspectiveModel();
    // A copy, so that taking the warp out for the conversion leaves the user's model alone.
    // update() has to follow the new settings and come before context() is asked for.
    PerspectiveViewModel unwarped = view;
    unwarped.setWarpSettings(PerspectiveWarpSettings::identity());
    unwarped.update();
    std::optional<LevelRequest> out;
    // Both contexts and the sizes are dereferenced below; if one is missing, the empty result
    // makes the caller report an issue and change nothing.
    if (!view.sizes() || !view.context() || !unwarped.context()) return out;
    // The guide is taken from the display with the warp back to the source, then out again through
    // the context without it. The warp still reaches the solver, as the request's perspective.
    const std::vector<Point> source = view.context()->convert(view.rotationPoints().list(), false, true);
    out = LevelRequest{unwarped.context()->convert(source, true, true),
                       view.sizes()->availableSize,
                       view.sizes()->fitSize,
                       model.cropSettings(),
                       model.orientation(),
                       model.perspective()};
    return out;
  });
  if (!request) {
    reportIssue("confirm level without valid context");
    return Effect<StraightenModeFeature::Action>::none();
  }
  // No cancellation: a second confirm runs beside the first, the last answer wins.
  return Effect<StraightenModeFeature::Action>::run([request = *request](Send<StraightenModeFeature::Action> send) {
    // The effect owns its copy of the request and never touches the model. Without a solution
    // nothing is sent, so the rotation stays and no didCalculate follows.
    if (const auto rotation = optimizeRotationOnly(request)) send(StraightenModeFeature::calculationResponse{*rotation});
  });
}

Effect<StraightenModeFeature::Action> reduceStraightenMode(StraightenModeFeature::State& state, const StraightenModeFeature::Action& action) {
  return std::visit(
      [&](const auto& a) -> Effect<StraightenModeFeature::Action> {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, StraightenModeFeature::cropRotationDegreesChanged>) {
          setRotationDegrees(state, a.degrees);
        } else if constexpr (std::is_same_v<A, StraightenModeFeature::calculationResponse>) {
          // setRotationDegrees would ignore such a value by itself, but didCalculate would still
          // be announced for a rotation that was never stored.
          if (!std::isfinite(a.rotation)) return Effect<StraightenModeFeature::Action>::none();
          // The rotation is stored before the delegate action goes out, so whoever handles
          // didCalculate finds it in the model.
          setRotationDegrees(state, a.rotation);
          return Effect<StraightenModeFeature::Action>::send(StraightenModeFeature::delegate{StraightenModeFeature::Delegate::didCalculate{}});
        } else if constexpr (std::is_same_v<A, StraightenModeFeature::quadPointChanged> || std::is_same_v<A, StraightenModeFeature::quadPointCommit>) {
          // Dragging and releasing do the same thing: the release writes the end's final position
          // once more.
          setGuideEnd(state, a.index, {a.x, a.y});
        } else if constexpr (std::is_same_v<A, StraightenModeFeature::confirmButtonTapped>) {
          return confirmStraighten(state);
        } else if constexpr (std::is_same_v<A, StraightenModeFeature::resetButtonTapped>) {
          // Clears the rotation and the guides in one go, the two things hasChanges looks at.
          state.geometryModel.withLock([](GeometryEditorModel& model) {
            model.modifyComponent([](GeometryComponent& c) { c.crop.settings.value.rotation = CropRotation::zero(); });
            model.perspectiveModel().resetGuides();
          });
        }
        return Effect<StraightenModeFeature::Action>::none();
      },
      action);
}

}  // namespace

bool StraightenModeFeature::State::hasChanges() const {
  return geometryModel.read([](const GeometryEditorModel& model) {
    const PerspectiveViewModel& view = model.perspectiveModel();
    return !(model.cropSettings().rotation == CropRotation::zero()) ||
           !(view.rotationPoints() == view.defaultRotationPoints());
  });
}

Effect<StraightenModeFeature::Action> StraightenModeFeature::reduce(State& state, const Action& action) const {
  static const auto body = combine(bindingReducer<StraightenModeFeature>(&binding::action), reducer<StraightenModeFeature>(&reduceStraightenMode));
  return body.reduce(state, action);
}

}  // namespace pelora
