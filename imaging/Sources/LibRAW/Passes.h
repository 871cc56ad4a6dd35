// Runs a pass over row bands of fixed height on the device's threads. The
// bands do not depend on the thread count, so one thread and many give the
// same result.
#pragma once

#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>

#include "LibRAW/ComputeDevice.h"

namespace pelora {

template <class Body>
void runBands(int height, int bandRows, const ComputeDevice& device, const Body& body) {
  const int bands = (height + bandRows - 1) / bandRows;
  const auto run = [&] {
    tbb::parallel_for(
        tbb::blocked_range<int>(0, bands, 1),
        [&](const tbb::blocked_range<int>& range) {
          for (int band = range.begin(); band != range.end(); ++band)
            body(band * bandRows, std::min(height, (band + 1) * bandRows));
        },
        tbb::simple_partitioner());
  };
  if (device.threadCount > 0) {
    tbb::task_arena arena(device.threadCount);
    arena.execute(run);
  } else {
    run();
  }
}

// The same over tiles of fixed size, row by row, so a tile's working
// planes stay in cache.
template <class Body>
void runTiles(int width, int height, int tileWidth, int tileHeight, const ComputeDevice& device, const Body& body) {
  const int columns = (width + tileWidth - 1) / tileWidth;
  const int rows = (height + tileHeight - 1) / tileHeight;
  const auto run = [&] {
    tbb::parallel_for(
        tbb::blocked_range<int>(0, columns * rows, 1),
        [&](const tbb::blocked_range<int>& range) {
          for (int tile = range.begin(); tile != range.end(); ++tile) {
            const int x0 = (tile % columns) * tileWidth, y0 = (tile / columns) * tileHeight;
            body(x0, std::min(width, x0 + tileWidth), y0, std::min(height, y0 + tileHeight));
          }
        },
        tbb::simple_partitioner());
  };
  if (device.threadCount > 0) {
    tbb::task_arena arena(device.threadCount);
    arena.execute(run);
  } else {
    run();
  }
}

}  // namespace pelora
