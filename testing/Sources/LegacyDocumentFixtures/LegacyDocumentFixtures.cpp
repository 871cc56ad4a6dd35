/*
 * Builds JSON documents in pairs, one text as a database column holds it, irregularities included,
 * and one as an encoder writes the same document back. A seeded Writer makes the random draws, and
 * small builders nest their pairs from single values through records, tools and nodes up to a root
 * holding a real and a default value. The builders share one Writer, so the order of calls decides
 * the values that follow, and an added draw changes the later ones. Malformed roots, apart from
 * one truncated text, are regular roots with a single change, listed with the error kind and path
 * expected of a decoder.
 */
#include "LegacyDocumentFixtures/LegacyDocumentFixtures.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "Coding/Data.h"
#include "Coding/JSON.h"

namespace pelora::testing {

namespace {

// Every value is written twice at once: as the column holds it and as the
// encoder writes it back.
struct Pair {
  // May differ from canonical in number form, key order, letter case, nulls, and missing or extra
  // keys; the builders must fill both halves from the same draw.
  Json stored;
  Json canonical;
};

// Writer::record turns these into keys. With storedAbsent, for example, lensCorrections has no key
// in the stored object while the canonical one holds the filled-in value.
enum class Presence {
  present,          // in both
  absent,           // in neither: an optional without a value
  storedNull,       // null in the column, left out by the encoder
  storedAbsent,     // missing from the column, written by the encoder
  storedNullFilled  // null in the column, written by the encoder
};

// For absent and storedNull the value is not read, so an empty Pair will do; for storedAbsent and
// storedNullFilled only its canonical half is read.
struct FieldSpec {
  std::string key;
  Pair value;
  Presence presence = Presence::present;
};

// Holds the random state and the switches that shape the output. Builders take it by reference,
// because a copy would repeat the same draws instead of advancing them.
class Writer {
 public:
  // Unsigned arithmetic wraps modulo 2^64, so each seed is accepted, 0 included.
  explicit Writer(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ULL + 0x632BE59BD9B4E019ULL) {}

  // Every `branch` false, for the documents switched off at every level;
  // every one true, for the default copies stored beside the documents.
  bool allBranchesOff = false;
  // Has no effect while allBranchesOff is set, since branch() looks at that flag first.
  bool allBranchesOn = false;
  // Some whole numbers written as integers, some keys that name nothing.
  bool irregular = true;

  std::uint64_t next() {
    // splitmix64: the same sequence on every platform.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // Keeps the top 53 bits, as many as a double holds exactly, and scales them by 2^-53, so the
  // result lies from 0 up to but not including 1.
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  // Uses one draw whatever p is; 0 never succeeds and 1 always does, because unit() stays below 1.
  bool chance(double p) { return unit() < p; }
  // n must not be 0, as the remainder would then be undefined.
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }

  // An amount with three decimals, now and then a whole number or -0.
  double amount(double lower = -2, double upper = 2) {
    // This first draw picks the shape: 8 in 100 give -0.0 whatever the bounds, the next 12 a whole
    // number, the rest three decimals. With bounds -2 and 2 and a second draw of 0.3, the last
    // shape gives -2 + 4 * 0.3 = -0.8.
    double r = unit();
    if (r < 0.08) return -0.0;
    if (r < 0.2) return std::round(lower + (upper - lower) * unit());
    return std::round((lower + (upper - lower) * unit()) * 1000) / 1000;
  }

  // The canonical half is always the double. The stored half may become an integer, for example 2
  // beside 2.0, which a decoder has to read as the same number.
  Pair number(double v) {
    Pair p{Json(v), Json(v)};
    // -0.0 stays a double because an integer would lose its sign, and the limit of 1e15 keeps the
    // cast exact. chance() comes last, so a number that fails an earlier test uses no draw.
    if (irregular && v == std::trunc(v) && !std::signbit(v) && std::abs(v) < 1e15 && chance(0.7))
      p.stored = Json(static_cast<std::int64_t>(v));
    return p;
  }
  static Pair flag(bool v) { return {Json(v), Json(v)}; }
  // Draws only when neither switch is set, so turning a switch on also shifts the random values
  // that follow.
  Pair branch() { return flag(allBranchesOff ? false : allBranchesOn ? true : chance(0.8)); }
  static Pair text(const std::string& v) { return {Json(v), Json(v)}; }
  // A value of the current model's own coding, copied as it stands.
  static Pair plain(const Json& v) { return {v, v}; }

