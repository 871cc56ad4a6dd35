/*
 * Turns a folder of Lensfun XML files into one in-memory database of lenses, cameras and mount
 * compatibilities. load reads the files in name order and hands each to addDocument, which parses
 * it, walks the tree through a fresh LensfunXMLDelegate and merges what the delegate gathered. The
 * delegate is a state machine: start events reset or update the current values, text events fill
 * them, and end events turn them into finished entries. Its results therefore depend on the order
 * of elements within the document. One malformed file fails the whole load.
 */
#include "LensfunDatabase/LensfunDatabase.h"

#include <locale.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <pugixml.hpp>
#include <system_error>

#include "Logging/Logger.h"
#include "URL/FileError.h"
#include "UserFiles/UserFiles.h"

namespace pelora {

namespace {

const Logger& databaseLogger() {
  static const Logger instance("LensfunDatabase", "Lensfun");
  return instance;
}

locale_t cLocale() {
  // Created once on first use and kept for the life of the process, so parsing numbers does not
  // allocate a locale each time.
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
  return locale;
}

// Returns a view into the given text, so the result is valid only as long as that text. Text of
// nothing but white space gives an empty view.
std::string_view trimmedValue(std::string_view text) {
  constexpr std::string_view space = " \t\n\r\v\f";
  const auto first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// The first attribute of that name wins. The view refers to the attribute's own storage, so
// callers copy what they keep.
std::optional<std::string_view> attribute(const LensfunXMLDelegate::Attributes& attributes, std::string_view name) {
  for (const auto& [key, value] : attributes)
    if (key == name) return value;
  return std::nullopt;
}

// A missing attribute and one that is not a number both give nullopt, so callers cannot tell them
// apart.
std::optional<float> numberAttribute(const LensfunXMLDelegate::Attributes& attributes, std::string_view name) {
  auto value = attribute(attributes, name);
  return value ? readLensfunNumber(*value) : std::nullopt;
}

// Values are stored by position, so their order here is what readers of the coefficients rely on.
// Absent terms take a neutral default: 1 for the leading tca terms, 0 for the rest. A tca poly3
// entry with only vr="1.0002" becomes {1.0002, 1, 0, 0, 0, 0}. An unknown distortion or tca model
// gives an empty list.
std::vector<float> coefficients(LensfunCalibrationType type, std::string_view model,
                                const LensfunXMLDelegate::Attributes& a) {
  auto get = [&](std::string_view name, float fallback) { return numberAttribute(a, name).value_or(fallback); };
  switch (type) {
    case LensfunCalibrationType::distortion:
      if (model == "poly3") {
        // The single term has no default here: without a readable k1 the list is empty, unlike
        // poly5 and ptlens, which fill in zeros.
        auto k1 = numberAttribute(a, "k1");
        return k1 ? std::vector<float>{*k1} : std::vector<float>{};
      }
      if (model == "poly5") return {get("k1", 0), get("k2", 0)};
      if (model == "ptlens") return {get("a", 0), get("b", 0), get("c", 0)};
      return {};
    case LensfunCalibrationType::tca:
      if (model == "linear") return {get("kr", 1), get("kb", 1)};
      if (model == "poly3") return {get("vr", 1), get("vb", 1), get("cr", 0), get("cb", 0), get("br", 0), get("bb", 0)};
      return {};
    case LensfunCalibrationType::vignetting:
      // The model name is not consulted for vignetting: the three terms are read whatever it says.
      return {get("k1", 0), get("k2", 0), get("k3", 0)};
  }
  return {};
}

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// Test lenses and fixed-lens entries that are not interchangeable lenses of
// their own are left out.
bool isExcluded(const std::vector<std::string>& modelNames) {
  for (const auto& name : modelNames)
    if (contains(name, "TCL-X100")) return true;
  // The first name containing "fixed lens" decides for the whole entry. "X fixed lens, with
  // converter" is left out, while a plain "X fixed lens" stays.
  for (const auto& name : modelNames) {
    if (!contains(name, "fixed lens")) continue;
    return contains(name, ", with") || contains(name, ", macro") || contains(name, ", at");
  }
  return false;
}

// Walks one parsed node in document order, feeding the delegate as an
// event-driven reader would.
void walk(const pugi::xml_node& node, LensfunXMLDelegate& delegate) {
  for (const auto& child : node.children()) {
    switch (child.type()) {
      case pugi::node_element: {
        LensfunXMLDelegate::Attributes attributes;
        for (const auto& a : child.attributes()) attributes.emplace_back(a.name(), a.value());
        delegate.didStartElement(child.name(), attributes);
        // Recursing between the start and end events gives the delegate properly nested calls,
        // which its inside-or-outside tracking depends on.
        walk(child, delegate);
        delegate.didEndElement(child.name());
        break;
      }
      case pugi::node_pcdata:
      case pugi::node_cdata:
        delegate.foundCharacters(child.value());
        break;
      default:
        break;
    }
  }
}

// The largest file of the database holds well under 1 MB.
constexpr std::uint64_t kDatabaseFileByteLimit = std::uint64_t(64) << 20;

// A file named like one of the database's that is a FIFO, a device, a folder
// or far larger than any is refused at once, like one that cannot be read.
std::string readFile(const std::filesystem::path& path) {
  try {
    return readUserFile(path.string(), kDatabaseFileByteLimit);
  } catch (const FileError& error) {
    // A code of 0 would read as success in a std::error_code, so an error that carries no errno is
    // reported as EIO.
    throw std::filesystem::filesystem_error("Cannot read Lensfun database file", path,
                                            std::error_code(error.posixError ? error.posixError : EIO,
                                                            std::generic_category()));
  }
}

// The parsed document, or nothing when it is not well formed. pugixml reads
// no DTD and resolves no entity beyond the predefined and character ones.
std::optional<LensfunXMLDelegate> parse(std::string_view xml) {
  pugi::xml_document document;
  const auto result = document.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_auto);
  if (!result) return std::nullopt;
  LensfunXMLDelegate delegate;
  walk(document, delegate);
  return delegate;
}

}  // namespace

// Accepts a text only if all of it is one finite number. strtof would skip leading white space by
// itself, hence the check up front; comparing end with the end of the copy rejects trailing
// characters, so "35mm" gives nullopt. "inf", "nan" and overflowing values such as "1e50" fail the
// isfinite test.
std::optional<float> readLensfunNumber(std::string_view text) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
  const std::string copy(text);  // strtof needs a terminated text
  char* end = nullptr;
  // The fixed C locale keeps "." as the decimal point. Under a process locale that uses a comma,
  // plain strtof would stop at the "." in "1.5".
  const float value = strtof_l(copy.c_str(), &end, cLocale());
  if (end != copy.c_str() + copy.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

void LensfunXMLDelegate::didStartElement(std::string_view name, const Attributes& attributes) {
  currentElement_ = name;
  // Everything gathered for the previous entry is reset, so a camera that lacks a mount or crop
  // factor does not inherit its predecessor's.
  if (name == "camera") {
    insideLensOrCamera_ = true;
    isParsingCamera_ = true;
    currentMaker_.clear();
    currentModel_.clear();
    currentMount_.clear();
    currentCropFactor_ = 1.0f;
  } else if (name == "lens") {
    insideLensOrCamera_ = true;
    isParsingCamera_ = false;
    currentMaker_.clear();
    currentModel_.clear();
    currentMount_.clear();
    currentModelVariants_.clear();
    currentMounts_.clear();
    calibrations_.clear();
    currentCropFactor_ = 1.0f;
    currentCenterX_ = currentCenterY_ = 0;
    // A lens starts with a 3:2 ratio, a centre of 0, 0 and a crop factor of 1, which hold until
    // its own elements replace them.
    currentAspectRatio_ = 1.5f;
  } else if (name == "mount") {
    // Inside a lens or camera, a mount element merely names a mount. Outside, it opens a mount
    // definition with a name and compatible mounts of its own.
    if (!insideLensOrCamera_) {
      currentMountDefName_.clear();
      currentMountDefCompats_.clear();
    }
  } else if (name == "cropfactor") {
    if (auto mul = numberAttribute(attributes, "mul")) currentCropFactor_ = *mul;
  } else if (name == "center") {
    auto x = numberAttribute(attributes, "x"), y = numberAttribute(attributes, "y");
    // The centre changes only when both coordinates are readable; one alone is ignored.
    if (x && y) currentCenterX_ = *x, currentCenterY_ = *y;
  } else if (name == "calibration") {
    auto value = attribute(attributes, "aspect-ratio");
    // Without the attribute, the ratio in force stays.
    if (!value) return;
    std::optional<float> ratio;
    // The ratio may be written as a pair or as one number: "3:2" and "1.5" both give 1.5. Empty
    // pieces are dropped, and any count other than two, as in "3:2:1", leaves the ratio unchanged.
    if (value->find(':') != std::string_view::npos) {
      std::vector<std::string_view> pieces;
      std::string_view rest = *value;
      while (true) {
        const auto colon = rest.find(':');
        auto piece = rest.substr(0, colon);
        if (!piece.empty()) pieces.push_back(piece);
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
      }
      if (pieces.size() == 2) {
        auto a = readLensfunNumber(pieces[0]), b = readLensfunNumber(pieces[1]);
        // A positive divisor is required, which rules out division by zero.
        if (a && b && *b > 0) ratio = *a / *b;
      }
    } else {
      ratio = readLensfunNumber(*value);
    }
    if (!ratio) return;
    // Ratios are kept at 1 or above, so "2:3" is stored as 1, not as 0.667.
    currentAspectRatio_ = *ratio <= 1 ? 1.0f : *ratio;
  } else if (name == "distortion" || name == "tca" || name == "vignetting") {
    auto model = attribute(attributes, "model");
    auto focal = numberAttribute(attributes, "focal");
    // An entry without a model or a readable focal length is dropped; the rest of the lens is
    // still read.
    if (!model || !focal) return;
    LensfunCalibration calibration;
    calibration.type = name == "distortion" ? LensfunCalibrationType::distortion
                       : name == "tca"      ? LensfunCalibrationType::tca
                                            : LensfunCalibrationType::vignetting;
    calibration.model = std::string(*model);
    calibration.focalLength = *focal;
    // Each calibration copies the ratio and crop factor in force at this point, so a cropfactor or
    // calibration element affects only the entries that follow it.
    calibration.aspectRatio = currentAspectRatio_;
    calibration.cropFactor = currentCropFactor_;
    calibration.coefficients = coefficients(calibration.type, *model, attributes);
    if (calibration.type == LensfunCalibrationType::vignetting) {
      calibration.aperture = numberAttribute(attributes, "aperture");
      calibration.focusDistance = numberAttribute(attributes, "distance");
    }
    calibrations_.push_back(std::move(calibration));
  }
}

void LensfunXMLDelegate::foundCharacters(std::string_view raw) {
  const auto text = trimmedValue(raw);
  if (text.empty()) return;
  if (currentElement_ == "maker") {
    // The first non-empty maker is kept and later ones are ignored. The model below works alike,
    // but for a lens every model text, the first included, also joins the variants.
    if (currentMaker_.empty()) currentMaker_ = text;
  } else if (currentElement_ == "model") {
    if (currentModel_.empty()) currentModel_ = text;
    if (!isParsingCamera_) currentModelVariants_.emplace_back(text);
  } else if (currentElement_ == "mount") {
    if (insideLensOrCamera_) {
      // The last mount wins here, which is what a camera keeps; a lens also collects all of its
      // mounts.
      currentMount_ = text;
      if (!isParsingCamera_) currentMounts_.emplace_back(text);
    }
  } else if (currentElement_ == "name") {
    if (!insideLensOrCamera_) currentMountDefName_ = text;
  } else if (currentElement_ == "compat") {
    if (!insideLensOrCamera_) currentMountDefCompats_.emplace_back(text);
  } else if (currentElement_ == "cropfactor") {
    // Text replaces any value taken from the mul attribute, and unreadable text sets the factor to
    // 1.
    currentCropFactor_ = readLensfunNumber(text).value_or(1.0f);
  }
}

void LensfunXMLDelegate::didEndElement(std::string_view name) {
  // The flag falls only when the lens or camera itself closes. A mount closing inside one still
  // finds it set and is not taken for a mount definition below.
  if (name == "camera" || name == "lens") insideLensOrCamera_ = false;
  if (name == "mount" && !insideLensOrCamera_) {
    if (!currentMountDefName_.empty() && !currentMountDefCompats_.empty()) {
      auto& list = mountCompatibility[currentMountDefName_];
      // Appending merges repeated definitions of the same mount instead of replacing the earlier
      // one.
      list.insert(list.end(), currentMountDefCompats_.begin(), currentMountDefCompats_.end());
    }
  } else if (name == "camera" && !currentMaker_.empty() && !currentModel_.empty()) {
    cameras.push_back({currentMaker_, currentModel_, currentMount_, currentCropFactor_});
    isParsingCamera_ = false;
  } else if (name == "lens" && !currentMaker_.empty() && !currentModel_.empty()) {
    if (!isExcluded(currentModelVariants_)) {
      LensfunLensInfo lens;
      lens.maker = currentMaker_;
      lens.model = currentModel_;
      lens.modelVariants = currentModelVariants_;
      // With no mount element the list holds one empty string, so a lens from here has at least
      // one entry.
      lens.mounts = currentMounts_.empty() ? std::vector<std::string>{currentMount_} : currentMounts_;
      lens.calibrations = calibrations_;
      lens.centerX = currentCenterX_;
      lens.centerY = currentCenterY_;
      // The ratio and crop factor are those in force at the closing tag, so the lens carries the
      // last ones set, while its calibrations keep their own.
      lens.aspectRatio = currentAspectRatio_;
      lens.cropFactor = currentCropFactor_;
      lenses.push_back(std::move(lens));
    }
    isParsingCamera_ = false;
  }
  // Clearing the name means that text following a closed child, such as indentation, is not
  // credited to any element.
  currentElement_.clear();
}

void LensfunDatabase::addDocument(std::string_view xml) {
  auto delegate = parse(xml);
  // Parsing finishes before anything is merged, so a malformed document leaves the database as it
  // was.
  if (!delegate) throw FailedToParseError();
  for (auto& lens : delegate->lenses) {
    // try_emplace keeps the first lens for an id, while the list below keeps duplicates too. The
    // map takes a copy, so this must come before the move.
    lensesById.try_emplace(lens.id(), lens);
    lenses.push_back(std::move(lens));
  }
  cameras.insert(cameras.end(), delegate->cameras.begin(), delegate->cameras.end());
  for (auto& [mount, compatible] : delegate->mountCompatibility) {
    auto& list = mountCompatibility[mount];
    list.insert(list.end(), compatible.begin(), compatible.end());
  }
}

LensfunDatabase LensfunDatabase::load(const std::filesystem::path& folder) {
  databaseLogger().debug("Loading Lensfun database from XML files...");
  databaseLogger().debug("Database path: %s", folder.c_str());
  std::vector<std::filesystem::path> files;
  // The extension match is case-sensitive, so "A.XML" is skipped. A folder that cannot be opened
  // makes the iterator throw.
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".xml") files.push_back(entry.path());
  // Directory iteration has no defined order. Sorting by the raw file name makes the order of
  // lenses, and which duplicate id wins, the same on every run.
  std::sort(files.begin(), files.end(),
            [](const auto& a, const auto& b) { return a.filename().native() < b.filename().native(); });
  databaseLogger().debug("Found %ld XML files", static_cast<long>(files.size()));

  LensfunDatabase database;
  for (const auto& file : files) {
    const auto xml = readFile(file);
    try {
      database.addDocument(xml);
    } catch (const FailedToParseError&) {
      databaseLogger().debug("Failed to parse %s", file.filename().c_str());
      // Logged to name the file, then passed on, since FailedToParseError is thrown without it.
      throw;
    }
  }
  databaseLogger().debug("Loaded %ld lenses and %ld cameras from database", static_cast<long>(database.lenses.size()),
                 static_cast<long>(database.cameras.size()));
  return database;
}

std::string LensfunDatabase::description() const {
  return "LensfunDatabase " + std::to_string(lenses.size()) + " lenses, " + std::to_string(cameras.size()) + " cameras";
}

}  // namespace pelora
