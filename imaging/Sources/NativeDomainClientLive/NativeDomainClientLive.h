// The live native-domain client: decodes through the engine's file readers
// (display domain), the system RAW stand-in or LibRaw (open domain), each
// data read inside a decode slot, RAW decoder objects shared through the
// task-local decode cache, every read and conversion timed in the log
// (subsystem "PhotoEditor", category "NativeDomainClient").
#pragma once

#include <exception>
#include <string>

#include "Logging/Logger.h"
#include "NativeDomainClient/NativeDomainClient.h"

namespace pelora {

// The image codecs made no image of the file. `reason` is the codec's own
// (ImageFileError); the text is the sentence a stored failure and the views
// show: "The file could not be read as an image: <reason>."
struct CIImageFailedToInitializeUrlError : std::exception {
  explicit CIImageFailedToInitializeUrlError(std::string reason);
  std::string reason;
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};
// The RAW decoder made no filter of the file; `reason` is the RAW decoder's
// (CIRAWFilter::fromFile), in the same sentence.
struct CIRAWFilterFailedToInitializeUrlError : std::exception {
  explicit CIRAWFilterFailedToInitializeUrlError(std::string reason);
  std::string reason;
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

const Logger& nativeDomainClientLogger();

// The live client; its source reader may download photo-library assets.
NativeDomainClient liveNativeDomainClient();

// Registers the live values of `NativeDomainClient` and
// `NativeDomainTaskLocalCacheClient`; call once at start-up.
void registerNativeDomainLiveValues();

}  // namespace pelora