  // Fills the canonical object in the order of the fields given and the stored one in a shuffled
  // order, so a decoder has to find fields by key and not by position.
  Pair record(std::vector<FieldSpec> fields) {
    Pair out{Json::object(), Json::object()};
    // Leaves out absent and storedNull: neither has a value that the encoder would write.
    for (auto& f : fields) {
      if (f.presence == Presence::present || f.presence == Presence::storedAbsent ||
          f.presence == Presence::storedNullFilled)
        out.canonical[f.key] = f.value.canonical;
    }
    std::vector<std::size_t> order(fields.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    if (irregular) shuffle(order);
    for (std::size_t i : order) {
      auto& f = fields[i];
      switch (f.presence) {
        case Presence::present: out.stored[f.key] = f.value.stored; break;
        case Presence::storedNull:
        case Presence::storedNullFilled: out.stored[f.key] = nullptr; break;
        case Presence::absent:
        case Presence::storedAbsent: break;
      }
    }
    // Goes into the stored half alone, so the expected output also shows that a key which names
    // nothing is dropped.
    maybeUnknownKey(out.stored);
    return out;
  }

  // {"<case>": {"_0": …, "_1": …}}
  Pair enumCase(const std::string& name, std::vector<Pair> payloads) {
    // The inner object holds the payloads by position and the outer one the case name. Two
    // payloads a and b under custom give {"custom": {"_0": a, "_1": b}}.
    Pair inner{Json::object(), Json::object()};
    for (std::size_t i = 0; i < payloads.size(); ++i) {
      std::string key = "_" + std::to_string(i);
      inner.canonical[key] = payloads[i].canonical;
    }
    std::vector<std::size_t> order(payloads.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    if (irregular) shuffle(order);
    // The key comes from the payload's own index i and not from its place in the shuffled order,
    // so _0 still names the first payload wherever it is inserted.
    for (std::size_t i : order) inner.stored["_" + std::to_string(i)] = payloads[i].stored;
    maybeUnknownKey(inner.stored);
    Pair out{Json::object(), Json::object()};
    out.canonical[name] = inner.canonical;
    // Inserts an unknown key ahead of the case name in about three of ten cases; otherwise one may
    // follow it. A decoder therefore can't take the first key, or the only key, as the case.
    if (irregular && chance(0.3)) {
      out.stored[unknownKey()] = Json::object();
      out.stored[name] = inner.stored;
    } else {
      out.stored[name] = inner.stored;
      maybeUnknownKey(out.stored);
    }
    return out;
  }

  // Elements keep their order and get no extras, since position carries meaning here: a range is
  // lower then upper, and malformed paths address nodes by index.
  Pair array(std::vector<Pair> elements) {
    Pair out{Json::array(), Json::array()};
    for (auto& e : elements) {
      out.stored.push_back(e.stored);
      out.canonical.push_back(e.canonical);
    }
    return out;
  }

  // A UUID from the seed, upper case as the encoder writes it; the column
  // has it in lower case when asked.
  Pair uuid(bool lowerCaseInColumn) {
    std::string upper = uuidText(next(), next());
    std::string lower = upper;
    // The lambda takes an unsigned char because tolower is undefined for negative values other
    // than EOF.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return {Json(lowerCaseInColumn ? lower : upper), Json(upper)};
  }
  static std::string uuidText(std::uint64_t high, std::uint64_t low) {
    // The text is 36 characters and a terminator, which fits in 40.
    char buffer[40];
    // Cuts 128 bits into groups of 8, 4, 4, 4 and 12 hex digits. If both halves are
    // 0x0123456789ABCDEF, the text is 01234567-89AB-CDEF-0123-456789ABCDEF. No version or variant
    // bits are set.
    std::snprintf(buffer, sizeof buffer, "%08X-%04X-%04X-%04X-%012llX", static_cast<unsigned>(high >> 32),
                  static_cast<unsigned>((high >> 16) & 0xFFFF), static_cast<unsigned>(high & 0xFFFF),
                  static_cast<unsigned>(low >> 48), static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFULL));
    return buffer;
  }

 private:
  void shuffle(std::vector<std::size_t>& order) {
    // A Fisher-Yates shuffle on the Writer's own draws: std::shuffle may order the same input
    // differently from one standard library to the next. Lists of none or one use no draw.
    for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[below(i)]);
  }
  // The counter runs for the Writer's whole life, so an added key can't collide with another one
  // in the same object.
  std::string unknownKey() { return "legacyUnusedKey" + std::to_string(++unknownKeys_); }
  void maybeUnknownKey(Json& object) {
    // The value is either a boolean or a text, so a decoder can't rely on unknown keys having one
    // type.
    if (irregular && chance(0.15)) object[unknownKey()] = chance(0.5) ? Json(true) : Json("left by an older release");
  }

