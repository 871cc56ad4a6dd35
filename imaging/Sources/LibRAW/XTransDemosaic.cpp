// X-Trans demosaic, one pass in Markesteijn's manner: green is interpolated
// at red and blue sites along four directions (horizontal, vertical, both
// diagonals) from the nearest greens on either side, the directions weighted
// by the inverse square of their local gradient, and limited to the range
// of the adjacent greens; red and blue then follow from colour differences
// to green.
//   demosaicXtrans1       directional green at red and blue sites
//   demosaicXtransCleanUp green limited to the range of its 3x3 greens
//   demosaicXtrans2       red and blue everywhere from the colour
//                         differences (X - G) of the X sites within 5x5,
//                         weighted by 1 / (1 + distance²)
//   demosaicXtrans3       red and blue turned into differences to green
//   demosaicXtrans4       each interpolated difference replaced by the
//                         median of its 3x3 neighbourhood (false colour)
//   demosaicXtrans5       red and blue back as green plus the differences
// fixBlackPixelsXtrans replaces photosites that read 0 (dead) by the mean of
// their same-colour neighbours within 5x5.
#include <tbb/enumerable_thread_specific.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "LibRAW/Demosaic.h"
#include "LibRAW/Passes.h"

namespace pelora {

namespace {

// Multiples of 6, so every tile starts on the cell's origin.
constexpr int kTileWidth = 384, kTileHeight = 120;
constexpr int kHalo = 18;      // a multiple of 6, more than the passes' reach (8)
constexpr float kEps = 1e-5f;

struct Planes {
  int pw = 0, ph = 0;
  std::vector<float> cfa, r, g, b, scratch, scratch2;
  std::vector<std::uint8_t> dead;
  void resize(int w, int h) {
    pw = w;
    ph = h;
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    for (auto* p : {&cfa, &r, &g, &b, &scratch, &scratch2}) p->assign(n, 0.0f);
    dead.assign(n, 0);
  }
};

void demosaicBand(const DemosaicXtrans& d, const std::vector<float>& blacks, Planes& p, int x0, int x1, int y0,
                  int y1, const MutableBitmapView& out) {
  const VisibleArea& v = d.visible;
  const int pw = (x1 - x0) + 2 * kHalo, ph = (y1 - y0) + 2 * kHalo;
  // Planes of the largest tile, allocated once per thread: a smaller edge
  // tile uses them with the same row stride.
  if (p.pw == 0) p.resize(kTileWidth + 2 * kHalo, kTileHeight + 2 * kHalo);
  const int w = p.pw;
  // Tiles and halo are whole cells, so the padded origin sits on the cell's origin.
  const auto cellIndex = [](int py, int px) { return (py % 6) * 6 + px % 6; };
  const auto colorAt = [&](int py, int px) { return static_cast<int>(d.pattern[static_cast<std::size_t>(cellIndex(py, px))]); };
  const auto at = [w](int y, int x) { return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x); };
  float* const cfa = p.cfa.data();
  float* const G = p.g.data();
  float* const planes[3] = {p.r.data(), p.g.data(), p.b.data()};
  float* const scratch = p.scratch.data();

  // demosaic_prepare_from_MosaicUInt16 and passthroughXtrans
  for (int py = 0; py < ph; ++py) {
    const int y = v.top + inside(y0 - kHalo + py, v.height, 6);
    const std::uint16_t* row = d.fromMosaicUInt16Data + static_cast<std::size_t>(y) * static_cast<std::size_t>(d.width);
    for (int px = 0; px < pw; ++px) {
      const std::uint16_t raw = row[v.left + inside(x0 + px - kHalo, v.width, 6)];
      const float black = blacks[static_cast<std::size_t>(cellIndex(py, px))];
      cfa[at(py, px)] = (static_cast<float>(raw) / static_cast<float>(d.maxValue) - black) / (black < 1 ? 1 - black : 1);
      p.dead[at(py, px)] = raw == 0;
    }
  }

  // fixBlackPixelsXtrans
  for (int py = 2; py < ph - 2; ++py)
    for (int px = 2; px < pw - 2; ++px) {
      if (!p.dead[at(py, px)]) continue;
      const int c = colorAt(py, px);
      float sum = 0;
      int count = 0;
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
          if ((dy || dx) && colorAt(py + dy, px + dx) == c && !p.dead[at(py + dy, px + dx)]) {
            sum += cfa[at(py + dy, px + dx)];
            ++count;
          }
      if (count) cfa[at(py, px)] = sum / static_cast<float>(count);
    }

