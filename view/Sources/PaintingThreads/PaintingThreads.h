// The toolkit's raster painting splits every large fill and image draw (a
// hundred rows or more) into parts run on the threads of its global pool
// (QThreadPool::globalInstance()), and the painting thread waits for all of
// them. A part whose thread cannot start (the process held at its limit of
// threads, even for a moment) is never run: the paint, and with it the
// window, waits for good, also once threads can start again, and the pool
// counts the thread that never ran as busy for ever. So the pool's threads
// are started once, before anything is painted, and never let go: painting
// then starts no thread.
#pragma once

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

}  // namespace pelora
