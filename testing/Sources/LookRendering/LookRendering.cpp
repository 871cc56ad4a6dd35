/*
 * Draws test pictures as functions of pixel position in linear light, writes them as DNG files,
 * and renders a photo through the live rendering client into an sRGB float bitmap. A scene
 * function paints back to front, later shapes covering earlier ones, and depends on nothing but
 * its arguments, so the pixels handed to the writer are repeatable. Scene files hold a quarter of
 * the painted light and need kLookSceneExposure when rendered, while the chart is stored at its
 * own level. LookRenderer fixes its dependencies once, at construction, and reuses them for every
 * render.
 */
#include "LookRendering/LookRendering.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "CameraSupportClient/CameraSupportClient.h"
#include "ColorCubeClient/ColorCubeClient.h"
#include "Dependencies/Dependencies.h"
#include "ImageEngine/ImageContext.h"
#include "LensCorrectionsClient/LensCorrectionsClient.h"
#include "NativeDomainClient/NativeDomainAccess.h"
#include "NativeDomainClientLive/NativeDomainClientLive.h"
#include "NativeDomainClientLive/TaskLocalDecodeCache.h"
#include "NativeDomainRenderingProxyClient/NativeDomainRenderingProxyClient.h"
#include "PhotoRenderingClient/PipelineResourcesProviderClient.h"
#include "PhotoRenderingClientLive/PhotoRenderingClientLive.h"
#include "PreviewFixtureGenerator/DNGWriter.h"

