/*
 * Compares, hashes, filters and merges the correction data read from a photo. Opcode lists,
 * whether stored or fitted from the embedded spline, pass through one filter that drops steps too
 * small to matter. Merging matches Lensfun records by profile, ignoring their ids.
 */
#include "LensCorrectionsModel/LensCorrectionsMetadata.h"

#include <algorithm>

#include "EmbeddedLensCorrectionsReader/LensCorrectionOpcodeFitting.h"
#include "UnicodeText/UnicodeText.h"

namespace pelora {

bool operator==(const LensCorrectionsMetadata&, const LensCorrectionsMetadata&) = default;

namespace {

// Treats "é" as one code point and as "e" plus a combining accent as equal. The plain comparison
// comes first, so identical strings are not normalised.
bool canonicallyEqual(const std::string& a, const std::string& b) {
  return a == b || nfcNormalized(a) == nfcNormalized(b);
}

// Whether a step has isNearIdentity is settled at compile time for each type; a step without it is
// always kept.
bool isNegligible(const DNGOpcodeInstruction& instruction) {
  return std::visit(
      [](const auto& step) {
        if constexpr (requires { step.isNearIdentity(kNegligibleLensCorrection); })
          return step.isNearIdentity(kNegligibleLensCorrection);
        else
          return false;
      },
      instruction.value);
}

}  // namespace

bool LensfunRecord::sameProfile(const LensfunRecord& other) const {
  if (make.has_value() != other.make.has_value()) return false;
  if (make && !canonicallyEqual(*make, *other.make)) return false;
  return canonicallyEqual(model, other.model) && parameters == other.parameters;
}

// Names are hashed in normalised form, so spellings that canonicallyEqual accepts hash alike.
void LensfunRecord::hashInto(Hasher& hasher) const {
  hasher.combine(id);
  hasher.combine(make ? std::optional<std::string>(nfcNormalized(*make)) : std::nullopt);
  hasher.combine(nfcNormalized(model));
  hasher.combine(parameters);
}

void LensCorrectionsMetadata::hashInto(Hasher& hasher) const {
  hasher.combine(lensfunRecords);
  hasher.combine(dngOpcodeInstructions);
  hasher.combine(embeddedLensCorrectionSpline);
}

// Absent, empty and wholly negligible lists all give nothing, so a returned list has at least one
// step. Order is kept.
std::optional<std::vector<DNGOpcodeInstruction>> effectiveOpcodeInstructions(
    const std::optional<std::vector<DNGOpcodeInstruction>>& instructions) {
  if (!instructions || instructions->empty()) return std::nullopt;
  std::vector<DNGOpcodeInstruction> kept;
  for (const auto& instruction : *instructions)
    if (!isNegligible(instruction)) kept.push_back(instruction);
  if (kept.empty()) return std::nullopt;
  return kept;
}

// The pointer refers into this object's records and is invalid once they change or the object is
// gone.
const LensfunRecord* LensCorrectionsMetadata::lensfunRecord(const UUID& id) const {
  if (!lensfunRecords) return nullptr;
  for (const auto& record : *lensfunRecords)
    if (record.id == id) return &record;
  return nullptr;
}

std::optional<std::vector<DNGOpcodeInstruction>> LensCorrectionsMetadata::effectiveDNGOpcodeInstructions() const {
  return effectiveOpcodeInstructions(dngOpcodeInstructions);
}

std::optional<std::vector<DNGOpcodeInstruction>> LensCorrectionsMetadata::embeddedOpcodeInstructions() const {
  if (!embeddedLensCorrectionSpline) return std::nullopt;
  return LensCorrectionOpcodeFitting::instructions(*embeddedLensCorrectionSpline);
}

std::optional<std::vector<DNGOpcodeInstruction>> LensCorrectionsMetadata::effectiveEmbeddedOpcodeInstructions()
    const {
  return effectiveOpcodeInstructions(embeddedOpcodeInstructions());
}

// Stored A(id 1), B(id 2) and fresh B(id 9), C(id 3) give B(id 2), C(id 3), A(id 1). Keeping the
// stored id lets an edit that names it still find its record.
LensCorrectionsMetadata LensCorrectionsMetadata::merging(const LensCorrectionsMetadata& newer) const {
  static const std::vector<LensfunRecord> none;
  const auto& stored = lensfunRecords ? *lensfunRecords : none;
  const auto& fresh = newer.lensfunRecords ? *newer.lensfunRecords : none;

  std::vector<LensfunRecord> combined;
  for (const auto& record : fresh) {
    auto same = std::find_if(stored.begin(), stored.end(), [&](const auto& s) { return s.sameProfile(record); });
    combined.push_back(same != stored.end() ? *same : record);
  }
  std::vector<LensfunRecord> kept;
  for (const auto& record : stored)
    if (std::find(combined.begin(), combined.end(), record) == combined.end()) kept.push_back(record);
  combined.insert(combined.end(), kept.begin(), kept.end());

  LensCorrectionsMetadata merged;
  // With no records on either side, the newer value is kept, so unset and empty stay distinct.
  merged.lensfunRecords = combined.empty() ? newer.lensfunRecords : std::optional(std::move(combined));
  // Opcodes and spline are replaced even when the newer read has none.
  merged.dngOpcodeInstructions = newer.dngOpcodeInstructions;
  merged.embeddedLensCorrectionSpline = newer.embeddedLensCorrectionSpline;
  return merged;
}

}  // namespace pelora