  std::uint64_t state_;
  int unknownKeys_ = 0;
};

// ---------------------------------------------------------------------------
// The documents, field by field in declaration order.

Pair amountRecord(Writer& w, double v) { return w.record({{"amount", w.number(v)}, {"branch", w.branch()}}); }
// The amount is drawn before the record draws its branch flag and key order.
Pair amountRecord(Writer& w) { return amountRecord(w, w.amount()); }
Pair kelvinRecord(Writer& w, double kelvin) { return w.record({{"kelvin", w.number(kelvin)}, {"branch", w.branch()}}); }
Pair onOffRecord(Writer& w, bool isOn) { return w.record({{"isOn", Writer::flag(isOn)}, {"branch", w.branch()}}); }
Pair optionRecord(Writer& w, const std::string& selection) {
  return w.record({{"selection", Writer::text(selection)}, {"branch", w.branch()}});
}
// Each key gets a record of its own with a separately drawn amount and branch, nested in one more
// record that may be shuffled.
Pair amounts(Writer& w, std::initializer_list<const char*> keys) {
  std::vector<FieldSpec> fields;
  for (const char* key : keys) fields.push_back({key, amountRecord(w)});
  return w.record(std::move(fields));
}

// The white-balance case 0 asShot, 1 custom, 2 temperature, 3 tint.
Pair whiteBalance(Writer& w, int whiteBalanceCase, bool kelvin) {
  // Lambdas, so that only the payloads the chosen case needs are drawn. The Kelvin form is a whole
  // number from 2000 to 12000.
  auto temperature = [&] {
    return kelvin ? kelvinRecord(w, std::round(2000 + 10000 * w.unit())) : amountRecord(w, w.amount(-2.5, 2.0));
  };
  // In the Kelvin family the tint is stored under the key "kelvin" as well, though its values run
  // from -150 to 150.
  auto tint = [&] { return kelvin ? kelvinRecord(w, w.amount(-150, 150)) : amountRecord(w, w.amount(-2.0, 2.0)); };
  Pair preference;
  switch (whiteBalanceCase) {
    // Payloads without a value of their own are bare booleans: asShot has two of them, while
    // temperature has a record in _0 and a boolean in _1.
    case 0: preference = w.enumCase("asShot", {w.branch(), w.branch()}); break;
    case 1: preference = w.enumCase("custom", {temperature(), tint()}); break;
    case 2: preference = w.enumCase("temperature", {temperature(), w.branch()}); break;
    default: preference = w.enumCase("tint", {w.branch(), tint()}); break;
  }
  return w.record({{"preference", preference}, {"branch", w.branch()}});
}

// Order matters: highlightsMode indexes this list, and the names of the stored roots are built
// from it too.
constexpr std::array<const char*, 3> kHighlightsModes{"fixClip", "clip", "nothing"};

Pair displayDomainInput(Writer& w) {
  return w.record({{"values", amounts(w, {"exposure", "offset", "temperature", "tint"})}, {"branch", w.branch()}});
}

// Passes true for the Kelvin form of the white balance; libRAWInput passes false and gets plain
// amounts.
Pair ciRAWInput(Writer& w, int whiteBalanceCase) {
  Pair values = w.record({{"colorNoiseReduction", amountRecord(w)},
                          {"exposure", amountRecord(w)},
                          {"lensCorrection", onOffRecord(w, w.chance(0.5))},
                          {"luminanceNoiseReduction", amountRecord(w)},
                          {"moireReduction", amountRecord(w)},
                          {"saturation", amountRecord(w)},
                          {"whiteBalance", whiteBalance(w, whiteBalanceCase, true)}});
  return w.record({{"branch", w.branch()}, {"values", values}});
}

Pair libRAWInput(Writer& w, int whiteBalanceCase, int highlightsMode) {
  // Draws a whole lower bound from -5 to -1 and an upper one from 1 to 5. One time in five both
  // are equal, for example [-3, -3], so a range of zero length has to decode as well.
  double lower = -std::round(1 + 4 * w.unit());
  double upper = w.chance(0.2) ? lower : std::round(1 + 4 * w.unit());
  Pair range = w.array({w.number(lower), w.number(upper)});
  // The bounds are stored beside the amount that was drawn from them, and each number may turn
  // into an integer independently in the column.
  Pair exposure = w.record({{"amount", w.number(w.amount(lower, upper))}, {"branch", w.branch()}, {"range", range}});
  Pair values = w.record({{"exposure", exposure},
                          {"highlightsMode", optionRecord(w, kHighlightsModes[highlightsMode % 3])},
                          {"highlightsTemperature", amountRecord(w)},
                          {"highlightsTint", amountRecord(w)},
                          {"saturation", amountRecord(w)},
                          {"whiteBalance", whiteBalance(w, whiteBalanceCase, false)}});
  return w.record({{"branch", w.branch()}, {"values", values}});
}

// Gives the form with all its keys. Unlike the branches, the two isEnable flags are drawn
// directly, so allBranchesOff and allBranchesOn leave them alone.
Pair lensCorrections(Writer& w) {
  return w.record({{"branch", w.branch()},
                   {"dngCorrections", w.record({{"branch", w.branch()}})},
                   {"lensfunCorrections", w.record({{"branch", w.branch()},
                                                    {"isEnableDistortion", Writer::flag(w.chance(0.6))},
                                                    {"isEnableVignetting", Writer::flag(w.chance(0.6))}})}});
}

// What a document stored without lens corrections reads as, written as the
// encoder writes it.
Pair allEnabledLensCorrections() {
  // Built by hand and not through record(), so it uses no draws and gets no shuffled or unknown
  // keys.
  Json lensfun = Json::object();
  lensfun["branch"] = true;
  lensfun["isEnableDistortion"] = true;
  lensfun["isEnableVignetting"] = true;
  Json dng = Json::object();
  dng["branch"] = true;
  Json out = Json::object();
  out["branch"] = true;
  out["dngCorrections"] = dng;
  out["lensfunCorrections"] = lensfun;
  // The stored half is only a placeholder: with storedAbsent and storedNullFilled, record() writes
  // nothing or null and does not read it.
  return {Json(), out};
}

// Callers fill this with designated initializers, which must follow declaration order, so moving a
// field breaks them.
struct InputsOptions {
  // 0 to 3 as in whiteBalance(), for the Kelvin family; relativeCase is the same choice for the
  // other family. Any other number falls through to tint.
  int kelvinCase = 0;
  int relativeCase = 0;
  int highlightsMode = 0;
  Presence lensCorrections = Presence::present;  // present, storedAbsent or storedNullFilled
  bool strayBranch = false;                       // a "branch" key, which the document does not have
};

Pair inputsDocument(Writer& w, const InputsOptions& o) {
  // Draws lens corrections only if the column is to hold them; otherwise the canonical side gets
  // the all-enabled form.
  Pair lens = o.lensCorrections == Presence::present ? lensCorrections(w) : allEnabledLensCorrections();
  Pair out = w.record({{"displayDomain", displayDomainInput(w)},
                       {"openDomainFromCIRAW", ciRAWInput(w, o.kelvinCase)},
                       {"openDomainFromLibRAW", libRAWInput(w, o.relativeCase, o.highlightsMode)},
                       {"lensCorrections", lens, o.lensCorrections}});
  // Set on the stored half alone, after record() has finished, so the canonical text shows that
  // the key is to be dropped.
  if (o.strayBranch) out.stored["branch"] = false;
  return out;
}

// --- tools

constexpr std::array<const char*, 10> kTools{"border",  "denoise", "diffusion", "filmResponse", "grading",
                                             "grain",   "hueVs",   "halation",  "sharpen",      "vignette"};
// The length is repeated as 13 in the loop of legacyStoredRoots that covers each curve, so a new
// entry needs a change there too.
constexpr std::array<const char*, 13> kBaseCurves{
    "linear",         "cinemaNegative",  "classicPrintV1", "classicPrintV2", "classicPrintV3",
    "classicPrintV4", "classicPrintV5",  "classicReversal", "cprint",        "cristal",
    "instantFilm",    "nippon",          "strongBW"};

struct ToolOptions {
  // Not checked against the list, so it must stay below 13; a negative number leaves the choice to
  // a draw.
  int baseCurve = -1;    // film response: the option's index, or drawn
  int vignetteMode = -1;  // 0 lens, 1 print, or drawn
};

// The tool number is the position in kTools and kNodeNames, so this switch and both lists must
// keep one order. Case 3, for example, is filmResponse and "Film Response".
Pair toolRecord(Writer& w, int tool, const ToolOptions& o = {}) {
  // The wrapper shared by the tools. Its values are already drawn when it is called, so the branch
  // is drawn after them.
  auto container = [&](Pair values) { return w.record({{"values", values}, {"branch", w.branch()}}); };
  switch (tool) {
    case 0:
      return container(amounts(w, {"exposure", "temperature", "tint", "blur", "thickness", "radius", "aspectRatio"}));
    case 1: return container(amounts(w, {"blurRadius", "lumContribution", "chromContribution"}));
    case 2: return container(amounts(w, {"amount", "radius", "red", "green", "blue"}));
    case 3: {
      // A given curve uses no draw, so fixing it also changes the amounts drawn after it.
      int curve = o.baseCurve >= 0 ? o.baseCurve : static_cast<int>(w.below(kBaseCurves.size()));
      std::vector<FieldSpec> fields{{"baseCurve", optionRecord(w, kBaseCurves[static_cast<std::size_t>(curve)])}};
      for (const char* key : {"baseCurveMix", "contrast", "displayBlackTarget", "displayWhiteTarget", "highMix",
                              "saturation", "shadowMix", "temperature", "temperatureSkew", "tint", "tintSkew"})
        fields.push_back({key, amountRecord(w)});
      return container(w.record(std::move(fields)));
    }
    case 4:
      return container(amounts(w, {"contrastAmount", "contrastPivot", "shadow", "highlight", "gain", "lift", "offset",
                                   "power", "saturation"}));
    case 5: {
      // Three in ten seeds are whole numbers up to a million, which the column may hold as
      // integers; the others come from amount() between 0 and 1.
      double seed = w.chance(0.3) ? std::round(1e6 * w.unit()) : w.amount(0, 1);
      Pair values = w.record({{"autoSoften", onOffRecord(w, w.chance(0.5))},
                              {"blur", amountRecord(w)},
                              {"colorGrain", onOffRecord(w, w.chance(0.5))},
                              {"gain", amounts(w, {"base", "red", "green", "blue"})},
                              {"size", amountRecord(w)},
                              {"tonalBias", amountRecord(w)}});
      // Does not use container(), because the grain's seed sits beside values and not inside it.
      return w.record({{"seed", w.number(seed)}, {"values", values}, {"branch", w.branch()}});
    }
    case 6: {
      std::vector<FieldSpec> fields{{"baseSat", amountRecord(w)}};
      // Seven colours with three amounts each, plus baseSat, make 22 amount records for this one
      // tool.
      for (const char* colour : {"red", "skin", "yellow", "green", "cyan", "blue", "magenta"})
        fields.push_back({colour, amounts(w, {"hue", "sat", "lum"})});
      return container(w.record(std::move(fields)));
    }
    case 7: return container(amounts(w, {"amount", "size", "red", "green", "blue"}));
    case 8: return container(amounts(w, {"amount", "size", "power", "offset"}));
    // Takes in each number from 9 up. The mode is an enum case inside values, and its payload has
    // a branch of its own.
    default: {
      int mode = o.vignetteMode >= 0 ? o.vignetteMode : static_cast<int>(w.below(2));
      Pair modeBranch = w.branch();
      // The two modes differ in their second key: a lens has aspectRatio and a print has
      // cornerRadius.
      Pair modeRecord = w.record({{"branch", modeBranch}, {mode == 0 ? "aspectRatio" : "cornerRadius", amountRecord(w)}});
      Pair values = w.record({{"exposure", amountRecord(w)},
                              {"mode", w.enumCase(mode == 0 ? "lens" : "print", {modeRecord})},
                              {"size", amountRecord(w)},
                              {"softness", amountRecord(w)},
                              {"temperature", amountRecord(w)},
                              {"tint", amountRecord(w)}});
      return container(values);
    }
  }
}

// Wraps the record in its case, as in {"border": {"_0": {"values": …, "branch": …}}}. The failing
// paths of the malformed roots spell out this nesting.
Pair tool(Writer& w, int kind, const ToolOptions& o = {}) {
  return w.enumCase(kTools[static_cast<std::size_t>(kind)], {toolRecord(w, kind, o)});
}

struct NodeOptions {
  int tool = 0;
  // Lets the tool and its default state be of different kinds, which a decoder has to accept.
  int defaultTool = -1;  // the kind of defaultToolState; -1 for the tool's own
  ToolOptions toolOptions{};
  bool lowerCaseId = false;
  // Wins over lowerCaseId, and no new UUID is drawn when it is set.
  std::optional<Pair> id{};  // a given id, to repeat one
  // Empty means the name from kNodeNames, so a node with an empty name can't be asked for here;
  // defaultName works the same way.
  std::string name{};
  std::string defaultName{};
};

// Names a node was given in earlier releases, some with a combining accent.
constexpr std::array<const char*, 10> kNodeNames{"Border",  "Denoise", "Diffusion", "Film Response", "Grade",
                                                 "Grain",   "Hue vs",  "Halation",  "Sharpen",       "Vignette"};

// Keeps id, name and defaultName independent, so nodes can share an id or carry a name unlike
// their default.
Pair node(Writer& w, const NodeOptions& o) {
  Pair id = o.id ? *o.id : w.uuid(o.lowerCaseId);
  std::string defaultName = kNodeNames[static_cast<std::size_t>(o.tool)];
  std::string name = o.name.empty() ? defaultName : o.name;
  int defaultTool = o.defaultTool >= 0 ? o.defaultTool : o.tool;
  // toolOptions reach only the tool. The default state is drawn afresh without them, so its
  // values, curve or mode can differ even when both are of the same kind.
  return w.record({{"id", id},
                   {"name", Writer::text(name)},
                   {"defaultName", Writer::text(o.defaultName.empty() ? defaultName : o.defaultName)},
                   {"tool", tool(w, o.tool, o.toolOptions)},
                   {"defaultToolState", tool(w, defaultTool)}});
}

// The nodes arrive already drawn; this adds the two levels around them, so node 0 is found at
// graph, nodes, 0.
Pair graphDocument(Writer& w, std::vector<Pair> nodes) {
  Pair graph = w.record({{"nodes", w.array(std::move(nodes))}});
  return w.record({{"graph", graph}, {"branch", w.branch()}});
}

Pair emptyGraphDocument(Writer& w) { return graphDocument(w, {}); }

// --- formations

constexpr std::array<const char*, 12> kInputShapers{
    "undefined", "acescct", "applelog", "arriLogC3", "arriLogC4",     "clog2",
    "davinciIntermediate", "flog", "flog2", "panasonicVlog", "redlog3g10", "slog3"};
// Has 12 entries like kInputShapers, and both the modulo in formationUsingLUT and the loop over
// looks count on that number.
constexpr std::array<const char*, 12> kInputColorSpaces{
    "undefined", "acesAP1", "arriWideGamut3", "arriWideGamut4", "canonCinemaGamut", "davinciWideGamut",
    "fgamutc",   "panasonicVGamut", "rec2020", "redWideGamutRGB", "sonyGamut3", "sonyGamut3cine"};
// Spellings are data and must stay as they are: "picewiseSRGB" is an accepted option here, while
// malformedLegacyStoredRoots expects "piecewiseSRGB" to be refused.
constexpr std::array<const char*, 7> kOutputColorSpaces{"undefined",    "appleP3D65",   "bt1886", "displaySRGB",
                                                        "picewiseSRGB", "power22P3D65", "rec709A"};

Pair formationUsing2499(Writer& w) {
  // A lambda, so each call draws three new amounts; one shared Pair would repeat the same values
  // in all groups.
  auto group = [&] { return amounts(w, {"red", "green", "blue"}); };
  Pair values = w.record({{"attenuation", group()},
                          {"base", group()},
                          {"density", amountRecord(w)},
                          {"drt2499", onOffRecord(w, w.chance(0.7))},
                          {"highlights", group()},
                          {"saturation", amountRecord(w)}});
  return w.record({{"values", values}, {"branch", w.branch()}});
}

// The source kinds: 0 none (key absent), 1 null, 2 parsed, 3 bytes, 4 a file.
Pair colorCubeSource(Writer& w, int kind) {
  // Only kinds 2, 3 and 4 belong here, since the caller handles 0 and 1 through the key's
  // presence. Kind 2 alone uses draws, one for each byte.
  Json payload = Json::object();
  Json source = Json::object();
  switch (kind) {
    case 2: {
      std::uint8_t bytes[24];
      for (auto& b : bytes) b = static_cast<std::uint8_t>(w.next());
      Json cube = Json::object();
      cube["title"] = "Film Emulation";
      cube["cubeData"] = base64Encode(bytes, sizeof bytes);
      cube["cubeDimension"] = std::int64_t{2};
      payload["_0"] = cube;
      source["parsed"] = payload;
      break;
    }
    case 3: {
      // A cube of size 2 needs 2 * 2 * 2 = 8 rows, with red changing fastest. The rows map each
      // corner to itself, so the table leaves colours unchanged whatever its title says.
      std::string cube = "TITLE \"Warm\"\nLUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";
      payload["_0"] = base64Encode(reinterpret_cast<const std::uint8_t*>(cube.data()), cube.size());
      source["sourceData"] = payload;
      break;
    }
    default:
      payload["_0"] = "file:///home/photographer/LUTs/warm.cube";
      source["sourceURL"] = payload;
      break;
  }
  // Both halves are the same: this value gets no integers, shuffled keys or unknown keys.
  return Writer::plain(source);
}

// The first three wrap around their lists by modulo, so shaper 13 means entry 1; the source does
// not wrap.
struct LUTOptions {
  int shaper = 0;
  int inputColorSpace = 0;
  int outputColorSpace = 0;
  int source = 0;
};

Pair formationUsingLUT(Writer& w, const LUTOptions& o) {
  // No cube and a null cube look different in the column, yet the encoder writes the key for
  // neither.
  Presence presence = o.source == 0 ? Presence::absent : o.source == 1 ? Presence::storedNull : Presence::present;
  Pair source = o.source >= 2 ? colorCubeSource(w, o.source) : Pair{};
  Pair colorCube = w.record({{"source", source, presence}, {"branch", w.branch()}});
  Pair values =
      w.record({{"colorCube", colorCube},
                {"inputGamutMapping", onOffRecord(w, w.chance(0.5))},
                {"inputShaper", optionRecord(w, kInputShapers[static_cast<std::size_t>(o.shaper) % 12])},
                {"inputColorSpace", optionRecord(w, kInputColorSpaces[static_cast<std::size_t>(o.inputColorSpace) % 12])},
                {"outputColorSpace", optionRecord(w, kOutputColorSpaces[static_cast<std::size_t>(o.outputColorSpace) % 7])}});
  return w.record({{"values", values}, {"branch", w.branch()}});
}

Pair formations(Writer& w, const LUTOptions& o) {
  return w.record({{"using2499", formationUsing2499(w)}, {"usingLUT", formationUsingLUT(w, o)}});
}

// The selection kinds: 0 absent, 1 null, 2 display domain, 3 the 2499
// formation, 4 a lookup table.
FieldSpec selectedFormation(int kind) {
  if (kind == 0) return {"selectedFormation", {}, Presence::absent};
  if (kind == 1) return {"selectedFormation", {}, Presence::storedNull};
  // The domain is the key and the formation a bare text, as in {"openDomain": "using2499"},
  // without the _0 nesting that enumCase() gives.
  Json v = Json::object();
  if (kind == 2)
    v["displayDomain"] = "nothing";
  else
    v["openDomain"] = kind == 3 ? "using2499" : "usingLUT";
  return {"selectedFormation", Writer::plain(v)};
}

Pair lookDocument(Writer& w, int selection, const LUTOptions& lut, std::vector<Pair> nodes) {
  // Formations are drawn before the graph's own flags in separate statements, which fixes the
  // order of the draws.
  Pair forms = formations(w, lut);
  Pair look = graphDocument(w, std::move(nodes));
  // The document has no branch of its own; the only one at this level of nesting is inside look.
  return w.record({selectedFormation(selection), {"formations", forms}, {"look", look}});
}

// --- stored roots

Pair root(Writer& w, Pair real, Pair defaultValue) {
  // The outermost object goes through record() as well, so its two keys may swap places and an
  // unknown key may join them.
  return w.record({{"realValue", std::move(real)}, {"defaultValue", std::move(defaultValue)}});
}

// Turns both halves into text here at the end; up to this point the builders work on Json values.
LegacyStoredRoot finish(std::string name, LegacyDocumentKind kind, const Pair& p) {
  return {std::move(name), kind, dumpJSON(p.stored), dumpJSON(p.canonical)};
}

// Draws with every branch on while it lives.
class BranchesOn {
 public:
  // Clears allBranchesOff as well as setting the other switch, because branch() gives "off"
  // precedence. A default copy therefore stays on even inside a document that is switched off.
  explicit BranchesOn(Writer& w) : w_(w), off_(w.allBranchesOff), on_(w.allBranchesOn) {
    w.allBranchesOff = false;
    w.allBranchesOn = true;
  }
  // Restores the earlier values instead of resetting to false, so a caller that had every branch
  // off goes on that way after the default copy.
  ~BranchesOn() {
    w_.allBranchesOff = off_;
    w_.allBranchesOn = on_;
  }
  // A copy would write the saved flags back a second time, at a moment of its own.
  BranchesOn(const BranchesOn&) = delete;
  BranchesOn& operator=(const BranchesOn&) = delete;

