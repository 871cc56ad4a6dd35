/*
 * Turns a flat list of files into photo sets and attaches their sidecars. Images are sorted by
 * name and handed to one pairer per folder, which joins a RAW and a processed image through a stem
 * index; the finished sets then enter two path tables in which each sidecar is looked up. Names
 * are compared through normalised, lower-cased keys, while roles come from content types alone.
 * Only the search for sidecars beside existing images touches the disk.
 */
#include "ImageFiles/ImageFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "UnicodeText/UnicodeText.h"

namespace pelora {
namespace {

// The cast matters where char is signed: bytes from 0x80 up would be negative there and pass as
// ASCII.
bool isASCII(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string nfc(std::string_view text) { return nfcNormalized(text); }

// The matching key of a name or path: NFC, then the full Unicode lower-case
// mapping (root locale, so the result does not depend on the user's language).
std::string asciiLowercased(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

std::string lowercasedKey(std::string_view text) {
  // ASCII is already in NFC and its full lower-case mapping is the plain one, so ICU can be
  // skipped without changing the key.
  if (isASCII(text)) return asciiLowercased(text);
  std::string normal = nfc(text);
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(normal.data(), static_cast<int32_t>(normal.size())));
  // fromUTF8 replaces malformed bytes with U+FFFD, so text that does not survive the round trip
  // was not valid UTF-8. Lower-casing the replaced text would give different broken names the same
  // key.
  std::string check;
  unicode.toUTF8String(check);
  // Not UTF-8: the other bytes stay as they are, but ASCII letters still
  // ignore case.
  if (check != normal) return asciiLowercased(normal);
  unicode.toLower(icu::Locale::getRoot());
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

std::string fileName(const AbsoluteURL& url) { return url.lastPathComponent(); }

// The folder's URL string: a canonical raw value up to its last "/".
std::string folderKey(const AbsoluteURL& url) {
  const std::string& raw = url.rawValue();
  // The slash stays in the key. Without any slash, npos + 1 wraps to 0 and the key is empty.
  return raw.substr(0, raw.rfind('/') + 1);
}

// Derived from the content types because the stored role is absent while an image is alone in its
// set.
std::vector<std::optional<ImageRole>> rolesOf(const ImageFileSet& set) {
  std::vector<std::optional<ImageRole>> roles;
  roles.reserve(set.images.size());
  for (const auto& image : set.images) roles.push_back(imageRole(image.file.contentType));
  return roles;
}

// Stable sort of `items` by the name-order key that `key` gives, each key
// normalised once.
template <typename T, typename Key>
void sortByNameOrder(std::vector<T>& items, Key key) {
  // Only the key is compared, so items with equal names keep their order. Strings compare as
  // unsigned bytes, which for UTF-8 is the order of the scalar values. Each index occurs once, so
  // every item is moved out exactly once.
  std::vector<std::pair<std::string, std::size_t>> keyed;
  keyed.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) keyed.emplace_back(nfc(key(items[i])), i);
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<T> sorted;
  sorted.reserve(items.size());
  for (const auto& entry : keyed) sorted.push_back(std::move(items[entry.second]));
  items = std::move(sorted);
}

bool fileExists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

// Depends on the order of its arguments, so sequences with the same elements in another order
// normally hash differently.
std::size_t combine(std::size_t seed, std::size_t value) {
  return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

template <class T>
std::size_t hashOf(const std::optional<T>& value) {
  // Starting from 1 keeps a present value whose own hash is 0 apart from an absent one.
  return value ? combine(1, std::hash<T>()(*value)) : 0;
}

}  // namespace

std::size_t ImageFileSet::File::hashValue() const {
  return combine(std::hash<AbsoluteURL>()(url), std::hash<UTType>()(contentType));
}

std::size_t ImageFileSet::Image::hashValue() const {
  return combine(combine(file.hashValue(), hashOf(role)), hashOf(sidecar));
}

std::size_t ImageFileSet::hashValue() const {
  std::size_t seed = images.size();
  for (const auto& image : images) seed = combine(seed, image.hashValue());
  return combine(seed, hashOf(sidecar));
}

std::size_t ImageFilePairer::hashValue() const {
  std::size_t seed = sets.size();
  for (const auto& set : sets) seed = combine(seed, set.hashValue());
  std::size_t index = 0;
  for (const auto& [stem, indices] : setIndicesByStem) {
    std::size_t entry = std::hash<std::string>()(stem);
    for (std::size_t i : indices) entry = combine(entry, i);
    // Addition makes the result independent of the map's iteration order, which may differ between
    // equal maps. The indices inside an entry are combined in order, since vectors compare in
    // order.
    index += entry;
  }
  return combine(seed, index);
}

std::optional<ImageRole> imageRole(const UTType& contentType) {
  // Tested first, so a type that conforms to both RAW and a format below counts as raw.
  if (contentType.conforms(UTType::rawImage())) return ImageRole::raw;
  if (contentType.conforms(UTType::jpeg()) || contentType.conforms(UTType::heic()) ||
      contentType.conforms(UTType::heif()))
    return ImageRole::sooc;
  return std::nullopt;
}

std::string imageFileStem(std::string_view name) { return lowercasedKey(deletingPathExtension(name)); }

bool nameOrderLess(std::string_view a, std::string_view b) { return nfc(a) < nfc(b); }

// MARK: ImageFilePairer

ImageFilePairer::ImageFilePairer(std::vector<ImageFileSet> initial) : sets(std::move(initial)) {
  for (std::size_t i = 0; i < sets.size(); ++i) {
    // Lists a set once per stem even when several of its images share that stem.
    std::set<std::string> stems;
    for (const auto& image : sets[i].images) {
      std::string stem = imageFileStem(fileName(image.file.url));
      if (stems.insert(stem).second) setIndicesByStem[stem].push_back(i);
    }
  }
}

// Example: a.cr2 starts set 0 and a.jpg joins it. A following a.heic finds sooc taken there and
// starts set 1, which a later a.dng then joins as its RAW.
ImageFileSet ImageFilePairer::add(const ImageFileSet::File& file) {
  std::string stem = imageFileStem(fileName(file.url));
  std::optional<ImageRole> role = imageRole(file.contentType);
  if (role) {
    auto entry = setIndicesByStem.find(stem);
    if (entry != setIndicesByStem.end()) {
      for (std::size_t index : entry->second) {
        ImageFileSet& candidate = sets[index];
        auto roles = rolesOf(candidate);
        // An image without a role closes its set to others, as does one with the newcomer's role.
        bool accepts = std::none_of(roles.begin(), roles.end(), [&](const std::optional<ImageRole>& r) {
          return !r || *r == *role;
        });
        if (!accepts) continue;
        candidate.images.push_back(ImageFileSet::Image{file, std::nullopt, std::nullopt});
        sortByNameOrder(candidate.images, [](const ImageFileSet::Image& image) { return fileName(image.file.url); });
        // Assigned to all images, because the one that was alone until now has no role yet.
        for (auto& image : candidate.images) image.role = imageRole(image.file.contentType);
        return candidate;
      }
    }
  }
  ImageFileSet set;
  set.images.push_back(ImageFileSet::Image{file, std::nullopt, std::nullopt});
  // The size before the append is the index the new set is about to get, so this must precede the
  // push_back.
  setIndicesByStem[stem].push_back(sets.size());
  sets.push_back(set);
  return set;
}

// MARK: ImageFileSet

bool ImageFileSet::hasRoleImage() const {
  return std::any_of(images.begin(), images.end(),
                     [](const Image& image) { return imageRole(image.file.contentType).has_value(); });
}

std::vector<ImageFileSet> ImageFileSet::sets(const std::vector<File>& files) {
  std::vector<File> sidecars;
  std::vector<File> imageFiles;
  const UTType& xmp = UTType::xmp();
  for (const auto& file : files) (file.contentType.conforms(xmp) ? sidecars : imageFiles).push_back(file);

  // The pairer gives a file to the earliest set that accepts it, so a fixed order keeps the
  // pairing from following the caller's order.
  sortByNameOrder(imageFiles, [](const File& file) { return fileName(file.url); });

  // One pairer per folder; an ordered map keeps the result independent of
  // hashing when two sets start with the same path.
  std::map<std::string, ImageFilePairer> pairers;
  for (const auto& file : imageFiles) pairers[folderKey(file.url)].add(file);

  std::vector<ImageFileSet> result;
  for (auto& [folder, pairer] : pairers)
    for (auto& set : pairer.sets) result.push_back(std::move(set));

  // Both tables hold positions in `result`, which must therefore not be reordered until the
  // sidecars are attached.
  std::unordered_map<std::string, std::vector<std::pair<std::size_t, std::size_t>>> byPath;
  std::unordered_map<std::string, std::vector<std::size_t>> byStem;
  for (std::size_t i = 0; i < result.size(); ++i) {
    bool roleImage = result[i].hasRoleImage();
    for (std::size_t j = 0; j < result[i].images.size(); ++j) {
      std::string path = result[i].images[j].file.url.path();
      byPath[lowercasedKey(path)].emplace_back(i, j);
      // A set without a role image takes no whole-set sidecar: a.png is matched by a.png.xmp but
      // not by a.xmp.
      if (roleImage) {
        auto& indices = byStem[lowercasedKey(deletingPathExtension(path))];
        if (std::find(indices.begin(), indices.end(), i) == indices.end()) indices.push_back(i);
      }
    }
  }

  for (const auto& sidecar : sidecars) {
    // Dropping the extension turns /d/a.cr2.xmp into /d/a.cr2, an image path, and /d/a.xmp into
    // /d/a, a stem. Both tables are searched; a sidecar found in neither is dropped, and of
    // several with the same key the last one wins.
    std::string key = lowercasedKey(deletingPathExtension(sidecar.url.path()));
    if (auto hit = byPath.find(key); hit != byPath.end())
      for (auto [i, j] : hit->second) result[i].images[j].sidecar = sidecar.url;
    if (auto hit = byStem.find(key); hit != byStem.end())
      for (std::size_t i : hit->second) result[i].sidecar = sidecar.url;
  }

  // front() is valid because the pairer creates each set with an image in it.
  sortByNameOrder(result, [](const ImageFileSet& set) { return set.images.front().file.url.path(); });
  return result;
}

std::optional<AbsoluteURL> ImageFileSet::existingSidecar(std::string_view decodedPath) {
  for (const char* extension : {"xmp", "XMP"}) {
    AbsoluteURL candidate = AbsoluteURL::fromFileSystemPath(std::string(decodedPath) + "." + extension);
    // The lower-case spelling wins when both exist.
    if (fileExists(candidate.path())) return candidate;
  }
  return std::nullopt;
}

ImageFileSet ImageFileSet::withSidecarsOnDisk() const {
  // The set's sidecar is named after the first image, so front() below needs one.
  if (images.empty()) return *this;
  ImageFileSet copy = *this;
  for (auto& image : copy.images)
    if (!image.sidecar) image.sidecar = existingSidecar(image.file.url.path());
  if (!copy.sidecar && copy.hasRoleImage())
    copy.sidecar = existingSidecar(deletingPathExtension(copy.images.front().file.url.path()));
  return copy;
}

}  // namespace pelora
