/*
 * Finds cameras and lenses in a loaded database from names as people and cameras write them. Names
 * are cut into normalised, sorted tokens and compared by how many they share; focal length,
 * aperture, maker, mount and crop factor narrow the lens search further. The constructor works out
 * these facts once per lens, in the order of the database's lenses, and searchOnce reads both
 * lists by the same index. findLens goes through findLensInfo to searchOnce, which also runs the
 * camera search to learn the crop factor, while lookupLens skips the scoring and goes straight to
 * the identifier index.
 */
#include "LensfunDatabase/LensfunDatabaseReader.h"

#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <set>
#include <unordered_set>

#include "Logging/Logger.h"

namespace pelora {

namespace {

const Logger& readerLogger() {
  static const Logger instance("LensfunDatabase", "Lensfun");
  return instance;
}

// Returns a view into the argument's own text, so that text must outlive the result.
std::string_view trimmedField(std::string_view text) {
  constexpr std::string_view space = " \t\n\r\v\f";
  const auto first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

icu::UnicodeString unicode(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// Full Unicode lower-casing, independent of the user's language.
std::string lowercased(std::string_view text) {
  auto u = unicode(text);
  u.toLower(icu::Locale::getRoot());
  return utf8(u);
}

// Steps by one or two UTF-16 units, so a character outside the basic plane becomes one entry and
// not two halves. Token tests and edit distances then count whole characters.
std::vector<UChar32> codePoints(const icu::UnicodeString& text) {
  std::vector<UChar32> out;
  for (int32_t i = 0; i < text.length();) {
    const UChar32 c = text.char32At(i);
    out.push_back(c);
    i += U16_LENGTH(c);
  }
  return out;
}

// Wider than the decimal digits: characters such as "²" have a numeric type too.
bool isNumeric(UChar32 c) { return u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE; }
// The full stop belongs to a token so that "2.8" stays whole, while "-" and "/" separate:
// "24-70mm" falls into "24" and "70mm".
bool isTokenCharacter(UChar32 c) { return u_isalpha(c) || isNumeric(c) || c == '.'; }

// "[a]" and "[A]" alike.
std::string replacingIgnoringCase(std::string text, std::string_view tag, std::string_view replacement) {
  // Compares byte by byte, which suits ASCII tags; other UTF-8 text is copied through unchanged.
  // The tag must not be empty, since a match moves on by the tag's length. Replaced text is not
  // scanned again.
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (i + tag.size() <= text.size() &&
        std::equal(tag.begin(), tag.end(), text.begin() + static_cast<std::ptrdiff_t>(i),
                   [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); })) {
      out += replacement;
      i += tag.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

std::string listForm(const std::vector<std::string>& names) {
  std::string out = "[";
  for (std::size_t i = 0; i < names.size(); ++i) out += (i ? ", \"" : "\"") + names[i] + "\"";
  return out + "]";
}

// The patterns, compiled once; every call makes its own matcher.
const icu::RegexPattern* compiled(const char* pattern) {
  // Gives null when the pattern does not compile, which callers must check. The result is owned by
  // the caller; the callers here keep it in static variables for the life of the program.
  UErrorCode status = U_ZERO_ERROR;
  UParseError parseError;
  auto* made = icu::RegexPattern::compile(unicode(pattern), UREGEX_CASE_INSENSITIVE, parseError, status);
  if (U_FAILURE(status)) {
    delete made;
    return nullptr;
  }
  return made;
}

std::optional<float> capturedNumber(icu::RegexMatcher& matcher, int group) {
  UErrorCode status = U_ZERO_ERROR;
  // An optional group that matched nothing starts at -1. In "50mm" this is the case for the second
  // focal length, and focalRange then uses the first one for both ends.
  if (matcher.start(group, status) < 0 || U_FAILURE(status)) return std::nullopt;  // did not take part
  auto text = matcher.group(group, status);
  if (U_FAILURE(status)) return std::nullopt;
  return readLensfunNumber(utf8(text));
}

std::size_t levenshtein(const std::vector<UChar32>& a, const std::vector<UChar32>& b) {
  // Keeps a single row instead of the whole table. Before round i, row[j] is the distance between
  // the first i - 1 characters of a and the first j of b; diagonal saves the value that the
  // previous step overwrote. "d750" and "d7500" are 1 apart. An empty side gives the length of the
  // other.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// makerOfLensModel returns the spelling used here, and takes the first entry that fits.
constexpr std::array<const char*, 36> kMakers = {
    "Canon",     "Nikon",    "Sony",     "Olympus", "Panasonic", "Fujifilm", "Pentax",     "Sigma",      "Tamron",
    "Tokina",    "Samyang",  "Rokinon",  "Zeiss",   "Leica",     "Voigtlander", "Voigtländer", "Hasselblad", "Mamiya",
    "Cosina",    "Schneider", "Meyer",   "Minolta", "Konica",    "Yashica",  "Meike",      "Viltrox",    "Laowa",
    "Venus",     "Irix",     "Lensbaby", "Mitakon", "TTArtisan", "7artisans", "Brightin Star", "OM",      "LUMIX"};

bool isNative(std::string_view model, std::string_view cameraMake) {
  // Only a Canon camera can make a lens count as foreign. "EF 50mm f/1.8" is native by its prefix;
  // "50mm F1.4" is not, and searchOnce then leaves out lenses made by Canon. A make that is not
  // exactly "canon" in lower case gives true.
  if (lowercased(cameraMake) != "canon") return true;
  const auto lower = lowercased(model);
  for (const char* prefix : {"ef", "rf", "ts-e", "mp-e", "cn-e"})
    if (lower.starts_with(prefix)) return true;
  return false;
}

}  // namespace

namespace LensfunMatching {

std::vector<std::string> tokens(std::string_view text) {
  // Must come before the splitting: brackets are separators, so "[A]" would otherwise shrink to
  // the token "a" and not meet a name that spells out "Art".
  std::string replaced = replacingIgnoringCase(std::string(text), "[A]", "Art");
  replaced = replacingIgnoringCase(std::move(replaced), "[C]", "Contemporary");
  replaced = replacingIgnoringCase(std::move(replaced), "[S]", "Sports");
  auto lower = unicode(replaced);
  lower.toLower(icu::Locale::getRoot());
  const auto characters = codePoints(lower);

  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < characters.size()) {
    if (!isTokenCharacter(characters[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < characters.size() && isTokenCharacter(characters[end])) ++end;
    std::vector<UChar32> token(characters.begin() + static_cast<std::ptrdiff_t>(i),
                               characters.begin() + static_cast<std::ptrdiff_t>(end));
    i = end;
    auto allBefore = [&](std::size_t count, auto predicate) {
      return std::all_of(token.begin(), token.begin() + static_cast<std::ptrdiff_t>(count), predicate);
    };
    const std::size_t n = token.size();
    // Lets "2.0" and "2" meet as the same token. The part before the point must be numeric
    // throughout, so a token such as "v1.0" is left alone.
    if (n >= 3 && token[n - 2] == '.' && token[n - 1] == '0' && allBefore(n - 2, isNumeric)) token.resize(n - 2);
    const std::size_t m = token.size();
    // "70mm" becomes "70", which equals the bare number in names that omit the unit. At least
    // three characters are needed, so a lone "mm" is not emptied.
    if (m >= 3 && token[m - 2] == 'm' && token[m - 1] == 'm' &&
        allBefore(m - 2, [](UChar32 c) { return isNumeric(c) || c == '.'; }))
      token.resize(m - 2);
    // "f1.4" becomes "1.4", the same token that "f/1.4" yields beside its separate "f". The digit
    // test keeps words such as "fe" whole.
    if (token.size() >= 2 && token[0] == 'f' && isNumeric(token[1])) token.erase(token.begin());
    icu::UnicodeString piece;
    for (UChar32 c : token) piece.append(c);
    out.push_back(utf8(piece));
  }
  // nameScore walks two lists side by side and relies on this order. Duplicates stay in the list
  // and count separately.
  std::sort(out.begin(), out.end());  // UTF-8 byte order is code-point order
  return out;
}

int nameScore(const std::vector<std::string>& a, const std::vector<std::string>& b, bool everyTokenRequired) {
  if (a.empty() || b.empty()) return 0;
  // Counts the shared tokens in one merge pass, so both lists must be sorted as tokens leaves
  // them. A repeated token counts as often as both sides have it.
  std::size_t i = 0, j = 0, common = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i] == b[j]) {
      ++common, ++i, ++j;
    } else if (a[i] < b[j]) {
      ++i;
    } else {
      ++j;
    }
  }
  // Here a single searched token absent from the candidate rules it out; extra tokens in the
  // candidate are still allowed.
  if (everyTokenRequired && common < a.size()) return 0;
  const float mean = static_cast<float>(a.size() + b.size()) / 2.0f;
  // The share of common tokens in the mean length, in percent, plus 15 when the candidate has
  // every searched token. Two searched tokens, both found among a candidate's three, give 2 / 2.5
  // = 80, then 95. Identical names reach the highest score, 115. The bonus looks at a only, so
  // swapping the arguments can change the result.
  int score = static_cast<int>(static_cast<float>(common) / mean * 100.0f);
  if (common == a.size() && score >= 1) score += 15;
  return score;
}

int nameScore(std::string_view searched, std::string_view candidate, bool everyTokenRequired) {
  return nameScore(tokens(searched), tokens(candidate), everyTokenRequired);
}

std::optional<std::pair<float, float>> focalRange(std::string_view name) {
  // "24-70mm" gives 24 and 70, "50mm" gives 50 twice. The unit is required, so a number without
  // "mm" after it is not taken for a focal length.
  static const icu::RegexPattern* pattern = compiled("(\\d+(?:\\.\\d+)?)(?:-(\\d+(?:\\.\\d+)?))?mm");
  if (!pattern) return std::nullopt;
  // The matcher refers to this string without copying it, so the string must be declared first and
  // outlive the matcher.
  const auto input = unicode(name);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
  if (U_FAILURE(status) || !matcher->find(status) || U_FAILURE(status)) return std::nullopt;
  const auto minimum = capturedNumber(*matcher, 1);
  if (!minimum) return std::nullopt;
  const auto maximum = capturedNumber(*matcher, 2);
  return std::pair{*minimum, maximum.value_or(*minimum)};
}

std::optional<float> aperture(std::string_view name) {
  // Tried in order; the first pattern whose first match holds a readable number wins. For a zoom
  // such as "f/3.5-5.6" this is 3.5, the number right after the "f/".
  static const std::array<const icu::RegexPattern*, 5> patterns = {
      compiled("[fF]/(\\d+(?:\\.\\d+)?)"), compiled("/[fF](\\d+(?:\\.\\d+)?)"), compiled("mm[fF](\\d+(?:\\.\\d+)?)"),
      compiled("\\s[fF](\\d+(?:\\.\\d+)?)"), compiled("\\s[fF](\\d+(?:\\.\\d+)?)\\s")};
  const auto input = unicode(name);
  for (const auto* pattern : patterns) {
    if (!pattern) continue;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
    if (U_FAILURE(status) || !matcher->find(status) || U_FAILURE(status)) continue;
    if (auto value = capturedNumber(*matcher, 1)) return value;
  }
  return std::nullopt;
}

std::optional<std::string> makerOfLensModel(std::string_view model) {
  const auto lower = lowercased(model);
  for (const char* maker : kMakers) {
    const auto m = lowercased(maker);
    // The maker must be a whole word at the start: "Sigma 35mm" gives "Sigma", but a name starting
    // with "Omega" is not taken for "OM".
    if (lower == m || lower.starts_with(m + " ") || lower.starts_with(m + "-")) return std::string(maker);
  }
  return std::nullopt;
}

}  // namespace LensfunMatching

// What the scoring needs of each lens and camera, computed once.
struct LensfunDatabaseReader::LensFacts {
  std::vector<std::string> modelTokens;
  std::vector<std::vector<std::string>> variantTokens;
  // Taken from the model name, else the span of the calibrated focal lengths; empty when there is
  // neither.
  std::optional<std::pair<float, float>> focalRange;
  // Taken from the model name, else the smallest f-number among the calibrations.
  std::optional<float> aperture;
  std::string lowerMaker;
};

namespace {

struct CameraFacts {
  std::vector<std::string> makerTokens, modelTokens;
  std::vector<UChar32> lowerModel;
};

// Lower case, so that the edit distance between camera names ignores differences of case.
std::vector<UChar32> lowerCodePoints(std::string_view text) {
  auto u = unicode(text);
  u.toLower(icu::Locale::getRoot());
  return codePoints(u);
}

// Adds the score of the maker to that of the model. A camera that shares no token with a given
// maker, or none with a given model, is dropped. With only one of the two given, that one decides;
// with neither, no camera reaches a score of 1 and the result is empty.
std::optional<CameraLookupResult> searchCamera(const LensfunDatabase& database, std::string_view model,
                                               const std::optional<std::string>& make) {
  using namespace LensfunMatching;
  readerLogger().debug("Looking for camera: '%.*s' from make: '%s'", static_cast<int>(model.size()), model.data(),
                 make ? make->c_str() : "unknown");
  const bool useMake = make && !make->empty();
  const auto makeTokens = useMake ? tokens(*make) : std::vector<std::string>{};
  const auto modelTokens = tokens(model);
  struct Candidate {
    std::size_t index;
    int score;
    std::size_t distance;
  };
  std::vector<Candidate> candidates;
  const auto searchedLower = lowerCodePoints(model);
  for (std::size_t i = 0; i < database.cameras.size(); ++i) {
    const auto& camera = database.cameras[i];
    int score = 0;
    if (useMake) {
      const int s = nameScore(makeTokens, tokens(camera.maker), false);
      if (s == 0) continue;
      score += s;
    }
    if (!model.empty()) {
      const int s = nameScore(modelTokens, tokens(camera.model), false);
      if (s == 0) continue;
      score += s;
    }
    if (score >= 1) candidates.push_back({i, score, levenshtein(searchedLower, lowerCodePoints(camera.model))});
  }
  // The edit distance separates cameras with equal token scores. A search for "EOS 5D Mark" scores
  // 100 against both "EOS 5D Mark II" and "EOS 5D Mark III", and the first wins with distance 3
  // against 4. Full ties keep database order.
  std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    if (a.score != b.score) return a.score > b.score;
    return a.distance < b.distance;
  });
  if (candidates.empty()) {
    readerLogger().debug("❌ No camera match found");
    std::set<std::string> makers;
    for (const auto& camera : database.cameras) makers.insert(camera.maker);
    readerLogger().debug("💡 Available camera makers: %s",
                   listForm(std::vector<std::string>(makers.begin(), makers.end())).c_str());
    return std::nullopt;
  }
  const auto& best = candidates.front();
  const auto& camera = database.cameras[best.index];
  // Maker and model bring up to 115 each, so the sum can pass 200 and is capped at 1. A perfect
  // model match without a maker gives 115 / 200 = 0.575.
  CameraLookupResult result{camera, std::min(static_cast<float>(best.score) / 200.0f, 1.0f), "database_fuzzy"};
  readerLogger().debug("✅ Found camera match: %s %s (score: %ld, confidence: %f)", camera.maker.c_str(),
                 camera.model.c_str(), static_cast<long>(best.score), static_cast<double>(result.confidence));
  return result;
}

// Both bounds are excluded, and NaN or infinity from a division by zero gives false, so such a
// candidate does not match.
bool strictlyNearOne(float ratio) { return ratio > 0.99f && ratio < 1.01f; }

// Rates a calibration made at crop factor c for a camera of crop factor k. The limits fall from
// step to step, so the first that holds picks the band. A camera of 1.5 gets 5 from a calibration
// at 1.5 and 2 from one at 1.0. Below 0.96 the sensor is clearly larger than the one calibrated
// on, and -1 marks the calibration as unusable.
int cropRank(float k, float c) {
  if (k >= 1.41f * c) return 2;
  if (k >= 1.31f * c) return 4;
  if (k >= 1.21f * c) return 6;
  if (k >= 1.11f * c) return 8;
  if (k >= 1.01f * c) return 10;
  if (k >= c) return 5;
  if (k >= 0.96f * c) return 3;
  return -1;
}

}  // namespace

LensfunDatabaseReader::LensfunDatabaseReader(LensfunDatabase database)
    : LensfunDatabaseReader(std::make_shared<const LensfunDatabase>(std::move(database))) {}

LensfunDatabaseReader::LensfunDatabaseReader(std::shared_ptr<const LensfunDatabase> database)
    : database_(std::move(database)) {
  using namespace LensfunMatching;
  // Entry i describes lens i of the database. searchOnce depends on this, so no lens may be
  // skipped or reordered in the loop below.
  auto facts = std::make_shared<std::vector<LensFacts>>();
  facts->reserve(database_->lenses.size());
  for (const auto& lens : database_->lenses) {
    LensFacts f;
    f.modelTokens = tokens(lens.model);
    for (const auto& variant : lens.modelVariants) f.variantTokens.push_back(tokens(variant));
    f.focalRange = focalRange(lens.model);
    if (!f.focalRange && !lens.calibrations.empty()) {
      // A lens whose name states no focal length gets the range its calibrations cover, so that it
      // can still pass the focal length test in the search.
      float lo = lens.calibrations.front().focalLength, hi = lo;
      for (const auto& c : lens.calibrations) lo = std::min(lo, c.focalLength), hi = std::max(hi, c.focalLength);
      f.focalRange = std::pair{lo, hi};
    }
    f.aperture = aperture(lens.model);
    if (!f.aperture)
      for (const auto& c : lens.calibrations)
        if (c.aperture && (!f.aperture || *c.aperture < *f.aperture)) f.aperture = c.aperture;
    f.lowerMaker = lowercased(lens.maker);
    facts->push_back(std::move(f));
  }
  facts_ = std::move(facts);
}

std::optional<CameraLookupResult> LensfunDatabaseReader::findCamera(std::string_view model,
                                                                    const std::optional<std::string>& make) const {
  return searchCamera(*database_, model, make);
}

// Returns an index into the database's lenses. The steps build on each other: settle the maker,
// find the camera's crop factor, narrow the lenses by mount, score what is left, then accept the
// best one only above a threshold.
std::optional<std::size_t> LensfunDatabaseReader::searchOnce(const LensSearchParameters& p) const {
  using namespace LensfunMatching;
  const auto& lenses = database_->lenses;
  const std::string model(trimmedField(p.lensModel));
  // A maker given by the caller wins over one read from the model name. An empty string counts as
  // given, so the name is not consulted then.
  std::optional<std::string> make = p.lensMake ? p.lensMake : makerOfLensModel(model);
  std::optional<std::string> excludedMaker;
  if (!make && p.cameraMake && !isNative(model, *p.cameraMake)) excludedMaker = p.cameraMake;
  readerLogger().debug("Looking for lens: '%s' from make: '%s' for mount: '%s'", model.c_str(),
                 make ? make->c_str() : "unknown", p.cameraMount ? p.cameraMount->c_str() : "any");

  std::optional<float> cropFactor;
  if (p.cameraMake && p.cameraModel) {
    // The best camera match is used whatever its confidence. Without one, the crop factor stays
    // empty and the test on it is skipped.
    if (auto camera = searchCamera(*database_, *p.cameraModel, p.cameraMake)) {
      cropFactor = camera->camera.cropFactor;
      readerLogger().debug("📷 Camera crop factor: %f", static_cast<double>(*cropFactor));
    }
  }

  std::vector<std::size_t> pool;
  if (p.cameraMount && !p.cameraMount->empty()) {
    // The camera's own mount and those listed as compatible with it. The list is followed one step
    // only, not onward from the mounts it names.
    std::unordered_set<std::string> mounts{*p.cameraMount};
    if (auto it = database_->mountCompatibility.find(*p.cameraMount); it != database_->mountCompatibility.end())
      mounts.insert(it->second.begin(), it->second.end());
    for (std::size_t i = 0; i < lenses.size(); ++i)
      if (std::any_of(lenses[i].mounts.begin(), lenses[i].mounts.end(),
                      [&](const std::string& m) { return mounts.contains(m); }))
        pool.push_back(i);
    if (!pool.empty()) {
      std::vector<std::string> sorted(mounts.begin(), mounts.end());
      std::sort(sorted.begin(), sorted.end());
      readerLogger().debug("🔍 Filtering to %ld lenses with mount(s) '%s'", static_cast<long>(pool.size()),
                     listForm(sorted).c_str());
    }
  }
  // With no mount given, or none of the lenses fitting it, the whole database is searched.
  if (pool.empty()) {
    pool.resize(lenses.size());
    for (std::size_t i = 0; i < lenses.size(); ++i) pool[i] = i;
  }

  const auto searchedTokens = tokens(model);
  const auto searchedRange = focalRange(model);
  const auto searchedAperture = aperture(model);
  std::optional<std::string> lowerMake;
  if (make && !trimmedField(*make).empty()) {
    lowerMake = lowercased(trimmedField(*make));
    if (*lowerMake == "lumix") lowerMake = "panasonic";
  }
  std::optional<std::string> lowerExcluded;
  if (!lowerMake && excludedMaker && !excludedMaker->empty()) lowerExcluded = lowercased(*excludedMaker);
  // With neither a maker nor an aperture to narrow the search, a few shared words would be weak
  // evidence, so the candidate must contain every searched token.
  const bool everyToken = !lowerMake && !make && !searchedAperture;

  // Gives 0 for a lens that is ruled out, otherwise a sum of up to 96: 10 for the crop factor, 20
  // for the focal range, 10 for the aperture, 10 for the maker and 46 for the name.
  auto score = [&](std::size_t index) -> int {
    const auto& lens = lenses[index];
    const auto& facts = (*facts_)[index];
    int total = 0;
    if (cropFactor && *cropFactor > 0.01f && !lens.calibrations.empty()) {
      int rank = -1;
      // One suitable calibration is enough: the best rank counts, and the lens is ruled out only
      // if each of them gives -1. A lens without calibrations skips this test and gains nothing
      // from it.
      for (const auto& c : lens.calibrations) rank = std::max(rank, cropRank(*cropFactor, c.cropFactor));
      if (rank < 0) return 0;
      total += rank;
    }
    if (searchedRange) {
      // Both ends of the range must agree within one percent: 24 against 24.2 passes, 24 against
      // 24.5 does not. A lens of unknown range fails as soon as the search names one.
      if (!facts.focalRange || !strictlyNearOne(searchedRange->first / facts.focalRange->first) ||
          !strictlyNearOne(searchedRange->second / facts.focalRange->second))
        return 0;
      total += 20;
    }
    if (searchedAperture) {
      // The tolerance is one percent of the searched value, so a search for 2.8 accepts a
      // difference below 0.028.
      if (!facts.aperture || !(std::abs(*searchedAperture - *facts.aperture) < 0.01f * *searchedAperture)) return 0;
      total += 10;
    }
    if (lowerMake) {
      std::string maker = facts.lowerMaker == "lumix" ? "panasonic" : facts.lowerMaker;
      // Either name may contain the other, so "nikon" meets "nikon corporation" whichever side has
      // the longer form.
      if (maker.find(*lowerMake) == std::string::npos && lowerMake->find(maker) == std::string::npos) return 0;
      total += 10;
    } else if (lowerExcluded) {
      // The same two-way comparison as for a wanted maker, but here a hit rules the lens out.
      if (facts.lowerMaker.find(*lowerExcluded) != std::string::npos ||
          lowerExcluded->find(facts.lowerMaker) != std::string::npos)
        return 0;
    }
    const bool required = lowerMake ? false : everyToken;
    int d = std::max(0, nameScore(searchedTokens, facts.modelTokens, required));
    for (const auto& variant : facts.variantTokens) d = std::max(d, nameScore(searchedTokens, variant, required));
    if (d == 0) return 0;
    // Scales the name score to at most 4 * 115 / 10 = 46. The lower bound of 1 keeps a weak match
    // apart from 0, which means ruled out.
    return total + std::max(1, 4 * d / 10);
  };

  std::optional<std::size_t> best;
  int bestScore = 0;
  for (std::size_t index : pool) {
    const int s = score(index);
    // Strictly greater, so of equal lenses the first in the database wins, and a lens that was
    // ruled out cannot become the best.
    if (s > bestScore) best = index, bestScore = s;
  }

  const bool mountGiven = p.cameraMount.has_value();
  bool smallPool = false;
  int threshold = 30;
  // A mount that leaves at most three lenses says much by itself. Comparing with the size of the
  // database keeps out the case where the pool fell back to every lens.
  if (mountGiven && pool.size() <= 3 && pool.size() < lenses.size()) {
    if (pool.size() == 1) {
      const auto& lens = lenses[pool[0]];
      const auto& facts = (*facts_)[pool[0]];
      const std::string name = lens.maker + " " + lens.model;
      // The only lens for the mount is accepted without looking at its name score, maker or crop
      // factor. Just a focal length or aperture in the search that the lens contradicts, or does
      // not state, turns it down.
      if (searchedRange) {
        if (!facts.focalRange) {
          readerLogger().debug("❌ Rejected unique lens '%s': search has focal length but candidate doesn't", name.c_str());
          return std::nullopt;
        }
        const float minRatio = searchedRange->first / facts.focalRange->first;
        if (!strictlyNearOne(minRatio)) {
          readerLogger().debug("❌ Rejected unique lens '%s': MinFocal mismatch (search: %fmm, candidate: %fmm, ratio: %f)",
                         name.c_str(), static_cast<double>(searchedRange->first),
                         static_cast<double>(facts.focalRange->first), static_cast<double>(minRatio));
          return std::nullopt;
        }
        const float maxRatio = searchedRange->second / facts.focalRange->second;
        if (!strictlyNearOne(maxRatio)) {
          readerLogger().debug("❌ Rejected unique lens '%s': MaxFocal mismatch (search: %fmm, candidate: %fmm, ratio: %f)",
                         name.c_str(), static_cast<double>(searchedRange->second),
                         static_cast<double>(facts.focalRange->second), static_cast<double>(maxRatio));
          return std::nullopt;
        }
      }
      if (searchedAperture) {
        const float a = *searchedAperture;
        if (!facts.aperture) {
          readerLogger().debug("❌ Rejected unique lens '%s': search has aperture (f/%f) but candidate doesn't", name.c_str(),
                         static_cast<double>(a));
          return std::nullopt;
        }
        const float b = *facts.aperture, diff = std::abs(a - b);
        if (!(diff < 0.01f * a)) {
          readerLogger().debug(
              "❌ Rejected unique lens '%s': aperture mismatch (search: f/%f, candidate: f/%f, diff: %f = %f%%)",
              name.c_str(), static_cast<double>(a), static_cast<double>(b), static_cast<double>(diff),
              static_cast<double>(diff / a * 100));
          return std::nullopt;
        }
      }
      readerLogger().debug("✅ Found unique lens for mount '%s': %s", p.cameraMount->c_str(), name.c_str());
      return pool[0];
    }
    // With two or three lenses to choose from, a weaker name match is enough.
    threshold = 10;
    smallPool = true;
  }
  // The score must exceed the threshold. At 30, matching focal range and aperture already give 30,
  // so any shared token tips it over. A name alone needs a score of 78, since 4 * 78 / 10 = 31
  // while 77 gives just 30.
  if (best && bestScore > threshold) {
    const auto& lens = lenses[*best];
    readerLogger().debug("✅ Found lens match: %s %s (score: %ld, threshold: %ld)", lens.maker.c_str(), lens.model.c_str(),
                   static_cast<long>(bestScore), static_cast<long>(threshold));
    return best;
  }
  readerLogger().debug("❌ No suitable lens match found (best score: %ld, threshold: %ld)", static_cast<long>(bestScore),
                 static_cast<long>(threshold));
  // Lists the makers in the pool, not in the whole database, to show what the mount filter left.
  std::set<std::string> makers;
  for (std::size_t index : pool) makers.insert(lenses[index].maker);
  readerLogger().debug("💡 Available lens makers: %s", listForm(std::vector<std::string>(makers.begin(), makers.end())).c_str());
  readerLogger().debug("💡 Lens pool size: %ld (fixed-lens: %s)", static_cast<long>(pool.size()), smallPool ? "true" : "false");
  return std::nullopt;
}

std::optional<LensfunLensInfo> LensfunDatabaseReader::findLensInfo(const LensSearchParameters& parameters) const {
  if (auto found = searchOnce(parameters)) return database_->lenses[*found];
  // The second name is tried only when the first finds nothing, even if it would have scored
  // higher. The other parameters stay as they were.
  if (parameters.lensModelAlt) {
    auto alternative = parameters;
    alternative.lensModel = *parameters.lensModelAlt;
    alternative.lensModelAlt.reset();
    if (auto found = searchOnce(alternative)) return database_->lenses[*found];
  }
  return std::nullopt;
}

std::optional<Lens> LensfunDatabaseReader::findLens(const LensSearchParameters& parameters) const {
  if (auto info = findLensInfo(parameters)) return Lens(*info);
  return std::nullopt;
}

std::optional<Lens> LensfunDatabaseReader::lookupLens(const LensID& id) const {
  // An exact match of the identifier: no scoring, and no near match when it is absent.
  auto it = database_->lensesById.find(id);
  if (it == database_->lensesById.end()) return std::nullopt;
  return Lens(it->second);
}

}  // namespace pelora
