// What the process keeps of memory it has freed, and handing it back.
//
// glibc's malloc gives the threads that allocate arenas of their own (by
// default up to eight for each core) and keeps the chunks freed in each for
// reuse; and each large block freed raises the size from which blocks are
// mapped on their own (up to 32 MB), so that later blocks of that size come
// from the arenas as well and stay there once freed. With the threads that
// decodes, renders and proxy encodes run on, an import of 1,000 small JPEGs
// left some 600 MB of free chunks resident in about 100 arenas beside 30 to
// 40 MB in use (a heap profile of it peaks at 53 MB of live allocations),
// and the process grew with every import. The pixel blocks and scratch
// blocks the engine keeps for reuse, and tbbmalloc's caches, stay too.
//
// `configureProcessAllocator`, called once at launch: at most
// clamp(hardware threads ÷ 2, 2, 8) arenas, and blocks of 4 MiB and more
// (the size from which pixel planes have blocks of their own, PixelMemory)
// always mapped on their own, so that they go back to the system when
// freed.
//
// `releaseFreedMemory`, when a burst of work has ended (an import, a cache
// emptied): the kept pixel blocks, the pooled scratch blocks, tbbmalloc's
// caches and the free pages of every malloc arena go back to the system.
// Work that follows maps and faults its memory afresh.
//
// `trimFreedHeap`: only the free pages of malloc's arenas; cheap enough to
// follow each photo of a long run.
#pragma once

namespace pelora {

void configureProcessAllocator();
void releaseFreedMemory();
void trimFreedHeap();

}  // namespace pelora
