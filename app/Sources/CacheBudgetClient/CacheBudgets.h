// The budgets that bound the in-memory image caches, the disk proxy cache
// and the number of photo decodes running at once. Each budgeter derives,
// from one measured quantity of the machine, the range the user may choose
// from, the step of that choice, and the value in force for what the user
// stored. Plain signed 64-bit integer arithmetic, divisions truncating, no
// state: the same inputs always give the same budget.
//
// A stored value is never rewritten here: one outside the range stays stored
// as it is and is only clamped when the value in force is computed. No
// stored value means the computed default.
//
// With GiB = 2^30 bytes and ⌊x⌋ₙ = (x ÷ n) × n:
//
//   memory, M = physical memory
//     H = min(⌊M ÷ 2⌋_GiB, 32 GiB)
//     D = 2 GiB when M < 12 GiB, else min(⌊M ÷ 4⌋_GiB, 16 GiB)
//     in force = min(max(V, 1 GiB), max(1 GiB, H)),  V = stored value or D
//     range = 1 GiB ... max(2 GiB, H),  step = 1 GiB
//
//   disk, C = capacity of the volume holding the proxy cache
//     H = min(⌊C ÷ 5⌋_5GiB, 100 GiB)
//     D = 5 GiB when C < 100 GiB, else min((C ÷ 50 GiB) × 5 GiB, 50 GiB)
//     in force = min(max(V, 5 GiB), max(5 GiB, H))
//     range = 5 GiB ... max(10 GiB, H),  step = 5 GiB
//
//   decodes at once, M = physical memory
//     H = 4 when M < 20 GiB, else min(M ÷ 4 GiB, 16)
//     D = 1 when M < 16 GiB, else min(M ÷ 8 GiB, 12)
//     in force = min(max(V, 1), H)
//     range = 1 ... H,  step = 1
//
// Memory and disk ranges always span at least two steps, even where the
// value in force is held at the lowest step. Every intermediate stays far
// from the ends of int64 for any input, negative ones included.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pelora {

inline constexpr std::int64_t gibibyte = std::int64_t{1} << 30;

// The user-preference keys of the three budgets: optional integers (bytes,
// bytes, decodes at once); no value means the computed default.
inline constexpr std::string_view memoryCacheSizeBytesKey = "memoryCacheSizeBytes";
inline constexpr std::string_view diskCacheSizeBytesKey = "diskCacheSizeBytes";
inline constexpr std::string_view imageProcessingConcurrencyKey = "imageProcessingConcurrency";

// The values lowerBound ... upperBound, both included.
struct BudgetRange {
  std::int64_t lowerBound = 0;
  std::int64_t upperBound = 0;
  bool operator==(const BudgetRange&) const = default;
};

// What a budgeter gives: the choosable values, the distance between them
// (also the lowest one) and the value in force. One type per resource, so a
// disk budget cannot be handed where a memory budget is meant.
template <class Resource>
struct Budget {
  BudgetRange range;
  std::int64_t step = 0;
  std::int64_t currentValue = 0;
  bool operator==(const Budget&) const = default;
};

using MemoryCacheBudget = Budget<struct MemoryCacheResource>;  // bytes
using DiskCacheBudget = Budget<struct DiskCacheResource>;      // bytes
using ConcurrencyBudget = Budget<struct DecodeResource>;       // decodes at once

struct MemoryCacheBudgeter {
  std::int64_t physicalMemoryBytes = 0;
  MemoryCacheBudget budget(std::optional<std::int64_t> storedValue) const;
  bool operator==(const MemoryCacheBudgeter&) const = default;
};

struct DiskCacheBudgeter {
  std::int64_t volumeCapacityBytes = 0;
  DiskCacheBudget budget(std::optional<std::int64_t> storedValue) const;
  bool operator==(const DiskCacheBudgeter&) const = default;
};

struct ConcurrencyBudgeter {
  std::int64_t physicalMemoryBytes = 0;
  ConcurrencyBudget budget(std::optional<std::int64_t> storedValue) const;
  bool operator==(const ConcurrencyBudgeter&) const = default;
};

}  // namespace pelora
