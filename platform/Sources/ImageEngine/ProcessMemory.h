// What the process keeps of memory it has freed, and handing it back.
//
// glibc's malloc gives the threads that allocate arenas of their own (by
// default up to eight for each core) and keeps the chunks freed in each for
// reuse; and each large block freed raises the size from which blocks are
// mapped on their own (up to 32 MB), and with it the free space an arena's
// heap keeps at its end before it shrinks (up to 64 MB), so that later
// blocks of that size come from the arenas as well and stay there once
// freed. `malloc_trim` gives back the free chunks inside the heaps but never
// that end of an arena's heap. With the threads that decodes, renders and
// proxy encodes run on, five imports of 100 photos of 6 MP left some 700 MB
// resident in the arenas beside 20 MB in use. The pixel blocks and scratch
// blocks the engine keeps for reuse, and tbbmalloc's caches, stay too.
//
// `configureProcessAllocator`: at most clamp(hardware threads ÷ 2, 2, 8)
// arenas; blocks of 4 MiB and more (the size from which pixel planes have
// blocks of their own, PixelMemory) always mapped on their own, so that
// they go back to the system when freed; and a heap shrinks once 4 MiB at
// its end are free, kept from rising. Below that the end stays: a proxy
// encode allocates and frees a few megabytes of the encoder's buffers, and
// with the heap shrinking at 128 KiB (glibc's initial figure) every encode
// gave them back and faulted them in anew, seven faults in eight of an
// import of small photos. `malloc_trim` leaves that end of an arena's heap
// (the main heap's aside), so a release keeps at most 4 MiB in each. The engine
// applies it itself when it is loaded, before its host's `main` runs, so a
// tool or a test that hosts it gets it as the application does; calls after
// the first change nothing.
//
// `releaseFreedMemory`: what the holders of releasable memory keep
// (Concurrency/ReleasableMemory.h: page caches, kept answers), the kept
// pixel blocks, the pooled scratch blocks, tbbmalloc's caches and the free
// pages of every malloc arenas go back to the system, before it returns. Work that follows maps and faults its
// memory afresh.
//
// Giving back without stopping the world: `malloc_trim` holds each arena's
// lock while it walks that arena, so a thread that allocates meanwhile waits,
// and trims from many threads at once queue on the same locks one after
// another. Releases are therefore made on one thread of their own, one at a
// time: `releaseFreedMemorySoon` and `trimFreedHeapSoon` ask for one and
// return at once; what is asked while a release waits is merged into it,
// so a burst of requests costs one release. A full release waits until the
// pools have seen no work for a second after it was asked for, so that what
// the work that asked frees in its last moments goes back with it. The
// thread is started for the work and ends when nothing is asked.
//
// When the work goes idle: the pixel and scratch pools tell the releaser of
// every block they hand out or keep, and of every bitmap too small for
// them, which counts as work all the same; once they have kept a block and then
// neither handed out nor kept one for the idle delay (30 s unless set), the
// releaser gives everything back (`releaseFreedMemory`). A photographer at
// work keeps the blocks between renders; what a finished import, a
// regeneration or a grid's thumbnails leave goes back a little later.
#pragma once

#include <chrono>

namespace pelora {

void configureProcessAllocator();

void releaseFreedMemory();

void releaseFreedMemorySoon();

// Gives back the render scratch blocks kept for reuse (of whatever render
// left them) and nothing else: for a render whose tiles are of other sizes
// than the blocks the renders before it left, which would stay beside it.
void releaseKeptRenderScratch();
void trimFreedHeapSoon();

// Called by the engine's pools: a block was handed out (`kept` false) or
// kept for reuse (`kept` true).
void noteFreedMemoryWork(bool kept);

// The quiet time after which kept blocks go back (30 s by default).
void setIdleReleaseDelay(std::chrono::milliseconds delay);

// For tests and benchmarks: waits until every release asked for so far has
// run, at most `timeout`; answers whether they did. A release waiting for
// the work to go idle is not waited for.
bool waitForFreedMemoryReleases(std::chrono::milliseconds timeout);

struct FreedMemoryReleaseStatistics {
  unsigned long long releases = 0;  // full releases run
  unsigned long long trims = 0;     // trims run, those of full releases included
};
FreedMemoryReleaseStatistics freedMemoryReleaseStatistics();

}  // namespace pelora
