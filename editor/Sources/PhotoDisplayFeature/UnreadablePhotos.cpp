#include "PhotoDisplayFeature/UnreadablePhotos.h"

#include <algorithm>
#include <exception>

#include "DisplayImage/DisplayImage.h"
#include "PhotoRenderingClient/UnreadableImageFile.h"

namespace pelora {

namespace {

std::string unreadableSourceText(const ImageSourceReference& source) {
  if (const auto* file = source.file()) return file->url.absoluteString();
  const auto* asset = source.photosAsset();
  return "asset:" + asset->localIdentifier.rawValue + "_" + asset->contentType.identifier();
}

}  // namespace

std::optional<std::string> UnreadablePhotos::sentence(const ImageSourceReference& source) const {
  const std::string text = unreadableSourceText(source);
  const auto found = std::find_if(photos.begin(), photos.end(), [&](const Photo& photo) { return photo.source == text; });
  if (found == photos.end()) return std::nullopt;
  return found->sentence;
}

bool UnreadablePhotos::note(const ImageSourceReference& source, const std::optional<std::string>& sentence) {
  const std::string text = unreadableSourceText(source);
  const auto found = std::find_if(photos.begin(), photos.end(), [&](const Photo& photo) { return photo.source == text; });
  if (!sentence) {
    if (found == photos.end()) return false;
    photos.erase(found);
    return true;
  }
  if (found == photos.end()) {
    photos.push_back({text, *sentence});
    return true;
  }
  if (found->sentence == *sentence) return false;
  found->sentence = *sentence;
  return true;
}

Shared<UnreadablePhotos> sharedUnreadablePhotos() {
  return Shared<UnreadablePhotos>(SharedKey::inMemory("unreadablePhotos"), UnreadablePhotos{});
}

std::optional<DisplayRenderResponse> renderNotingOutcome(
    const ImageSourceReference& source, const std::function<std::optional<DisplayRenderResponse>()>& render) {
  const Shared<UnreadablePhotos> unreadable = sharedUnreadablePhotos();
  std::optional<DisplayRenderResponse> response;
  try {
    response = render();
  } catch (...) {
    const auto sentence = unreadableImageFileSentence(std::current_exception());
    if (!sentence) throw;
    if (unreadable.read([&](const UnreadablePhotos& photos) { return photos.sentence(source) != sentence; }))
      unreadable.withLock([&](UnreadablePhotos& photos) { photos.note(source, sentence); });
    throw DisplayImageSourceUnreadableError(*sentence);
  }
  // Most renders are of photos never noted: a look, not a write.
  if (response && unreadable.read([&](const UnreadablePhotos& photos) { return photos.sentence(source).has_value(); })) {
    unreadable.withLock([&](UnreadablePhotos& photos) { photos.note(source, std::nullopt); });
  }
  return response;
}

PELORA_SHARED_INSTANTIATE(UnreadablePhotos)

}  // namespace pelora
