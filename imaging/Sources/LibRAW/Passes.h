// How the module's passes are scheduled over threads.
#pragma once

#include <tbb/task_arena.h>

#include <algorithm>

#include "LibRAW/ComputeDevice.h"
#include "ParallelLoops/ParallelLoops.h"

namespace pelora {

// Runs a pass over tiles of fixed size, row by row, on the device's
// threads. The tiles do not depend on the thread count, so one thread and
// many give the same result; a tile's working planes stay in cache.
template <class Body>
void runTiles(int width, int height, int tileWidth, int tileHeight, const ComputeDevice& device, const Body& body) {
  const int columns = (width + tileWidth - 1) / tileWidth;
  const int rows = (height + tileHeight - 1) / tileHeight;
  const auto run = [&] {
    parallelFor(static_cast<std::size_t>(columns * rows), [&](std::size_t index) {
      const int tile = static_cast<int>(index);
      const int x0 = (tile % columns) * tileWidth, y0 = (tile / columns) * tileHeight;
      body(x0, std::min(width, x0 + tileWidth), y0, std::min(height, y0 + tileHeight));
    });
  };
  if (device.threadCount > 0) {
    tbb::task_arena arena(device.threadCount);
    arena.execute(run);
  } else {
    run();
  }
}

// Bands of whole rows.
template <class Body>
void runBands(int height, int bandRows, const ComputeDevice& device, const Body& body) {
  runTiles(1, height, 1, bandRows, device, [&](int, int, int y0, int y1) { body(y0, y1); });
}

// A coordinate outside 0...size-1 moved back inside by whole cells of
// `period` photosites, so a mosaic extended past its edges keeps its colour
// layout.
inline int inside(int v, int size, int period) {
  if (v < 0) v += period * ((-v + period - 1) / period);
  if (v >= size) v -= period * ((v - size + period) / period);
  return std::clamp(v, 0, size - 1);
}

}  // namespace pelora
