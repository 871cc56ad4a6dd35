/*
 * Takes a photo's stored reference through resolving, opening and reading to what a render must
 * know first. `fetchInfo` drives this: the source comes from the shared cache, the file from the
 * open stream's events, and `readRenderingMetadata` asks the decoders while the lens-correction
 * data is read, normally on another thread. If that data is late, the wait can be spent on a
 * LibRaw decode, which `DecodedAheadSlot` keeps under its mutex until a render takes it or its
 * timer thread frees it. A source that cannot be resolved gives an empty answer, while
 * cancellation travels as an exception.
 */
#include "PhotoRenderingClientLive/Internal/ImageSourceService.h"

#include <condition_variable>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <set>

#include "Concurrency/Blocking.h"
#include "Concurrency/Cancellation.h"
#include "Concurrency/TaskLocal.h"
#include "Concurrency/Threads.h"
#include "ImageMetadata/ImageOrientation.h"
#include "ImageMetadata/PixelSize.h"
#include "Logging/Logger.h"
#include "UniformTypes/UTType.h"
#include "UserFiles/UserFiles.h"

namespace pelora {

namespace {

const Logger& imageSourceLog() {
  static const Logger kLogger("ResourcesClient.PipelineInputService");
  return kLogger;
}

// The callers pass sizes that are already oriented, so `up` keeps width and height as they are;
// exchanging the sides here would turn them twice.
std::optional<PixelSize> pixelSize(double width, double height) {
  return PixelSize::make(std::pair{width, height}, ImageOrientation::up);
}

LibRAWRenderingMetadata::WhiteBalanceGains gains(const WhiteBalanceGains& g) {
  return {g.red, g.green1, g.blue, g.green2};
}

// Flattens x, y and z one after the other into twelve values, four from each: y.z, for example,
// lands at index 6.
ColorMatrix colorMatrix(const Float4x3& m) {
  std::vector<double> storage;
  for (const Float4& row : {m.x, m.y, m.z})
    for (float v : {row.x, row.y, row.z, row.w}) storage.push_back(static_cast<double>(v));
  return ColorMatrix::fromStorage(std::move(storage));
}

// The lens-correction data of a file, read on a kept thread (with the
// caller's task-locals, so its cancellation and dependencies) from the
// moment this is made, or on the calling thread when no kept thread is idle
// and the system refuses a new one. The read has ended before this is gone,
// whatever happened, and so has the piece that read it: the kept thread
// holds nothing of the caller's (its dependencies, which may own these very
// threads) once the caller has the answer and goes on. The caller's waits
// for it are announced as blocking, so a pool thread waiting here is made
// up for.
class LensCorrectionsRead {
 public:
  // The piece holds `client` by reference, so the client must outlive this object; the
  // destructor's wait keeps the piece from outliving the object in turn.
  LensCorrectionsRead(KeptThreads& threads, const LensCorrectionsClient& client, const ImageSourceFileRef& file) {
    auto promise = std::make_shared<std::promise<LensCorrectionsMetadata>>();
    answer_ = promise->get_future().share();
    // Shared with the closing step below, which notifies after it has released the mutex: by then
    // a waiter may have seen `ended` and destroyed this object, and the condition variable must
    // still exist.
    auto end = std::make_shared<End>();
    end_ = end;
    const bool handedOver = threads.run([promise, &client, file] { read(*promise, client, *file); },
                                        [end] {
                                          {
                                            const std::lock_guard lock(end->mutex);
                                            end->ended = true;
                                          }
                                          end->changed.notify_all();
                                        });
    if (!handedOver) {
      // The constructor then lasts as long as the read, and later waits return at once. `ended`
      // needs no lock here, as no other thread is at work on it.
      read(*promise, client, *file);
      end->ended = true;
    }
  }
  ~LensCorrectionsRead() { waitForTheEnd(); }
  LensCorrectionsRead(const LensCorrectionsRead&) = delete;
  LensCorrectionsRead& operator=(const LensCorrectionsRead&) = delete;

  // Whether the data has not come within `grace`.
  bool isPending(std::chrono::milliseconds grace) const {
    // An answer that is already there is seen without announcing a blocking wait.
    if (answer_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) return false;
    return blockingWait([&] { return answer_.wait_for(grace); }) != std::future_status::ready;
  }
  // The data, or the read's error rethrown.
  LensCorrectionsMetadata join() const {
    waitForTheEnd();
    // A shared future can be asked more than once, so `failure` and `join` may both be called on
    // the same read.
    return answer_.get();
  }
  // The read's error, when it failed; nothing when it read.
  std::exception_ptr failure() const {
    waitForTheEnd();
    try {
      answer_.get();
    } catch (...) {
      return std::current_exception();
    }
    return nullptr;
  }