  // demosaicXtrans1
  static constexpr int directions[4][2] = {{0, 1}, {1, 0}, {1, 1}, {1, -1}};
  for (int py = 3; py < ph - 3; ++py)
    for (int px = 3; px < pw - 3; ++px) {
      const std::size_t i = at(py, px);
      const int c = colorAt(py, px);
      for (int k = 0; k < 3; ++k) planes[k][i] = 0;
      planes[c][i] = cfa[i];
      if (c == 1) continue;
      float sum = 0, weights = 0;
      for (const auto& dir : directions) {
        int a = 0, b = 0;
        for (int s = 1; s <= 3 && !a; ++s)
          if (colorAt(py + s * dir[0], px + s * dir[1]) == 1) a = s;
        for (int s = 1; s <= 3 && !b; ++s)
          if (colorAt(py - s * dir[0], px - s * dir[1]) == 1) b = s;
        if (!a && !b) continue;
        const float ga = a ? cfa[at(py + a * dir[0], px + a * dir[1])] : 0;
        const float gb = b ? cfa[at(py - b * dir[0], px - b * dir[1])] : 0;
        const float estimate = a && b ? (b * ga + a * gb) / static_cast<float>(a + b) : (a ? ga : gb);
        const float span = a && b ? std::fabs(ga - gb) / static_cast<float>(a + b) : 0.0f;
        // The site's own colour along the direction tells edges the greens miss.
        float own = 0;
        for (int s = 1; s <= 3; ++s) {
          if (colorAt(py + s * dir[0], px + s * dir[1]) == c) {
            own = std::max(own, std::fabs(cfa[i] - cfa[at(py + s * dir[0], px + s * dir[1])]) / static_cast<float>(s));
            break;
          }
        }
        const float grad = kEps + span + own + (a && b ? 0.0f : 0.05f);
        const float weight = 1 / (grad * grad);
        sum += weight * estimate;
        weights += weight;
      }
      G[i] = weights > 0 ? sum / weights : cfa[i];
    }

  // demosaicXtransCleanUp
  for (int py = 4; py < ph - 4; ++py)
    for (int px = 4; px < pw - 4; ++px) {
      const std::size_t i = at(py, px);
      scratch[i] = G[i];
      if (colorAt(py, px) == 1) continue;
      float lo = INFINITY, hi = -INFINITY;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (colorAt(py + dy, px + dx) == 1) {
            lo = std::min(lo, cfa[at(py + dy, px + dx)]);
            hi = std::max(hi, cfa[at(py + dy, px + dx)]);
          }
      if (lo <= hi) scratch[i] = std::clamp(G[i], lo, hi);
    }
  for (int py = 4; py < ph - 4; ++py)
    for (int px = 4; px < pw - 4; ++px) G[at(py, px)] = scratch[at(py, px)];

  // Red and blue from colour differences within 5x5, over rows and columns
  // inset by `inset`.
  const auto colourDifferences = [&](int inset) {
    for (int py = inset; py < ph - inset; ++py)
      for (int px = inset; px < pw - inset; ++px) {
        const std::size_t i = at(py, px);
        const int c = colorAt(py, px);
        for (int x : {0, 2}) {
          if (c == x) continue;
          float sum = 0, weights = 0;
          for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
              if (colorAt(py + dy, px + dx) == x) {
                const std::size_t n = at(py + dy, px + dx);
                const float weight = 1 / (1.0f + static_cast<float>(dy * dy + dx * dx));
                sum += weight * (cfa[n] - G[n]);
                weights += weight;
              }
          planes[x][i] = G[i] + sum / weights;
        }
      }
  };
  // demosaicXtrans2
  colourDifferences(6);

  // demosaicXtrans3: red and blue become colour differences to green.
  for (int py = 6; py < ph - 6; ++py)
    for (int px = 6; px < pw - 6; ++px) {
      const std::size_t i = at(py, px);
      planes[0][i] -= G[i];
      planes[2][i] -= G[i];
    }

