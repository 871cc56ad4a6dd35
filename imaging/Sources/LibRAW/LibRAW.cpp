#include "LibRAW/LibRAW.h"

#include <atomic>
#include <cstring>
#include <string_view>
#include <vector>

#include "LibRAW/LibRAWShim.h"

namespace pelora {

const char* LibRAWError::what() const noexcept { return "LibRaw failed with a fatal error"; }

void checkLibRAWResult(int result) {
  if (result < -100000) throw LibRAWError(result);
}

namespace {
std::atomic<std::uint64_t>& unpacks() {
  static std::atomic<std::uint64_t> count{0};
  return count;
}
}  // namespace

std::uint64_t libRAWUnpackCount() { return unpacks().load(std::memory_order_relaxed); }

void countLibRAWUnpack() { unpacks().fetch_add(1, std::memory_order_relaxed); }

std::string LibRAW::version() { return libraw_version(); }
long LibRAW::versionNumber() { return libraw_versionNumber(); }
std::string LibRAW::sourceRevision() { return "a9a14b1970d188c25dade81f8326ff00a6e33649"; }

std::set<std::string> LibRAW::supportedCameras() {
  std::set<std::string> names;
  const char** list = libraw_cameraList();
  const int count = libraw_cameraCount();
  for (int i = 0; list && i < count; ++i)
    if (list[i]) names.insert(list[i]);
  return names;
}

namespace {
// Split at every single space: two spaces in a row give an empty piece.
std::vector<std::string> words(std::string_view name) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t space = name.find(' ', start);
    pieces.emplace_back(name.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start));
    if (space == std::string_view::npos) return pieces;
    start = space + 1;
  }
}
}  // namespace

std::set<std::string> LibRAW::supportedMakes() {
  std::set<std::string> makes;
  for (const auto& name : supportedCameras()) makes.insert(words(name).front());
  return makes;
}

std::set<std::string> LibRAW::supportedModels() {
  std::set<std::string> models;
  for (const auto& name : supportedCameras()) {
    const auto pieces = words(name);
    if (pieces.size() < 2) continue;
    std::string model = pieces[1];
    for (std::size_t i = 2; i < pieces.size(); ++i) model += " " + pieces[i];
    models.insert(model);
  }
  return models;
}

namespace {
std::optional<std::string> nonEmptyField(const char* field, std::size_t size) {
  std::string value(field, strnlen(field, size));
  if (value.empty()) return std::nullopt;
  return value;
}
}  // namespace

LibRAWIdentifier::LibRAWIdentifier(const std::filesystem::path& file) : handle_(std::make_unique<LibRAWHandle>()) {
  handle_->data = openLibRAWHandle(file);
}

LibRAWIdentifier::~LibRAWIdentifier() {
  std::lock_guard guard(lock_);
  libraw_close(handle_->data);
}

LibRAWIdentifier::MakeAndModel LibRAWIdentifier::normalizedMakeAndModel() const {
  std::lock_guard guard(lock_);
  const auto& idata = handle_->data->idata;
  return {nonEmptyField(idata.normalized_make, sizeof idata.normalized_make),
          nonEmptyField(idata.normalized_model, sizeof idata.normalized_model)};
}

std::optional<std::uint32_t> LibRAWIdentifier::dngVersion() const {
  std::lock_guard guard(lock_);
  const unsigned version = handle_->data->idata.dng_version;
  if (version == 0) return std::nullopt;
  return version;
}

std::optional<Float3x3> LibRAWIdentifier::cameraXYZMatrix() const {
  std::lock_guard guard(lock_);
  const auto& m = handle_->data->color.cam_xyz;
  if (m[0][0] == 0 && m[0][1] == 0 && m[0][2] == 0) return std::nullopt;
  Float3x3 result;
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) result.columns[c][r] = m[c][r];
  return result;
}

RawFileIdentification::RawFileIdentification(const std::filesystem::path& path) {
  const LibRAWIdentifier identifier(path);
  auto names = identifier.normalizedMakeAndModel();
  filename = path.filename().string();
  normalizedMake = std::move(names.normalizedMake);
  normalizedModel = std::move(names.normalizedModel);
  dngVersion = identifier.dngVersion();
}

}  // namespace pelora
