// The live native-domain client: decodes through the engine's file readers
// (display domain), the system RAW stand-in or LibRaw (open domain), each
// data read inside a decode slot, RAW decoder objects shared through the
// task-local decode cache, every read and conversion timed in the log
// (subsystem "PhotoEditor", category "NativeDomainClient").
#pragma once

#include <exception>

#include "Logging/Logger.h"
#include "NativeDomainClient/NativeDomainClient.h"

namespace pelora {

// The image codecs made no image of the file. Its text is the sentence a
// stored failure and the views show.
struct CIImageFailedToInitializeUrlError : std::exception {
  const char* what() const noexcept override {
    return "The file could not be read as an image: no image codec could decode it.";
  }
};
// The RAW decoder made no filter of the file.
struct CIRAWFilterFailedToInitializeUrlError : std::exception {
  const char* what() const noexcept override {
    return "The file could not be read as an image: LibRaw does not recognise it as a RAW file.";
  }
};

const Logger& nativeDomainClientLogger();

// The live client; its source reader may download photo-library assets.
NativeDomainClient liveNativeDomainClient();

// Registers the live values of `NativeDomainClient` and
// `NativeDomainTaskLocalCacheClient`; call once at start-up.
void registerNativeDomainLiveValues();

}  // namespace pelora
