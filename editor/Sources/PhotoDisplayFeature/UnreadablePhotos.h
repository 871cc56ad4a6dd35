// The photos whose file their latest render could not read as an image,
// each with the sentence that says why. Every display's render (a grid
// cell, the single photo, the stage, the lightbox) notes its outcome here:
// a failure of the file as an image notes the sentence, a picture made
// forgets it. What shows a photo reads it to show the photo failed in its
// place. Nothing of it is stored, and the photo's import status stays as it
// is: a repaired or replaced file shows again at its next render.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Coding/Coding.h"
#include "ImageSource/ImageSource.h"
#include "PhotoRenderingClient/PhotoRenderingClient.h"
#include "SharedState/Shared.h"

namespace pelora {

struct UnreadablePhotos {
  struct Photo {
    // The source as text: a file's URL, or "asset:" and the library
    // asset's identifier and content type.
    std::string source;
    std::string sentence;
    PELORA_RECORD(Photo, source, sentence)
  };
  // In the order their failures were first noted.
  std::vector<Photo> photos;
  PELORA_RECORD(UnreadablePhotos, photos)

  std::optional<std::string> sentence(const ImageSourceReference& source) const;
  // What a render of `source` noted: its failure's sentence, or the picture
  // it made (none). Answers whether that changed anything.
  bool note(const ImageSourceReference& source, const std::optional<std::string>& sentence);
};

// In memory under "unreadablePhotos": empty at launch, never stored, one for
// every window of the process.
Shared<UnreadablePhotos> sharedUnreadablePhotos();

// Runs a display's `render` of `source` and notes its outcome in the shared
// photos: a response forgets the source; a failure that says the file cannot
// be read as an image (unreadableImageFileSentence) notes its sentence and is
// thrown on as DisplayImageSourceUnreadableError with it. No response and any
// other failure (a cancellation, the system's refusal) change nothing, and
// pass unchanged.
//
// A file noted so is watched for as long as it stays noted: once it changes
// (written, replaced, moved there, its mode changed, removed) and then keeps
// still for `unreadablePhotoQuietPeriod` (a copy in progress changes it many
// times over), its note is forgotten on the main queue, so that whatever
// shows the photo asks for its picture again; one that still cannot be read
// is noted again by that render. A file changed while its failed read was
// under way counts as changed. The watch is one of the file's folder's own
// items, shared by the files noted in that folder.
std::optional<DisplayRenderResponse> renderNotingOutcome(
    const ImageSourceReference& source, const std::function<std::optional<DisplayRenderResponse>()>& render);

inline constexpr std::chrono::milliseconds unreadablePhotoQuietPeriod{250};

PELORA_SHARED_EXTERN(UnreadablePhotos)

}  // namespace pelora
