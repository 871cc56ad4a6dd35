#include "PhotoRenderingClient/UnreadableImageFile.h"

#include "ImageEngine/ImageAllocation.h"
#include "ImageEngine/ImageFile.h"
#include "LibRAW/LibRAW.h"
#include "NativeDomainClientLive/NativeDomainClientLive.h"
#include "UserFiles/UserFiles.h"

namespace pelora {

std::optional<std::string> unreadableImageFileSentence(const std::exception_ptr& error) {
  if (!error) return std::nullopt;
  try {
    std::rethrow_exception(error);
  } catch (const PhotoFileError& failure) {
    // What stands in the photo's place, in a sentence of its own.
    return failure.what();
  } catch (const CIImageFailedToInitializeUrlError& failure) {
    return failure.what();
  } catch (const CIRAWFilterFailedToInitializeUrlError& failure) {
    return failure.what();
  } catch (const RAWDataDamagedError& failure) {
    return failure.what();
  } catch (const LibRAWError& failure) {
    if (failure.isAboutTheFile()) return failure.what();
  } catch (const ImageFileError& failure) {
    // A reader's own reason, in the sentence the image readers give.
    return CIImageFailedToInitializeUrlError(failure.what()).what();
  } catch (const ImageAllocationError& failure) {
    // A size no decode may take is the file's; memory the system did not
    // have at that moment is not.
    if (failure.reason() == ImageAllocationError::Reason::overLimit) return failure.what();
  } catch (...) {
  }
  return std::nullopt;
}

}  // namespace pelora
