// The toolkit's raster painting splits every large fill and image draw (a
// hundred rows or more) into parts run on the threads of its global pool
// (QThreadPool::globalInstance()), and the painting thread waits for all of
// them. A part whose thread cannot start (the process held at its limit of
// threads, even for a moment) is never run: the paint, and with it the
// window, waits for good, also once threads can start again, and the pool
// counts the thread that never ran as busy for ever. So the pool's threads
// are started once, before anything is painted, and never let go: painting
// then starts no thread.
//
// Even kept, the pool's threads wait for a core like any other: on a machine
// whose cores other programs (or the application's own encoders) hold, each
// part waits its turn and the paint with it. What the application paints
// over large areas is therefore drawn in bands small enough for the toolkit
// to draw on the painting thread alone (paintInBands, bandedStyle).
#pragma once

#include <functional>

class QPainter;
class QRectF;
class QStyle;

namespace pelora {

// How many threads painting keeps: a fill is split into at most four parts,
// and the toolkit's conversions and scalings queue behind them.
inline constexpr int paintingThreadCount = 4;

// Starts `count` threads in the toolkit's global pool (at most as many as
// the machine's cores, at least one), makes that the pool's maximum and
// keeps them: they never expire. Call on the main thread before the first
// paint; a later call keeps the threads already there. Answers how many
// threads run. When some cannot start, the log says so and the pool may
// make the missing ones when painting needs them, as the toolkit would.
int keepPaintingThreads(int count = paintingThreadCount);

// The toolkit splits a fill of more than about a hundred spans (rows, or
// runs of a row where a path or a clip crosses it) over its pool; a band of
// this many device rows stays below that with three runs a row.
inline constexpr int paintingBandRows = 32;
// An antialiased shape with rounded corners also crosses each row of its
// corners in runs of one pixel, one per step of its cover: bands of this
// many rows stay below a hundred spans with corners of a radius up to
// twenty pixels.
inline constexpr int roundedBandRows = 8;

// Runs `paint` once for each band of whole device rows of `area` (at most
// `bandRows` each), the painter clipped to the band as well: the pixels of
// one run, each fill small enough to stay on the painting thread.
// Neighbouring bands meet without a gap or a row painted twice, so
// translucent paint lands once. The painter's state is the same for every
// band; under a rotation `paint` runs once, as it is.
void paintInBands(QPainter& painter, const QRectF& area, const std::function<void()>& paint,
                  int bandRows = paintingBandRows);

// A style that draws like `base` (taken over), but its scroll bars, which
// span whole views, in bands, and its progress bars, whose stripes cross
// each row many times, in tiles: each drawn into an image of its own size
// and laid in place, so that no clip the base style sets undoes the band.
QStyle* bandedStyle(QStyle* base);

}  // namespace pelora