 private:
  // Told once the kept thread is done with the piece, its captures gone.
  struct End {
    std::mutex mutex;
    std::condition_variable changed;
    bool ended = false;
  };

  // Either outcome goes into the promise, so an error of the read reaches the caller through the
  // future instead of leaving the piece on the kept thread.
  static void read(std::promise<LensCorrectionsMetadata>& promise, const LensCorrectionsClient& client,
                   const ImageSourceFile& file) {
    try {
      promise.set_value(client.readLensCorrectionsMetadata(file));
    } catch (...) {
      promise.set_exception(std::current_exception());
    }
  }
  void waitForTheEnd() const {
    std::unique_lock lock(end_->mutex);
    if (end_->ended) return;
    // The predicate covers a notification sent before the wait began as well as a spurious
    // wake-up.
    blockingWait([&] { end_->changed.wait(lock, [&] { return end_->ended; }); });
  }

  std::shared_future<LensCorrectionsMetadata> answer_;
  std::shared_ptr<End> end_;
};

}  // namespace

DecodedAheadSlot::DecodedAheadSlot(std::chrono::milliseconds keepFor) : keepFor_(keepFor) {}

DecodedAheadSlot::~DecodedAheadSlot() {
  {
    // Set under the lock, so the timer cannot check `stopping_`, miss the notification and then
    // sleep on until its deadline.
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (timer_.joinable()) timer_.join();
}

bool DecodedAheadSlot::offer(const ImageSource& source, NativeDomainImage image) {
  std::unique_lock lock(mutex_);
  // The former decode goes first, so it is gone even when no timer can be started for the new one.
  entry_.reset();
  if (!timerRunning_) {
    // The last timer ended when its decode went: joined before the next one
    // starts (holding the lock, which an ended timer takes no more), so the
    // slot owns at most one thread.
    if (timer_.joinable()) timer_.join();
    // The lock stays held until the entry is in place. The new thread blocks on it first; were it
    // let in earlier, it would find no entry and end at once.
    if (!startThread(timer_, [this] { letGoInTime(); })) return false;
    timerRunning_ = true;
  }
  entry_ = Entry{source, std::move(image), std::chrono::steady_clock::now() + keepFor_};
  lock.unlock();
  changed_.notify_all();
  return true;
}

std::optional<NativeDomainImage> DecodedAheadSlot::take(const ImageSource& source) {
  std::optional<NativeDomainImage> image;
  {
    const std::lock_guard lock(mutex_);
    if (!entry_ || entry_->source != source) return std::nullopt;
    image = std::move(entry_->image);
    entry_.reset();
  }
  // Wakes the timer, which finds the slot empty and ends instead of sleeping out the deadline.
  changed_.notify_all();
  return image;
}

bool DecodedAheadSlot::holdsDecode() const {
  const std::lock_guard lock(mutex_);
  return entry_.has_value();
}

void DecodedAheadSlot::letGoInTime() {
  std::optional<Entry> expired;
  std::unique_lock lock(mutex_);
  while (entry_ && !stopping_) {
    const auto until = entry_->until;
    // With a two-second keep, a decode offered at 0 s is due at 2 s. If another replaces it at 1
    // s, the timer wakes and waits for 3 s instead. Should the old wait time out just as the
    // replacement arrives, 3 s is not within 2 s, so the new decode stays.
    if (changed_.wait_until(lock, until) == std::cv_status::timeout && entry_ && entry_->until <= until) {
      expired = std::move(entry_);
      // A moved-from optional still counts as holding a value; without the reset the loop would go
      // on and `holdsDecode` would answer true.
      entry_.reset();
    }
  }
  // Cleared under the same lock as the loop's last check, so an `offer` meets either a timer that
  // will still look at its entry or one that it can join and replace.
  timerRunning_ = false;
  lock.unlock();
  // The pixels are freed here, outside the lock.
  expired.reset();
}

std::shared_ptr<ImageSourceService::SourceCache> ImageSourceService::makeSourceCache() {
  return std::make_shared<SourceCache>(SourceCache::Cache::EvictionCallback{},
                                       [](SourceCache::Cache::Storage& storage) {
                                         storage.setCountLimit(sourceCountLimit);
                                       });
}

std::optional<CIImageRenderingMetadata> ciImageRenderingMetadata(const CIImageMetadata& metadata) {
  const auto size = pixelSize(metadata.orientedNativeSize.width, metadata.orientedNativeSize.height);
  if (!size) return std::nullopt;
  return CIImageRenderingMetadata{*size};
}

std::optional<CIRAWRenderingMetadata> ciRAWRenderingMetadata(const CIRAWMetadata& metadata) {
  const auto size = pixelSize(static_cast<double>(metadata.orientedNativeWidth),
                              static_cast<double>(metadata.orientedNativeHeight));
  const auto orientation = imageOrientation(static_cast<std::int64_t>(metadata.orientation));
  if (!size || !orientation) return std::nullopt;
  const auto& defaults = metadata.ciRawDefaultValues.values;
  const auto& features = metadata.ciRawFeatures;
  // The values are matched by position, so they must follow the declaration order; two exchanged
  // flags would still compile.
  return CIRAWRenderingMetadata{*size,
                                *orientation,
                                defaults.baselineExposure,
                                {defaults.neutralChromaticity.x, defaults.neutralChromaticity.y},
                                features.isColorNoiseReductionSupported,
                                features.isLensCorrectionSupported,
                                features.isLuminanceNoiseReductionSupported,
                                features.isMoireReductionSupported};
}

std::optional<LibRAWRenderingMetadata> libRAWRenderingMetadata(const LibRAWMetadata& metadata) {
  const auto size = pixelSize(static_cast<double>(metadata.orientedNativeWidth),
                              static_cast<double>(metadata.orientedNativeHeight));
  const auto orientation = imageOrientation(static_cast<std::int64_t>(metadata.orientation));
  // One invalid value leaves out the whole part, not just its own field.
  if (!size || !orientation) return std::nullopt;
  const auto& info = metadata.imageInfo;
  LibRAWRenderingMetadata result;
  result.orientedNativeSize = *size;
  result.orientation = *orientation;
  result.exposure = metadata.libRawDefaultValues.values.exposure;
  result.asShotWhiteBalanceGains = gains(info.asShotWhiteBalanceGains);
  result.d65WhiteBalanceGains = gains(info.d65WhiteBalanceGains);
  result.analogBalance = gains(info.analogBalance);
  result.nativeToSRGBMatrix = colorMatrix(info.nativeToSRGBMatrix);
  result.isMonochrome = info.isMonochrome;
  result.hasPreAppliedWhiteBalance = info.hasPreAppliedWhiteBalance;
  return result;
}

std::optional<ImageSource> ImageSourceService::resolveImageSource(const ImageSourceReference& reference) const {
  const ImageSourceReader reader = sourceReader;
  try {
    // The loader works on its own copies of the reader and the reference, so it does not depend on
    // this call's variables.
    return imageSourceCache->value(
        reference,
        [reader, reference]() -> ImageSource {
          try {
            return reader.resolve(reference);
          } catch (const CancellationError&) {
            // Passed on as it is, so that a cancelled request is not logged and answered as a
            // missing source.
            throw;
          } catch (const PhotoFileError&) {
            // Something stands at the photo's path, and it is no file that
            // may be read: the photo is there, and says what that is.
            throw;
          } catch (const std::exception& error) {
            imageSourceLog().error("Source is not available: %s: %s", reference.description().c_str(), error.what());
            // The loader must return a source, so a failure leaves it as this private error, which
            // the outer handler turns into an empty answer.
            throw MissingDataError();
          }
        },
        [](const ImageSource&) -> std::int64_t { return 0; });
  } catch (const MissingDataError&) {
    return std::nullopt;
  }
}

std::optional<ImageSourceFileRef> ImageSourceService::openImageSource(const ImageSourceReference& reference) const {
  const auto source = resolveImageSource(reference);
  if (!source) return std::nullopt;
  return fileFromOpenEvents(sourceReader.open(*source), source->description());
}

ImageSourceFileRef fileFromOpenEvents(AsyncStream<ImageSourceEvent> stream, const std::string& sourceText) {
  // Returns at the first `opened` event; whatever the stream would send after it is not read.
  while (auto event = stream.next()) {
    if (const auto* downloading = event->downloading())
      imageSourceLog().info("Downloading %s: %f", sourceText.c_str(), downloading->progress);
    else if (const auto* opened = event->opened())
      return opened->file;
  }
  // The stream has ended without a file. Cancellation is asked about first, so that it is not
  // reported as a source that failed to open.
  if (isCancelled()) throw CancellationError();
  throw ImageSourceNotOpenedError();
}

std::optional<PhotoRenderingInfoResponse> ImageSourceService::fetchInfo(const ImageSourceReference& reference,
                                                                       DecodeAhead ahead) const {
  imageSourceLog().info("PipelineRenderInput %s", reference.description().c_str());
  const auto file = openImageSource(reference);
  if (!file) return std::nullopt;
  const CameraSupportResponse support = cameraSupportClient.getCameraSupport(*file);
  PipelineDocument document(support.pipelineOptions);
  std::vector<PipelineInputType> inputTypes;
  // Keeps each input type once, in order of first appearance: options using LibRAW, CIRAW and
  // LibRAW again give LibRAW, CIRAW, so metadata is not read twice for the same input.
  for (const auto& option : support.pipelineOptions)
    if (std::find(inputTypes.begin(), inputTypes.end(), option.pipelineInput) == inputTypes.end())
      inputTypes.push_back(option.pipelineInput);
  // Only a pipeline that reads the photo through LibRaw renders from the
  // decode made ahead.
  if (!document.current || document.current->inputType() != PipelineInputType::usingLibRAW())
    ahead = DecodeAhead::none;
  ImageRenderingMetadata metadata = readRenderingMetadata(*file, inputTypes, ahead);
  const auto* raw = support.imageSupport.raw();
  const bool isDNG = raw && raw->rawImageType.libRAWIsDNG;
  // Must come before the return, which moves `metadata` away.
  auto matrices = availableColorMatrices(support.camera, metadata.libRAW, isDNG);
  return PhotoRenderingInfoResponse{std::move(metadata), std::move(document), std::move(matrices)};
}

ImageRenderingMetadata ImageSourceService::readRenderingMetadata(const ImageSourceFileRef& file,
                                                                 const std::vector<PipelineInputType>& inputTypes,
                                                                 DecodeAhead ahead) const {
  const std::optional<UTType> contentType = file->source.contentType();
  ImageRenderingMetadata metadata;
  // Made before the decoders are asked, so that both run side by side. Its destructor waits for
  // the read, so each way out of this method, an exception included, lasts at least until the read
  // has ended.
  LensCorrectionsRead lensCorrections(threadPriorityIsLowered() ? *backgroundLensCorrectionsReads : *lensCorrectionsReads,
                                      lensCorrectionsClient, file);
  // A file without a known content type counts as not RAW and goes to the image reader, whatever
  // the input type.
  const bool isRAW = contentType && contentType->conforms(UTType::rawImage());
  try {
    for (const auto& input : inputTypes) {
      if (isRAW && input == PipelineInputType::usingLibRAW())
        metadata.libRAW = libRAWRenderingMetadata(nativeDomainClient.openLibRAWMeta(file));
      else if (isRAW && input == PipelineInputType::usingCIRAW())
        metadata.ciRAW = ciRAWRenderingMetadata(nativeDomainClient.openCIRAWMeta(file));
      else
        metadata.ciImage = ciImageRenderingMetadata(nativeDomainClient.openCIImageMeta(file));
    }
  } catch (...) {
    // The lens-correction data was read first once: its failure wins.
    if (const auto failure = lensCorrections.failure()) std::rethrow_exception(failure);
    // Rethrows the decoder's error: the one `failure` may have caught inside was fully handled
    // there, so this handler's own exception is current again.
    throw;
  }
  std::optional<NativeDomainImage> decoded;
  // `isPending` comes last because it can wait for the whole grace; the cheaper tests spare that
  // wait when no decode would follow. `metadata.libRAW` is also empty when its size or orientation
  // was not valid, and then nothing is decoded ahead.
  if (decodesWhileWaiting && ahead != DecodeAhead::none && metadata.libRAW &&
      lensCorrections.isPending(lensCorrectionsGrace))
    decoded = decodeWhileWaiting(file);
  // Rethrows the read's error, which skips the offer below.
  metadata.lensCorrections = lensCorrections.join();
  // A photo whose step failed is not rendered: its decode goes with it.
  if (decoded && ahead == DecodeAhead::forNextRender) decodedAhead->offer(file->source, std::move(*decoded));
  return metadata;
}

std::optional<NativeDomainImage> ImageSourceService::decodeWhileWaiting(const ImageSourceFileRef& file) const {
  try {
    return nativeDomainClient.openLibRAWData(LibRAWDataRequest{file->source, {}, false});
  } catch (const CancellationError&) {
    throw;
  } catch (const std::exception& error) {
    imageSourceLog().notice("The decode ahead of %s failed: %s", file->source.description().c_str(), error.what());
    return std::nullopt;
  }
}

}  // namespace pelora