  // demosaicXtrans4: interpolated differences become their 3x3 median.
  float* const medians[3] = {scratch, nullptr, p.scratch2.data()};
  for (int py = 7; py < ph - 7; ++py)
    for (int px = 7; px < pw - 7; ++px) {
      const std::size_t i = at(py, px);
      const int c = colorAt(py, px);
      for (int k : {0, 2}) {
        if (k == c) {
          medians[k][i] = planes[k][i];
          continue;
        }
        std::array<float, 9> diffs;
        int n = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) diffs[static_cast<std::size_t>(n++)] = planes[k][at(py + dy, px + dx)];
        std::nth_element(diffs.begin(), diffs.begin() + 4, diffs.end());
        medians[k][i] = diffs[4];
      }
    }

  // demosaicXtrans5 (red and blue back from green and the differences),
  // fixOnePixel's rule and demosaic_finalize on the tile's own pixels.
  const std::uint16_t* const table = sRGBEncodingTable();
  for (int y = y0; y < y1; ++y) {
    const int py = y - y0 + kHalo;
    auto* o = reinterpret_cast<std::uint16_t*>(out.row(v.top + y)) + 4 * (v.left + x0);
    for (int x = 0; x < x1 - x0; ++x, o += 4) {
      const std::size_t i = at(py, x + kHalo);
      const float rgb[3] = {G[i] + medians[0][i], G[i], G[i] + medians[2][i]};
      for (int k = 0; k < 3; ++k) o[k] = encodeSRGB16(rgb[k], table);
      o[3] = 65535;
    }
  }
}

}  // namespace

const std::vector<std::string>& DemosaicXtrans::kernelNames() {
  static const std::vector<std::string> names{
      "demosaic_prepare_from_MosaicUInt16", "passthroughXtrans", "fixBlackPixelsXtrans", "demosaicXtrans1",
      "demosaicXtransCleanUp", "demosaicXtrans2", "demosaicXtrans3", "demosaicXtrans4", "demosaicXtrans5",
      "demosaic_finalize"};
  return names;
}

DemosaicXtrans::DemosaicXtrans(const std::uint16_t* data, BlackLevels levels, std::uint32_t maxValue,
                               std::vector<std::uint8_t> cell, int width, int height, VisibleArea visible,
                               ComputeDevice device)
    : fromMosaicUInt16Data(data),
      blackLevels(std::move(levels)),
      maxValue(maxValue),
      pattern(std::move(cell)),
      width(width),
      height(height),
      visible(visible.within(width, height)),
      device(device) {
  if (pattern.size() != 36) throw DemosaicXtransError::invalidPattern;
  for (auto c : pattern)
    if (c > 2) throw DemosaicXtransError::invalidPattern;
  const auto& library = makeLibRAWLibrary(device);
  for (const auto& name : kernelNames())
    if (!library.demosaicKernels.contains(name)) throw DemosaicXtransError::missingPipelineState;
}

std::vector<float> DemosaicXtrans::cellBlackLevels() const {
  std::vector<float> levels(36);
  const float m = static_cast<float>(maxValue);
  if (const auto* p = std::get_if<BlackLevels::PerChannel>(&blackLevels.value)) {
    for (std::size_t i = 0; i < 36; ++i)
      levels[i] = static_cast<float>(pattern[i] == 0 ? p->r : pattern[i] == 2 ? p->b : p->g1) / m;
  } else {
    const auto& values = std::get<BlackLevels::XTransPatternLevels>(blackLevels.value).values;
    for (std::size_t i = 0; i < 36 && i < values.size(); ++i) levels[i] = static_cast<float>(values[i]) / m;
  }
  return levels;
}

Bitmap DemosaicXtrans::demosaic() const {
  std::optional<Bitmap> texture = makeMosaicTexture(width, height, visible, device);
  if (!texture) throw DemosaicXtransError::failedToCreateTexture;
  if (width <= 0 || height <= 0) return *texture;
  const std::vector<float> blacks = cellBlackLevels();
  tbb::enumerable_thread_specific<Planes> planes;
  const MutableBitmapView out = texture->mutableView();
  runTiles(visible.width, visible.height, kTileWidth, kTileHeight, device,
           [&](int x0, int x1, int y0, int y1) { demosaicBand(*this, blacks, planes.local(), x0, x1, y0, y1, out); });
  return *texture;
}

}  // namespace pelora
