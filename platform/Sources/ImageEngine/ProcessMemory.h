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
// they go back to the system when freed; and a heap shrinks once 128 KiB
// at its end are free (glibc's initial figure, kept from rising). The engine
// applies it itself when it is loaded, before its host's `main` runs, so a
// tool or a test that hosts it gets it as the application does; calls after
// the first change nothing.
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
