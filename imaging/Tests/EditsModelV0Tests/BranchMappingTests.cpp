// Every `branch` of the corpus documents, flipped one at a time: the
// converted value changes in exactly the flag the conversions map it to, to
// the flipped value (never inverted), or not at all where the flag is
// dropped.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

#include "Coding/JSON.h"
#include "CurrentModelCoding.h"
#include "Dependencies/BuiltinDependencies.h"
#include "EditsModelV0/StoredRoot.h"
#include "EditsModelV0/UpgradeGraphs.h"
#include "EditsModelV0/UpgradeInputs.h"
#include "LegacyDocumentFixtures/LegacyDocumentFixtures.h"

namespace pelora::v0 {
namespace {

using pelora::testing::LegacyDocumentKind;

// Scalar leaves by path: "graph.nodes[0].tool.border._0.branch".
void flatten(const Json& json, const std::string& path, std::map<std::string, Json>& out) {
  // Empty objects and arrays leave no entry, while a null counts as a leaf like a number or a
  // flag.
  if (json.is_object()) {
    for (auto it = json.begin(); it != json.end(); ++it)
      flatten(it.value(), path.empty() ? it.key() : path + "." + it.key(), out);
  } else if (json.is_array()) {
    for (std::size_t i = 0; i < json.size(); ++i) flatten(json[i], path + "[" + std::to_string(i) + "]", out);
  } else {
    out[path] = json;
  }
}

// The enable flags of a version-0 document: every `branch`, the bare flags of
// as-shot sides, the Lensfun sub-switches.
std::vector<std::string> flagPaths(const Json& document) {
  // The first alternative needs the whole last key to match. The second finds bare flags directly
  // under a preference case, such as a path ending in _1; the boolean test below drops other
  // leaves with such names.
  static const std::regex flag(R"((^|\.)(branch|isEnableDistortion|isEnableVignetting)$|\.preference\.\w+\._[01]$)");
  std::map<std::string, Json> leaves;
  flatten(document, "", leaves);
  std::vector<std::string> out;
  for (const auto& [path, value] : leaves)
    if (value.is_boolean() && std::regex_search(path, flag)) out.push_back(path);
  return out;
}

// Walks a path written by flatten and returns a reference into the given document, so assigning to
// it edits that document. The path must exist, because indexing a mutable object by a missing key
// would insert a null.
Json& at(Json& json, const std::string& path) {
  // Group 1 is a key and group 2 an array index; dots match neither and are skipped. For example,
  // graph.nodes[0].tool gives graph, nodes, 0, tool.
  static const std::regex step(R"(([^.\[\]]+)|\[(\d+)\])");
  Json* j = &json;
  for (auto it = std::sregex_iterator(path.begin(), path.end(), step); it != std::sregex_iterator(); ++it) {
    if ((*it)[1].matched)
      j = &(*j)[(*it)[1].str()];
    else
      j = &(*j)[std::stoul((*it)[2].str())];
  }
  return *j;
}

// Replaces every match, so callers anchor their patterns to touch only the start or the end.
std::string replaced(const std::string& text, const std::string& pattern, const std::string& with) {
  return std::regex_replace(text, std::regex(pattern), with);
}

// Where a flag of a version-0 graph (paths from the graph holder, "graph.…"
// and "branch") goes in the converted graph, or nothing.
std::vector<std::string> mapGraphFlag(const std::string& path, const Json& holder, const std::string& into) {
  // The prefix in into says where the converted graph sits: empty for an image graph, "graph."
  // inside a look.
  if (path == "branch") return {into + "isEnabled"};
  std::smatch m;
  // Flags outside a node's tool have no counterpart and are expected to change nothing.
  if (!std::regex_match(path, m, std::regex(R"(graph\.nodes\[(\d+)\]\.tool\.(\w+)\._0\.(.*))"))) return {};
  std::size_t index = std::stoul(m[1].str());
  std::string kind = m[2].str();
  std::string rest = m[3].str();
  if (kind == "denoise") return {};
  std::size_t converted = 0;  // denoise nodes leave the graph
  // Counts the nodes kept before this one. With denoise, grading, denoise, grain, the grain at
  // index 3 lands at index 1.
  for (std::size_t i = 0; i < index; ++i)
    if (!holder["graph"]["nodes"][i]["tool"].contains("denoise")) ++converted;
  std::string node = into + "nodes[" + std::to_string(converted) + "].tool.";
  // A tool's own switch survives only for the vignette, where it becomes the switch of the mode.
  if (rest == "branch") {
    if (kind == "vignette") return {node + "vignette._0.mode.isEnabled"};
    return {};
  }
  // This reuses m, whose matches point into the searched string, so index, kind and rest had to be
  // copied out first.
  if (!std::regex_match(rest, m, std::regex(R"(values\.(.*)\.branch)"))) return {};
  std::string field = m[1].str();
  // From here on the old names are turned into the current ones, for the tool first and then for
  // fields that moved within grain and vignette.
  if (kind == "grading") kind = "contrast";
  if (kind == "hueVs") kind = "colorControls";
  if (kind == "grain") {
    if (field == "blur") field = "preGrainBlur";
    field = replaced(field, R"(^gain\.)", "gains.");
  }
  if (kind == "vignette" && field.starts_with("mode.")) {
    // A single word between mode and _0 means the record itself. A deeper field such as
    // mode.x._0.y does not match and becomes mode.value.x._0.y.
    if (std::regex_match(field, std::regex(R"(mode\.\w+\._0)"))) return {};  // the mode record's own flag
    field = replaced(field, R"(^mode\.)", "mode.value.");
  }
  return {node + kind + "._0." + field + ".isEnabled"};
}

std::vector<std::string> mapInputsFlag(const std::string& path) {
  std::smatch m;
  if (std::regex_match(path, m, std::regex(R"(displayDomain\.values\.(\w+)\.branch)")))
    return {"inputs.displayDomain." + m[1].str() + ".isEnabled"};
  if (std::regex_match(path, m, std::regex(R"(openDomainFromCIRAW\.values\.(exposure|saturation)\.branch)")))
    return {"inputs.openDomainFromCIRAW." + m[1].str() + ".isEnabled"};
  if (std::regex_match(path, m, std::regex(R"(openDomainFromCIRAW\.values\.whiteBalance\.(.*))"))) {
    std::string rest = m[1].str();
    if (rest == "branch") return {"inputs.openDomainFromCIRAW.whiteBalance.isEnabled"};
    // Only a trailing .branch is renamed. The bare flags of as-shot sides end in _0 or _1 and so
    // keep their path.
    return {"inputs.openDomainFromCIRAW.whiteBalance." + replaced(rest, R"(\.branch$)", ".isEnabled")};
  }
  if (std::regex_match(path, m,
                       std::regex(R"(openDomainFromLibRAW\.values\.(exposure|highlightsMode|highlightsTemperature|highlightsTint|saturation)\.branch)")))
    return {"inputs.openDomainFromLibRAW." + m[1].str() + ".isEnabled"};
  // Here only the switch of the whole white balance is carried over; flags below it fall through
  // to the empty result.
  if (path == "openDomainFromLibRAW.values.whiteBalance.branch")
    return {"inputs.openDomainFromLibRAW.whiteBalance.isEnabled"};
  if (path == "lensCorrections.branch") return {"lens.isEnabled"};
  // One old flag feeds two current ones, and the test requires both to take the flipped value.
  if (path == "lensCorrections.dngCorrections.branch")
    return {"lens.dngCorrections.value.stage2.value.isOn", "lens.dngCorrections.isEnabled"};
  if (path == "lensCorrections.lensfunCorrections.branch") return {"lens.lensfunCorrections.isEnabled"};
  if (path == "lensCorrections.lensfunCorrections.isEnableDistortion")
    return {"lens.lensfunCorrections.value.distortion.value.isOn"};
  if (path == "lensCorrections.lensfunCorrections.isEnableVignetting")
    return {"lens.lensfunCorrections.value.vignette.value.isOn"};
  return {};
}

std::vector<std::string> mapLookFlag(const std::string& path, const Json& document) {
  std::smatch m;
  // Cutting off "look." makes the path relative to the holder, as mapGraphFlag expects, so
  // look.branch ends up as graph.isEnabled.
  if (path.starts_with("look.")) return mapGraphFlag(path.substr(5), document["look"], "graph.");
  // Of the formations, only using2499 has flags that arrive in the converted look. Flags of any
  // other formation are expected to vanish.
  if (std::regex_match(path, m,
                       std::regex(R"(formations\.using2499\.values\.((attenuation|base|highlights)\.\w+|density|drt2499|saturation)\.branch)")))
    return {"formations.using2499." + m[1].str() + ".isEnabled"};
  return {};
}

// The converted value of a document as JSON, with fresh ids drawn from a
// new test generator each time.
Json converted(LegacyDocumentKind kind, const Json& realValue, const Json& defaultValue) {
  Json root = Json::object();
  root["realValue"] = realValue;
  root["defaultValue"] = defaultValue;
  // Going through text sends the edited document through the same stored-root decoder as a real
  // one.
  std::string text = root.dump();
  // Restarting the generator gives the baseline and the flipped run the same ids. Otherwise new
  // ids would show up as changes.
  return withDependencies([](DependencyValues& values) { values.set<UUIDGenerator>(UUIDGenerator::incrementing()); },
                          [&] {
                            Json out = Json::object();
                            switch (kind) {
                              case LegacyDocumentKind::inputs: {
                                auto document = decodeStoredRoot<PipelineInputsDocument>(text).realValue;
                                // The two results go under separate keys, which are the inputs and
                                // lens prefixes used by mapInputsFlag.
                                out["inputs"] = testing::currentJSON(upgradeEditInputs(document, {}));
                                out["lens"] = testing::currentJSON(upgradeLensCorrections(document.lensCorrections));
                                break;
                              }
                              case LegacyDocumentKind::imageGraph:
                                out = testing::currentJSON(upgradeGraph(decodeStoredRoot<IntermediateDocument::ImageGraph>(text).realValue));
                                break;
                              case LegacyDocumentKind::look:
                                out = testing::currentJSON(upgradeLook(decodeStoredRoot<LookDocumentV0>(text).realValue));
                                break;
                            }
                            return out;
                          });
}

TEST(LegacyUpgrade, EveryBranchGoesToItsOneFlagOrNowhere) {
  std::size_t mapped = 0, dropped = 0;
  for (const auto& stored : pelora::testing::legacyStoredRoots()) {
    SCOPED_TRACE(stored.name);
    Json root = Json::parse(stored.canonicalText);
    const Json& real = root["realValue"];
    std::map<std::string, Json> baseline;
    flatten(converted(stored.kind, real, root["defaultValue"]), "", baseline);
    for (const std::string& path : flagPaths(real)) {
      SCOPED_TRACE(path);
      // Each flag is flipped in its own copy, so flips never add up.
      Json flipped = real;
      bool value = !at(flipped, path).get<bool>();
      at(flipped, path) = value;
      std::map<std::string, Json> result;
      flatten(converted(stored.kind, flipped, root["defaultValue"]), "", result);
      std::set<std::string> changed;
      // Collects differences in both directions: paths that are new or have another value, then
      // paths that disappeared.
      for (const auto& [p, v] : result)
        if (!baseline.contains(p) || baseline.at(p) != v) changed.insert(p);
      for (const auto& [p, v] : baseline)
        if (!result.contains(p)) changed.insert(p);
      std::vector<std::string> expected;
      switch (stored.kind) {
        case LegacyDocumentKind::inputs: expected = mapInputsFlag(path); break;
        case LegacyDocumentKind::imageGraph: expected = mapGraphFlag(path, real, ""); break;
        case LegacyDocumentKind::look: expected = mapLookFlag(path, real); break;
      }
      // Comparing sets catches a flag that goes missing as well as one that changes something
      // extra.
      EXPECT_EQ(changed, std::set<std::string>(expected.begin(), expected.end()));
      for (const auto& p : expected) {
        // Stops before the lookup below, since at throws for a path that is not there. That lookup
        // then checks that the flag was not inverted.
        ASSERT_TRUE(result.contains(p)) << p;
        EXPECT_EQ(result.at(p), Json(value)) << p;
      }
      (expected.empty() ? dropped : mapped)++;
    }
  }
  // These floors keep the test from passing emptily if flagPaths stopped finding flags.
  EXPECT_GT(mapped, 500u);
  EXPECT_GT(dropped, 100u);
}

}  // namespace
}  // namespace pelora::v0