 private:
  // A reference, so the Writer must outlive this object.
  Writer& w_;
  bool off_;
  bool on_;
};

// The default copies stored beside the documents: every flag on, an inputs
// document without lens corrections, graphs without nodes.
Pair defaultInputs(Writer& w) {
  // Must live until the document is built, since the flags are read during the draws. Amounts and
  // the isOn flags are still random; only the branches are fixed.
  BranchesOn on(w);
  InputsOptions o;
  o.lensCorrections = Presence::storedAbsent;
  return inputsDocument(w, o);
}

Pair defaultLook(Writer& w) {
  BranchesOn on(w);
  // Selection 0 and the default LUTOptions leave out both the selected formation and the cube
  // source.
  return lookDocument(w, 0, {}, {});
}

Pair defaultImageGraph(Writer& w) {
  BranchesOn on(w);
  return emptyGraphDocument(w);
}

Pair inputsRoot(Writer& w, const InputsOptions& o) {
  // Drawn in a statement of its own: the order in which call arguments are evaluated is
  // unspecified, so drawing both values inside the call to root() could give other documents with
  // another compiler.
  Pair real = inputsDocument(w, o);
  return root(w, std::move(real), defaultInputs(w));
}

Pair imageGraphRoot(Writer& w, std::vector<Pair> nodes) {
  Pair real = graphDocument(w, std::move(nodes));
  return root(w, std::move(real), defaultImageGraph(w));
}

Pair lookRoot(Writer& w, int selection, const LUTOptions& lut, std::vector<Pair> nodes) {
  Pair real = lookDocument(w, selection, lut, std::move(nodes));
  return root(w, std::move(real), defaultLook(w));
}

std::vector<Pair> oneNodeOfEachTool(Writer& w) {
  std::vector<Pair> nodes;
  // The position equals the tool number, and the vignette is fixed to its lens mode. The malformed
  // cases rely on both when they go to node 9 and then to mode, lens.
  for (int t = 0; t < 10; ++t) nodes.push_back(node(w, {.tool = t, .toolOptions = {.vignetteMode = 0}}));
  return nodes;
}

// --- malformed roots

using PathStep = std::variant<std::string, std::size_t>;

Json& at(Json& json, const std::vector<PathStep>& path) {
  // A pointer, because a reference can't be moved to the next level. Steps should name places that
  // exist in the document, and an empty path gives the root itself.
  Json* j = &json;
  for (const auto& step : path) {
    if (const auto* key = std::get_if<std::string>(&step))
      j = &(*j)[*key];
    else
      j = &(*j)[std::get<std::size_t>(step)];
  }
  return *j;
}

std::string pathText(const std::vector<PathStep>& path) {
  std::string out;
  // Keys are joined by dots and indexes put in brackets: realValue, graph, nodes, 0, id becomes
  // realValue.graph.nodes[0].id. An empty path gives an empty text.
  for (const auto& step : path) {
    if (const auto* key = std::get_if<std::string>(&step)) {
      if (!out.empty()) out += ".";
      out += *key;
    } else {
      out += "[" + std::to_string(std::get<std::size_t>(step)) + "]";
    }
  }
  return out;
}

}  // namespace

std::vector<LegacyStoredRoot> legacyStoredRoots(std::uint64_t seed) {
  // One Writer serves the whole list, so a root inserted in the middle changes the random values
  // of those after it. New roots at the end leave the earlier ones as they were.
  Writer w(seed);
  std::vector<LegacyStoredRoot> out;
  using K = LegacyDocumentKind;

  // Inputs: the four white-balance cases of both families, the three
  // highlights modes, lens corrections present, missing and null.
  constexpr std::array<const char*, 4> kCases{"asShot", "custom", "temperature", "tint"};
  constexpr std::array<Presence, 4> kLens{Presence::present, Presence::storedAbsent, Presence::storedNullFilled,
                                          Presence::present};
  constexpr std::array<const char*, 4> kLensNames{"lens corrections", "no lens corrections",
                                                  "null lens corrections", "lens corrections"};
  for (int i = 0; i < 4; ++i) {
    // The second family runs one case ahead of the first, so four roots cover each case of both.
    // For i = 3 that is tint with asShot, highlights mode 0 and lens corrections present.
    InputsOptions o{.kelvinCase = i,
                    .relativeCase = (i + 1) % 4,
                    .highlightsMode = i % 3,
                    .lensCorrections = kLens[static_cast<std::size_t>(i)],
                    .strayBranch = i == 1};
    std::string name = std::string("inputs: kelvin ") + kCases[static_cast<std::size_t>(i)] + ", relative " +
                       kCases[static_cast<std::size_t>((i + 1) % 4)] + ", highlights " +
                       kHighlightsModes[static_cast<std::size_t>(i % 3)] + ", " +
                       kLensNames[static_cast<std::size_t>(i)] + (i == 1 ? ", a stray branch key" : "");
    out.push_back(finish(name, K::inputs, inputsRoot(w, o)));
  }
  // Applies to the real value only, as defaultInputs() turns the branches on for its copy.
  w.allBranchesOff = true;
  out.push_back(finish("inputs: every branch false", K::inputs,
                       inputsRoot(w, {.kelvinCase = 1, .relativeCase = 1, .highlightsMode = 1})));
  // The switch belongs to the shared Writer, so without this reset the image graphs below would
  // have no branch switched on in their real values.
  w.allBranchesOff = false;

  // Image graphs.
  out.push_back(finish("image graph: one node of each tool", K::imageGraph, imageGraphRoot(w, oneNodeOfEachTool(w))));
  {
    std::vector<Pair> nodes;
    // Even numbers get lower-case ids in the column, which makes seven of the thirteen; their
    // canonical form is upper case.
    for (int c = 0; c < 13; ++c)
      nodes.push_back(node(w, {.tool = 3, .toolOptions = {.baseCurve = c}, .lowerCaseId = c % 2 == 0}));
    out.push_back(finish("image graph: every base curve, lower-case ids", K::imageGraph,
                         imageGraphRoot(w, std::move(nodes))));
  }
  {
    // Drawn once and handed to two nodes below, so the ids are equal and both nodes have to
    // survive decoding.
    Pair repeated = w.uuid(false);
    std::vector<Pair> nodes;
    nodes.push_back(node(w, {.tool = 0, .defaultTool = 1, .name = "Frame", .defaultName = "Border"}));
    nodes.push_back(node(w, {.tool = 9, .toolOptions = {.vignetteMode = 1}, .id = repeated}));
    nodes.push_back(node(w, {.tool = 4, .id = repeated, .name = "Caf\u00e9 grade", .defaultName = "Grade"}));
    // Looks like the name above but is an e followed by a combining accent instead of one
    // character. The two texts differ in their bytes, and each must come back as it was.
    nodes.push_back(node(w, {.tool = 4, .lowerCaseId = true, .name = "Cafe\u0301 grade"}));
    nodes.push_back(node(w, {.tool = 5, .defaultTool = 8}));
    out.push_back(finish("image graph: repeated id, names and default states that differ", K::imageGraph,
                         imageGraphRoot(w, std::move(nodes))));
  }
  {
    // Built by hand because graphDocument() draws its branch, while this one must be false.
    Pair real = w.record({{"graph", w.record({{"nodes", w.array({})}})}, {"branch", Writer::flag(false)}});
    out.push_back(finish("image graph: no nodes, switched off", K::imageGraph,
                         root(w, std::move(real), defaultImageGraph(w))));
  }
  w.allBranchesOff = true;
  out.push_back(finish("image graph: every branch false", K::imageGraph, imageGraphRoot(w, oneNodeOfEachTool(w))));
  w.allBranchesOff = false;

  // Looks: every selection, every cube source, every option of the
  // lookup-table formation, every tool.
  constexpr std::array<const char*, 5> kSelections{"no selection", "null selection", "display domain",
                                                   "2499 formation", "lookup table"};
  constexpr std::array<const char*, 5> kSources{"no cube", "null cube", "parsed cube", "cube bytes", "cube file"};
  // Twelve rounds use each shaper and input colour space once, while the shorter lists wrap. For k
  // = 11 that gives a null selection, a parsed cube, output space 4 and the tools 1 and 4.
  for (int k = 0; k < 12; ++k) {
    LUTOptions lut{.shaper = k, .inputColorSpace = k, .outputColorSpace = k % 7, .source = (k + 1) % 5};
    std::vector<Pair> nodes;
    nodes.push_back(node(w, {.tool = k % 10}));
    nodes.push_back(node(w, {.tool = (k + 3) % 10, .lowerCaseId = k % 3 == 0}));
    std::string name = std::string("look: ") + kSelections[static_cast<std::size_t>(k % 5)] + ", " +
                       kSources[static_cast<std::size_t>((k + 1) % 5)] + ", shaper " +
                       kInputShapers[static_cast<std::size_t>(k)] + ", input " +
                       kInputColorSpaces[static_cast<std::size_t>(k)] + ", output " +
                       kOutputColorSpaces[static_cast<std::size_t>(k % 7)];
    out.push_back(finish(name, K::look, lookRoot(w, k % 5, lut, std::move(nodes))));
  }
  w.allBranchesOff = true;
  // Selection 3 picks the 2499 formation although the lookup table holds a parsed cube, so the
  // formation not selected must be kept too.
  out.push_back(finish("look: every branch false", K::look,
                       lookRoot(w, 3, {.source = 2}, oneNodeOfEachTool(w))));
  w.allBranchesOff = false;
  return out;
}

std::vector<MalformedLegacyStoredRoot> malformedLegacyStoredRoots(std::uint64_t seed) {
  using K = LegacyDocumentKind;
  using E = DecodingError::Kind;
  Writer w(seed);
  // Without unknown keys, shuffling and integers, the one change made below is the only thing a
  // decoder can object to.
  w.irregular = false;
  // Sound roots to break: inputs with an as-shot kelvin balance, a graph of
  // one node of each tool in tool order, a look with a lookup table.
  Json inputs = inputsRoot(w, {.kelvinCase = 0, .relativeCase = 1}).stored;
  Json graph = imageGraphRoot(w, oneNodeOfEachTool(w)).stored;
  Json look = lookRoot(w, 4, {.source = 2}, oneNodeOfEachTool(w)).stored;

  std::vector<MalformedLegacyStoredRoot> out;
  auto add = [&](std::string name, K kind, const Json& sound, const std::vector<PathStep>& path,
                 const std::function<void(Json&)>& breakIt, E expected, std::vector<PathStep> failing) {
    // Works on a copy, so each case starts from the unbroken document and does not inherit earlier
    // changes.
    Json broken = sound;
    breakIt(path.empty() ? broken : at(broken, path));
    // The path says where the change is made, and failing says where the error is reported.
    // Removing a key from realValue, for instance, is reported at realValue.openDomainFromLibRAW.
    out.push_back({std::move(name), kind, dumpJSON(broken), expected, pathText(failing)});
  };
  // The inner lambda captures the key by value, because the key is a parameter that is gone by the
  // time the lambda runs.
  auto erase = [](std::string key) { return [key](Json& j) { j.erase(key); }; };
  auto set = [](Json value) { return [value](Json& j) { j = value; }; };
  auto append = [](std::vector<PathStep> base, std::vector<PathStep> more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
  };

  const std::vector<PathStep> node0 = {"realValue", "graph", "nodes", std::size_t{0}};
  const std::vector<PathStep> node1 = {"realValue", "graph", "nodes", std::size_t{1}};
  const std::vector<PathStep> node3 = {"realValue", "graph", "nodes", std::size_t{3}};
  const std::vector<PathStep> node9 = {"realValue", "graph", "nodes", std::size_t{9}};
  const std::vector<PathStep> range = {"realValue", "openDomainFromLibRAW", "values", "exposure", "range"};
  const std::vector<PathStep> asShot = {"realValue", "openDomainFromCIRAW", "values", "whiteBalance", "preference",
                                        "asShot"};

  add("missing key: inputs without openDomainFromLibRAW", K::inputs, inputs, {"realValue"},
      erase("openDomainFromLibRAW"), E::keyNotFound, {"realValue", "openDomainFromLibRAW"});
  add("missing key: a node without defaultName", K::imageGraph, graph, node0, erase("defaultName"), E::keyNotFound,
      append(node0, {"defaultName"}));
  add("missing key: a lens mode without its own branch", K::imageGraph, graph,
      append(node9, {"tool", "vignette", "_0", "values", "mode", "lens", "_0"}), erase("branch"), E::keyNotFound,
      append(node9, {"tool", "vignette", "_0", "values", "mode", "lens", "_0", "branch"}));
  // Expects the missing payload to be reported by its own key, under the case name, and not as a
  // wrong case.
  add("missing key: a two-value payload without _1", K::inputs, inputs, asShot, erase("_1"), E::keyNotFound,
      append(asShot, {"_1"}));
  // A boolean must be a JSON boolean: 1 is a type mismatch here, although whole numbers may stand
  // in for decimal ones elsewhere.
  add("wrong type: branch as the number 1", K::imageGraph, graph, append(node0, {"tool", "border", "_0", "values", "blur"}),
      [](Json& j) { j["branch"] = 1; }, E::typeMismatch,
      append(node0, {"tool", "border", "_0", "values", "blur", "branch"}));
  add("wrong type: nodes as an object", K::imageGraph, graph, {"realValue", "graph"},
      [](Json& j) { j["nodes"] = Json::object(); }, E::typeMismatch, {"realValue", "graph", "nodes"});
  add("wrong type: range as a number", K::inputs, inputs, range, set(Json(1.5)), E::typeMismatch, range);
  // A null for a required value has an error kind of its own, apart from a missing key and a wrong
  // type.
  add("null required value: an amount", K::inputs, inputs, {"realValue", "displayDomain", "values", "exposure"},
      [](Json& j) { j["amount"] = nullptr; }, E::valueNotFound,
      {"realValue", "displayDomain", "values", "exposure", "amount"});
  // Node 1 is the denoise tool, so the border taken from node 0 gives two known case names. Unlike
  // an unknown key beside the case, this must be refused.
  add("two case keys: a tool naming border and denoise", K::imageGraph, graph, append(node1, {"tool"}),
      [&](Json& j) { j["border"] = graph["realValue"]["graph"]["nodes"][0]["tool"]["border"]; }, E::typeMismatch,
      append(node1, {"tool"}));
  add("no case key: an empty default tool state", K::imageGraph, graph, append(node1, {"defaultToolState"}),
      set(Json::object()), E::typeMismatch, append(node1, {"defaultToolState"}));
  add("unknown option text: piecewiseSRGB", K::look, look,
      {"realValue", "formations", "usingLUT", "values", "outputColorSpace", "selection"}, set(Json("piecewiseSRGB")),
      E::dataCorrupted, {"realValue", "formations", "usingLUT", "values", "outputColorSpace", "selection"});
  // Differs from the valid "linear" only in its capital letter, so option texts have to be
  // compared with regard to case.
  add("unknown option text: Linear", K::imageGraph, graph,
      append(node3, {"tool", "filmResponse", "_0", "values", "baseCurve", "selection"}), set(Json("Linear")),
      E::dataCorrupted, append(node3, {"tool", "filmResponse", "_0", "values", "baseCurve", "selection"}));
  // "nothing" is valid under displayDomain but not under openDomain, so the error is placed at the
  // inner key.
  add("unknown option text: a selected formation of the wrong domain", K::look, look, {"realValue"},
      [](Json& j) {
        Json selection = Json::object();
        selection["openDomain"] = "nothing";
        j["selectedFormation"] = selection;
      },
      E::dataCorrupted, {"realValue", "selectedFormation", "openDomain"});
  add("bad UUID: abc", K::imageGraph, graph, append(node0, {"id"}), set(Json("abc")), E::dataCorrupted,
      append(node0, {"id"}));
  add("reversed range", K::inputs, inputs, range, set(Json::array({2.0, -2.0})), E::dataCorrupted, range);
  add("range of three numbers", K::inputs, inputs, range, set(Json::array({-2.0, 0.0, 2.0})), E::dataCorrupted,
      range);
  // A missing second number is reported at index 1, as a value not found, while three numbers are
  // a fault of the range as a whole.
  add("range of one number", K::inputs, inputs, range, set(Json::array({-2.0})), E::valueNotFound,
      append(range, {std::size_t{1}}));
  // An empty path hands the root itself to the change.
  add("missing defaultValue", K::look, look, {}, erase("defaultValue"), E::keyNotFound, {"defaultValue"});
  // The default copy has to be decoded as strictly as the real value, even where the real value is
  // sound.
  add("bad defaultValue: look branch as text", K::look, look, {"defaultValue", "look"},
      [](Json& j) { j["branch"] = "yes"; }, E::typeMismatch, {"defaultValue", "look", "branch"});
  add("bad defaultValue: inputs without displayDomain", K::inputs, inputs, {"defaultValue"}, erase("displayDomain"),
      E::keyNotFound, {"defaultValue", "displayDomain"});
  // Added directly, since add() can only dump a complete Json value and this text breaks off.
  // There is no place to name, so the path is empty.
  out.push_back({"not JSON", K::look, "{\"realValue\": ", E::dataCorrupted, ""});
  return out;
}

// A fresh Writer for each call makes the result depend on the kind and seed alone.
LegacyStoredRoot randomLegacyStoredRoot(LegacyDocumentKind kind, std::uint64_t seed) {
  Writer w(seed);
  auto nodes = [&] {
    std::vector<Pair> out;
    // Gives one to six nodes. Tools may repeat, and empty graphs come only from the default
    // copies.
    std::size_t count = 1 + w.below(6);
    for (std::size_t i = 0; i < count; ++i) out.push_back(node(w, {.tool = static_cast<int>(w.below(10))}));
    return out;
  };
  switch (kind) {
    case LegacyDocumentKind::inputs: {
      // The initializers run from top to bottom, so the draws keep a fixed order. Null lens
      // corrections are not drawn here.
      InputsOptions o{.kelvinCase = static_cast<int>(w.below(4)),
                      .relativeCase = static_cast<int>(w.below(4)),
                      .highlightsMode = static_cast<int>(w.below(3)),
                      .lensCorrections = w.chance(0.5) ? Presence::present : Presence::storedAbsent};
      return finish("random inputs", kind, inputsRoot(w, o));
    }
    case LegacyDocumentKind::imageGraph: return finish("random image graph", kind, imageGraphRoot(w, nodes()));
    case LegacyDocumentKind::look:
      break;
  }
  // Looks are built after the switch, so the function has a return on each path. The options are
  // drawn first, then the selection, then the nodes.
  LUTOptions lut{.shaper = static_cast<int>(w.below(12)),
                 .inputColorSpace = static_cast<int>(w.below(12)),
                 .outputColorSpace = static_cast<int>(w.below(7)),
                 .source = static_cast<int>(w.below(5))};
  int selection = static_cast<int>(w.below(5));
  return finish("random look", kind, lookRoot(w, selection, lut, nodes()));
}

}  // namespace pelora::testing
