// The lens-correction data read from one photo: the matched Lensfun
// profiles, the DNG opcode list and the maker's embedded spline. Stored as
// JSON inside import items' rendering metadata, so the coded form is a file
// format: {"lensfunRecords"?: [...], "dngOpcodeInstructions"?: [...],
// "embeddedLensCorrectionSpline"?: {...}}, absent parts left out.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Coding/Coding.h"
#include "Coding/Hashing.h"
#include "Coding/UUID.h"
#include "DNGOpcodeReader/DNGOpcodeInstruction.h"
#include "EmbeddedLensCorrectionsReader/EmbeddedLensCorrectionSpline.h"
#include "LensfunRenderer/LensfunRenderParameters.h"

namespace pelora {

// One matched Lensfun profile. `id` is fresh per reading; a `lensfun`
// `LensCorrectionType` names the record by it. Makes and models compare
// after NFC normalisation, so canonically equivalent texts are equal.
struct LensfunRecord {
  UUID id;
  std::optional<std::string> make;
  std::string model;
  LensfunRenderParameters parameters;

  PELORA_FIELDS(LensfunRecord, id, make, model, parameters)

  // Same make (both absent, or canonically equal), model and parameters;
  // the id is not compared.
  bool sameProfile(const LensfunRecord& other) const;
  friend bool operator==(const LensfunRecord& a, const LensfunRecord& b) {
    return a.id == b.id && a.sameProfile(b);
  }
  void hashInto(Hasher& hasher) const;
};

// The tolerance below which a correction step counts as no correction.
inline constexpr double kNegligibleLensCorrection = 0.005;

// The instructions that are not negligible (a warp or radial vignette
// within the tolerance of identity), in order; nothing for an absent or
// empty list or when nothing is left (never an empty list). Gain maps and
// opcodes the renderer does not know always count.
std::optional<std::vector<DNGOpcodeInstruction>> effectiveOpcodeInstructions(
    const std::optional<std::vector<DNGOpcodeInstruction>>& instructions);

struct LensCorrectionsMetadata {
  std::optional<std::vector<LensfunRecord>> lensfunRecords;
  std::optional<std::vector<DNGOpcodeInstruction>> dngOpcodeInstructions;
  std::optional<EmbeddedLensCorrectionSpline> embeddedLensCorrectionSpline;

  PELORA_FIELDS(LensCorrectionsMetadata, lensfunRecords, dngOpcodeInstructions, embeddedLensCorrectionSpline)
  // Member-wise; compiled once, in the source.
  friend bool operator==(const LensCorrectionsMetadata&, const LensCorrectionsMetadata&);
  void hashInto(Hasher& hasher) const;

  // The first record with this id; nothing without a list or such a record.
  const LensfunRecord* lensfunRecord(const UUID& id) const;

  std::optional<std::vector<DNGOpcodeInstruction>> effectiveDNGOpcodeInstructions() const;
  // The spline fitted to a rectilinear warp and a radial vignette; nothing
  // without a spline.
  std::optional<std::vector<DNGOpcodeInstruction>> embeddedOpcodeInstructions() const;
  std::optional<std::vector<DNGOpcodeInstruction>> effectiveEmbeddedOpcodeInstructions() const;

  // Called on the stored metadata with a new reading. Each new record whose
  // profile equals a stored one is replaced by the first such stored record
  // (so edits naming its id keep working); stored records not in that list
  // follow, in order. With no record at all the new list is kept as it is
  // (absent or empty). The DNG list and the spline come from `newer`.
  LensCorrectionsMetadata merging(const LensCorrectionsMetadata& newer) const;
};

}  // namespace pelora
