// Stored roots of version-0 documents as earlier releases left them in the
// TEXT columns of legacy project rows, written from a seed without the
// decoder's help: the inputs, image-graph and look roots.
//
// The corpus covers every tool case, every white-balance case of both
// families, every option text, optional fields absent, null and present,
// `branch` false at every level, lower-case ids, repeated ids, names in two
// Unicode spellings, whole numbers written as integers, keys in shuffled
// order and keys that name no field or case. Beside each column text it
// gives the text the decoded root must encode back to: keys in declaration
// order, ids in upper case, no unknown keys, no null optionals, the
// all-enabled lens corrections of an inputs document stored without them.
//
// The malformed roots break one coding rule each and name the error the
// decoder must raise and the coding path of the failing value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Coding/CodingErrors.h"

namespace pelora::testing {

enum class LegacyDocumentKind {
  inputs,      // CodableStateRoot<v0::PipelineInputsDocument>
  imageGraph,  // CodableStateRoot<v0::IntermediateDocument::ImageGraph>
  look,        // CodableStateRoot<v0::LookDocumentV0>
};

struct LegacyStoredRoot {
  std::string name;  // what it covers
  LegacyDocumentKind kind;
  std::string text;           // the column text
  std::string canonicalText;  // what its decoded value encodes as
};

struct MalformedLegacyStoredRoot {
  std::string name;  // the rule it breaks
  LegacyDocumentKind kind;
  std::string text;
  DecodingError::Kind expectedKind;
  std::string expectedPath;  // e.g. "realValue.graph.nodes[1].tool"
};

// The corpus; the same seed gives the same texts.
std::vector<LegacyStoredRoot> legacyStoredRoots(std::uint64_t seed = 1);

// One malformed root per rule.
std::vector<MalformedLegacyStoredRoot> malformedLegacyStoredRoots(std::uint64_t seed = 1);

// One sound root of `kind` with values drawn from `seed` (graphs of one to
// six tool nodes), for filling large legacy projects.
LegacyStoredRoot randomLegacyStoredRoot(LegacyDocumentKind kind, std::uint64_t seed);

}  // namespace pelora::testing