namespace pelora::testing {

namespace {

namespace fs = std::filesystem;
using Linear = std::array<double, 3>;

// The sRGB decoding curve: code 160 gives about 0.35. Of the chart's codes only 8 falls on the
// straight part near black.
double linearFromSRGBCode(int v) {
  const double c = v / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Eases from 0 at edge0 to 1 at edge1, which must differ. With edges 0.6 and 1.0, x = 0.7 gives t
// = 0.25 and a result of about 0.16.
double smoothstep(double edge0, double edge1, double x) {
  const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// A deterministic texture in −1…1: a few crossed waves.
double texture(double x, double y, double scale) {
  // Each sine stays within ±1, so half their sum does too. A larger `scale` gives broader waves;
  // callers multiply x or y first to squeeze or stretch the pattern along one axis.
  return (std::sin(x / scale * 1.7 + std::sin(y / scale * 0.9)) + std::sin(y / scale * 2.3 + 0.5 * std::sin(x / scale))) /
         2;
}

// Weight 0 keeps `c` and weight 1 replaces it.
void blend(Linear& c, const Linear& over, double weight) {
  for (int i = 0; i < 3; ++i) c[i] += (over[i] - c[i]) * weight;
}

// Nothing is clamped, so light can pass 1, and a negative weight, as texture() can give, darkens.
void add(Linear& c, const Linear& light, double weight) {
  for (int i = 0; i < 3; ++i) c[i] += light[i] * weight;
}

// A filled ellipse's coverage at (x, y), antialiased over a pixel.
double ellipse(double x, double y, double cx, double cy, double rx, double ry) {
  // d is 1 on the rim, and scaling by the smaller radius turns the distance from it into rough
  // pixels. For a circle of radius 10, a point 9.7 from the centre gets 0.3 + 0.5 = 0.8.
  const double d = std::hypot((x - cx) / rx, (y - cy) / ry);
  return std::clamp((1 - d) * std::min(rx, ry) + 0.5, 0.0, 1.0);
}

// The distance to the nearest edge plus a half, so a result above 0.5 means strictly inside.
// Callers that test for this get hard edges, which the four samples per pixel in writeLookSceneDNG
// soften.
double box(double x, double y, double x0, double y0, double x1, double y1) {
  return std::clamp(std::min({x - x0, x1 - x, y - y0, y1 - y}) + 0.5, 0.0, 1.0);
}

Linear landscape(double x, double y, double w, double h) {
  const double horizon = 0.58 * h;
  Linear c;
  if (y < horizon) {
    const double t = y / horizon;
    // t runs from 0 at the top to 1 at the horizon, taking the sky from {0.04, 0.10, 0.36} to
    // {0.44, 0.52, 0.66}.
    c = {0.04 + 0.40 * t * t, 0.10 + 0.42 * t * t, 0.36 + 0.30 * t};
    // A soft cloud band and the sun with its glow.
    add(c, {0.35, 0.34, 0.32}, 0.5 * smoothstep(0.6, 1.0, texture(x, y * 3, 60)) * (1 - t));
    // Distance is measured in picture heights on both axes, which keeps the sun round whatever the
    // aspect ratio.
    const double sun = std::hypot(x - 0.74 * w, y - 0.22 * h) / h;
    add(c, {1.6, 1.25, 0.8}, std::exp(-sun * sun / 0.012));
    // Assigned rather than added, to give a flat disc. All three channels lie far above 4, so it
    // clips to white in the file.
    if (sun < 0.045) c = {14.0, 12.5, 10.0};
  } else {
    // Water: the sky darkened, in ripples, with the sun's reflection.
    const double t = (y - horizon) / (h - horizon);
    c = {0.05 + 0.10 * (1 - t), 0.09 + 0.10 * (1 - t), 0.16 + 0.10 * (1 - t)};
    // Stretching x and squeezing y turns the waves into flat horizontal streaks; the result is
    // shifted into 0…1.
    const double ripple = 0.5 + 0.5 * texture(x * 0.3, y * 4, 10);
    // A vertical streak centred on the sun's x of 0.74 w, so the two must move together.
    add(c, {0.9, 0.7, 0.45}, std::exp(-std::pow((x - 0.74 * w) / (0.05 * w), 2)) * ripple * (1 - t));
  }
  // Far hills, blue with haze, then near green hills with texture.
  const double far = horizon - h * (0.10 + 0.04 * std::sin(x / w * 7.0) + 0.02 * std::sin(x / w * 19.0));
  if (y > far && y < horizon) blend(c, {0.10, 0.13, 0.17}, 1.0);
  // The ridge can dip just below the horizon near the right edge; the test that follows then
  // matches no pixel and no near hill is drawn there.
  const double near = horizon - h * (0.04 + 0.05 * std::sin(x / w * 4.0 + 1.0) * std::sin(x / w * 2.0));
  if (y > near && y < horizon) {
    const Linear green{0.045, 0.11 + 0.03 * texture(x, y, 6), 0.025};
    blend(c, green, 1.0);
    add(c, {0.12, 0.14, 0.02}, 0.5 * std::max(0.0, texture(x, y, 14)));
  }
  // A house: a lit wall, its shaded side, a red roof, dark windows.
  const double hx = 0.22 * w, hy = horizon - 0.20 * h;
  if (box(x, y, hx, hy, hx + 0.14 * w, horizon) > 0.5) c = {0.72, 0.68, 0.60};
  if (box(x, y, hx + 0.14 * w, hy, hx + 0.20 * w, horizon) > 0.5) c = {0.10, 0.10, 0.13};
  // The ridge stands 0.10 h above the wall at the middle of the house and slopes to nothing 0.11 w
  // to either side, which leaves an overhang of 0.01 w past each wall.
  const double roof = hy - (0.10 * h) * (1 - std::fabs(x - (hx + 0.10 * w)) / (0.11 * w));
  if (x > hx - 0.01 * w && x < hx + 0.21 * w && y > roof && y <= hy) c = {0.34, 0.05, 0.03};
  // The third window ends at 0.135 w, still inside the lit wall of 0.14 w.
  for (int i = 0; i < 3; ++i)
    if (box(x, y, hx + (0.02 + 0.045 * i) * w, hy + 0.05 * h, hx + (0.045 + 0.045 * i) * w, hy + 0.10 * h) > 0.5)
      c = {0.02, 0.025, 0.03};
  // A red boat with a yellow buoy beside it, and their reflections.
  const double by = horizon + 0.12 * h;
  if (box(x, y, 0.50 * w, by - 0.035 * h, 0.64 * w, by) > 0.5) c = {0.45, 0.035, 0.03};
  if (box(x, y, 0.52 * w, by - 0.07 * h, 0.58 * w, by - 0.035 * h) > 0.5) c = {0.80, 0.78, 0.74};
  // Both radii derive from the width, so the buoy is a circle.
  const double buoy = ellipse(x, y, 0.69 * w, by - 0.01 * h, 0.015 * w, 0.015 * w);
  blend(c, {0.70, 0.50, 0.02}, buoy);
  return c;
}

Linear portrait(double x, double y, double w, double h) {
  // A teal backdrop lit from the left, a window's light in a corner.
  Linear c{0.025 + 0.03 * (1 - x / w), 0.10 + 0.06 * (1 - x / w), 0.11 + 0.06 * (1 - x / w)};
  // The texture shifts each channel by at most 0.01, less than the darkest backdrop value of
  // 0.025, so the backdrop stays positive.
  add(c, {0.01, 0.01, 0.01}, texture(x, y, 40));
  // 4.0 is exactly the level that becomes 1 in the file, so the window's red just reaches the
  // limit.
  if (box(x, y, 0.80 * w, 0.08 * h, 0.94 * w, 0.34 * h) > 0.5) c = {4.0, 3.9, 3.6};
  // Shoulders in an orange knit, a blue scarf.
  const double shoulders = 0.72 * h + 0.35 * std::pow((x - 0.5 * w) / w, 2) * h;
  // The shoulder line is a parabola: 0.72 h at the centre, dropping to about 0.81 h at the sides.
  if (y > shoulders) c = {0.42 + 0.05 * texture(x, y, 3), 0.11, 0.04};
  if (y > shoulders && y < shoulders + 0.08 * h && std::fabs(x - 0.5 * w) < 0.2 * w) c = {0.03, 0.06, 0.32};
  // The neck and the face, shaded as an ellipsoid lit from the upper left,
  // with a highlight on the forehead.
  if (box(x, y, 0.45 * w, 0.55 * h, 0.55 * w, shoulders + 1) > 0.5) c = {0.20, 0.11, 0.075};
  const double cx = 0.5 * w, cy = 0.42 * h, rx = 0.13 * w, ry = 0.27 * h;
  const double coverage = ellipse(x, y, cx, cy, rx, ry);
  if (coverage > 0) {
    const double nx = (x - cx) / rx, ny = (y - cy) / ry;
    // Depth of the surface facing the viewer. On the antialiased rim nx² + ny² slightly exceeds 1,
    // and without the max the root would be NaN.
    const double nz = std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny));
    // Already close to unit length. y grows downwards, so the negative ly puts the light above the
    // face.
    const double lx = -0.5, ly = -0.45, lz = 0.74;
    const double lambert = std::max(0.0, nx * lx + ny * ly + nz * lz);
    // The vector halfway between the light and a viewer looking along z; hn normalises it. The
    // power of 60 below keeps the highlight small.
    const double hx = lx, hy = ly, hz = lz + 1, hn = std::sqrt(hx * hx + hy * hy + hz * hz);
    const double specular = std::pow(std::max(0.0, (nx * hx + ny * hy + nz * hz) / hn), 60);
    Linear skin{0.55, 0.30, 0.20};
    // The 0.12 is ambient light, so the side turned away from the light does not go black.
    for (double& v : skin) v *= 0.12 + 0.95 * lambert;
    add(skin, {1.2, 1.1, 1.0}, specular);
    // Eyes, brows and lips.
    for (double side : {-1.0, 1.0}) {
      blend(skin, {0.015, 0.01, 0.008}, ellipse(x, y, cx + side * 0.045 * w, cy - 0.02 * h, 0.018 * w, 0.012 * h));
      blend(skin, {0.03, 0.02, 0.015}, ellipse(x, y, cx + side * 0.045 * w, cy - 0.07 * h, 0.028 * w, 0.007 * h));
    }
    blend(skin, {0.26, 0.06, 0.06}, ellipse(x, y, cx, cy + 0.14 * h, 0.04 * w, 0.018 * h));
    // Eyes, brows and lips were painted into `skin` first, so this one blend antialiases the whole
    // face against the background.
    blend(c, skin, coverage);
  }
  // Dark hair over the top of the head.
  const double hair = ellipse(x, y, cx, cy - 0.08 * h, rx * 1.12, ry * 0.85);
  // The cut at 0.12 h above the face's centre keeps the hair clear of the brows, which sit at 0.07
  // h.
  if (y < cy - 0.12 * h) blend(c, {0.03 + 0.01 * texture(x, y, 2), 0.018, 0.012}, hair);
  return c;
}

Linear night(double x, double y, double w, double h) {
  Linear c{0.004, 0.006, 0.018 + 0.01 * (1 - y / h)};
  const double street = 0.70 * h;
  // Buildings with lit windows.
  for (int b = 0; b < 6; ++b) {
    // The sixth building ends at 0.985 w, so the row just fits the frame.
    const double x0 = (0.02 + 0.165 * b) * w, x1 = x0 + 0.14 * w;
    const double top = (0.18 + 0.12 * std::fabs(std::sin(b * 2.3))) * h;
    if (box(x, y, x0, top, x1, street) > 0.5) {
      c = {0.012, 0.011, 0.014};
      // The box test has put the point inside the building, so both offsets are positive and the
      // casts round down to a cell index.
      const int col = static_cast<int>((x - x0) / (0.035 * w)), row = static_cast<int>((y - top) / (0.06 * h));
      const double fx = std::fmod(x - x0, 0.035 * w) / (0.035 * w), fy = std::fmod(y - top, 0.06 * h) / (0.06 * h);
      // Of four neighbouring columns exactly one is dark, and a building is four columns wide. In
      // building 1, row 0, column 1 gives 7 + 0 + 1 = 8, a multiple of 4, so that window is dark.
      const bool lit = ((col * 7 + row * 3 + b) % 4) != 0;
      if (lit && fx > 0.25 && fx < 0.75 && fy > 0.3 && fy < 0.75) c = {0.75, 0.48, 0.18};
    }
  }
  // Neon signs, magenta and cyan.
  if (box(x, y, 0.36 * w, 0.40 * h, 0.47 * w, 0.43 * h) > 0.5) c = {2.2, 0.12, 1.0};
  if (box(x, y, 0.68 * w, 0.30 * h, 0.71 * w, 0.52 * h) > 0.5) c = {0.10, 1.6, 2.0};
  // The wet street reflecting the lights, then the lamps with their glow.
  if (y > street) {
    c = {0.01, 0.01, 0.012};
    // 0.415 w is the middle of the magenta sign and 0.695 w, below, that of the cyan one; a moved
    // sign needs its reflection moved too.
    add(c, {0.6, 0.05, 0.3}, std::exp(-std::pow((x - 0.415 * w) / (0.04 * w), 2)) * (0.5 + 0.5 * texture(x, y * 5, 4)));
    add(c, {0.03, 0.4, 0.5}, std::exp(-std::pow((x - 0.695 * w) / (0.02 * w), 2)) * (0.5 + 0.5 * texture(x, y * 5, 4)));
  }
  for (int l = 0; l < 4; ++l) {
    const double lx = (0.12 + 0.26 * l) * w, ly = 0.50 * h;
    if (box(x, y, lx - 2, ly, lx + 2, street + 0.05 * h) > 0.5) c = {0.02, 0.02, 0.02};
    const double d = std::hypot(x - lx, y - ly) / h;
    // The glow is added over the whole picture, so it also lights the walls, the post and the
    // street around the lamp.
    add(c, {1.5, 1.0, 0.45}, std::exp(-d * d / 0.004));
    if (d < 0.012) c = {24.0, 17.0, 8.0};
    if (y > street) add(c, {0.5, 0.33, 0.14}, std::exp(-std::pow((x - lx) / (0.015 * w), 2)) * (1 - (y - street) / h));
  }
  return c;
}

}  // namespace

// Built on the first call and kept for the life of the program, so the reference stays valid. The
// chart's scene function asks for it at every patch pixel, which makes the cached conversion
// worthwhile.
const std::array<std::array<double, 3>, 24>& colourChartPatches() {
  static const std::array<std::array<double, 3>, 24> patches = [] {
    // The chart's patches in sRGB, row by row.
    static const int codes[24][3] = {
        {115, 82, 68},   {194, 150, 130}, {98, 122, 157},  {87, 108, 67},   {133, 128, 177}, {103, 189, 170},
        {214, 126, 44},  {80, 91, 166},   {193, 90, 99},   {94, 60, 108},   {157, 188, 64},  {224, 163, 46},
        {56, 61, 150},   {70, 148, 73},   {175, 54, 60},   {231, 199, 31},  {187, 86, 149},  {8, 133, 161},
        {243, 243, 242}, {200, 200, 200}, {160, 160, 160}, {122, 122, 121}, {85, 85, 85},    {52, 52, 52}};
    std::array<std::array<double, 3>, 24> linear{};
    for (int i = 0; i < 24; ++i)
      for (int c = 0; c < 3; ++c) linear[i][c] = linearFromSRGBCode(codes[i][c]);
    return linear;
  }();
  return patches;
}

void writeColourChartDNG(const fs::path& file, const ColourChartLayout& layout) {
  DNGDescription d;
  d.width = layout.width();
  d.height = layout.height();
  d.model = "Chart Camera";
  d.scene = [layout](int x, int y, double rgb[3]) {
    // The dark grey of the gaps, kept wherever no patch matches.
    rgb[0] = rgb[1] = rgb[2] = 0.05;
    // Patch i covers its left and top edge but not the far ones, so a patch of 120 is exactly 120
    // pixels wide. The index ties the colour order to the positions the layout gives.
    for (int i = 0; i < 24; ++i) {
      if (x < layout.left(i) || x >= layout.left(i) + layout.patch || y < layout.top(i) ||
          y >= layout.top(i) + layout.patch)
        continue;
      for (int c = 0; c < 3; ++c) rgb[c] = colourChartPatches()[i][c];
    }
  };
  writeDNG(file, d);
}

// Each name here must also be known to writeLookSceneDNG, both where it picks the function and
// where it checks the name.
std::vector<std::string> lookSceneNames() { return {"Landscape", "Portrait", "Night"}; }

void writeLookSceneDNG(const fs::path& file, const std::string& name) {
  // An unknown name falls through to landscape here, and the check that follows throws before
  // anything is written.
  Linear (*scene)(double, double, double, double) = name == "Portrait" ? portrait : name == "Night" ? night : landscape;
  if (name != "Landscape" && name != "Portrait" && name != "Night")
    throw std::runtime_error("no scene named " + name);
  DNGDescription d;
  // The scene call below repeats 1200 and 800; a change of size must reach both places.
  d.width = 1200;
  d.height = 800;
  d.model = name + " Scene";
  // The writer's scale holds 0…1: the file holds the scene two stops down
  // (lights clip at 4), as a photographer exposes for the highlights, and
  // the renders push it back (kLookSceneExposure).
  d.scene = [scene](int x, int y, double rgb[3]) {
    // Four samples a pixel, for clean edges.
    Linear sum{0, 0, 0};
    for (double dy : {0.25, 0.75})
      for (double dx : {0.25, 0.75}) add(sum, scene(x + dx, y + dy, 1200, 800), 0.25);
    // Averaging comes before the clamp, so partly covered pixels around a bright light keep their
    // true mean. A mean of 0.55 is stored as 0.1375, and 14 becomes 3.5 and clips to 1.
    for (int c = 0; c < 3; ++c) rgb[c] = std::clamp(sum[c] / 4, 0.0, 1.0);
  };
  writeDNG(file, d);
}

// The values start as a copy of the dependencies current at construction. `client` is declared
// after them, so it is destroyed first.
struct LookRenderer::State {
  DependencyValues values = DependencyValues::current();
  PhotoRenderingClient client;
};

LookRenderer::LookRenderer() : state_(std::make_unique<State>()) {
  DependencyValues& v = state_->values;
  v.set<NativeDomainClient>(liveNativeDomainClient());
  v.set<NativeDomainTaskLocalCacheClient>(liveNativeDomainTaskLocalCacheClient());
  v.set<CameraSupportClient>(CameraSupportClient::liveValue());
  LensCorrectionsClient lens;
  // Reports empty lens metadata for every file, so no render depends on a lens found in the photo.
  lens.readLensCorrectionsMetadata = [](const ImageSourceFile&) { return LensCorrectionsMetadata{}; };
  v.set<LensCorrectionsClient>(lens);
  v.set<NativeDomainRenderingProxyClient>(NativeDomainRenderingProxyClient::testValue());
  v.set<ColorCubeClient>(ColorCubeClient::liveValue());
  v.set<PipelineResourcesProviderClient>(PipelineResourcesProviderClient::previewValue());
  // Made last and inside withDependencies, so the client is built with the overrides above in
  // force.
  state_->client = withDependencies(v, [] { return livePhotoRenderingClient(); });
}

// Defined here, where State is complete, as the unique_ptr needs for deleting it.
LookRenderer::~LookRenderer() = default;

// Throws when the photo has no rendering information, no pipeline or no image. Without a look the
// default formations and graph stay in place; the contact sheet uses such a render to find photos
// that the engine cannot handle.
Bitmap LookRenderer::render(const fs::path& photo, const std::optional<ResolvedLook>& look, double exposure) const {
  // The constructor's scope has ended, so the same values are put in force again for the calls
  // made during a render.
  return withDependencies(state_->values, [&] {
    const PhotoRenderingClient& client = state_->client;
    const ImageSourceReference reference = ImageSourceReference::fromFileURL(URL::fileURL(photo.string()));
    const auto info = client.fetchInfo(reference);
    if (!info || !info->pipelineDocument.current)
      throw std::runtime_error("no rendering information for " + photo.string());
    Edits edits = Edits::defaultValue();
    edits.inputType = info->pipelineDocument.current->inputType();
    edits.inputs.openDomainFromLibRAW.exposure.value.amount = exposure;
    if (look) {
      edits.formationType = look->formationType;
      edits.formations = look->formations;
      edits.intermediates.lookGraph = look->graph;
    }
    // Taken once the input type, exposure and look are set, and before `edits` is moved into the
    // config.
    const auto descriptor = edits.pipelineDescriptor();
    if (!descriptor) throw std::runtime_error("no pipeline for " + photo.string());
    const RenderConfig config{.pipelineDescriptor = *descriptor,
                              .source = reference,
                              .config = info->metadata.renderingConfig(std::nullopt),
                              .edits = EffectiveValue<Edits>(std::move(edits), true, true)};
    // The bitmap is drawn within this scope as well, and only finished pixels leave it.
    return withExtendedNativeDomainAccess(NativeDomainAccessPriority::foreground, [&] {
      const auto rendered = client.renderForExport(config);
      if (!rendered || !rendered->ciImage) throw std::runtime_error("no render of " + photo.string());
      const Rect extent = rendered->ciImage->extent();
      const ImageContext context(ImageContext::Options{.name = "looks", .cacheIntermediates = false});
      // Four floats a pixel, sRGB encoded; the contact sheet's tileOf relies on this layout when
      // it steps through a row.
      return context.createBitmap(rendered->ciImage, extent, PixelFormat::rgbaf,
                                  ColorProfile::named(NamedColorSpace::sRGB));
    });
  });
}

}  // namespace pelora::testing
