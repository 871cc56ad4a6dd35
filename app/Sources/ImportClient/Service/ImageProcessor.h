// Turns one newly imported item into a processing outcome: finds its image
// source, reads the metadata of an Apple Photos asset that has none yet,
// asks the render service for its rendering information, takes the pipeline
// the service chose and the white-balance defaults the first edit starts
// from. Processed, failed with the message stored with the item, or deferred
// when the item's file cannot be reached now. Writes nothing itself.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

#include "BalanceModel/BalanceContext.h"
#include "BaseModel/ContentType.h"
#include "Dependencies/Dependencies.h"
#include "ImageInfoClient/ImageInfoClient.h"
#include "ImageMetadata/ImageMetadata.h"
#include "ImportClient/Internal/MetadataReads.h"
#include "PhotoRenderingClient/PhotoRenderingClient.h"
#include "PipelineModel/PipelineDescriptor.h"
#include "ProjectModel/Tables/ImportItemLocation.h"
#include "RootedPaths/RootedPaths.h"

namespace pelora {

class Connection;

struct ImageProcessor {
  // Both from the registry when the processor is made.
  ImageInfoClient imageInfoClient = dependency<ImageInfoClient>();
  PhotoRenderingClient photoRenderingClient = dependency<PhotoRenderingClient>();

  // How a read of a file that was changing waits for it to keep still: it
  // looks every `interval`; the file is still once its size and times held
  // over one look and its last change lies `stillFor` back (a copy that
  // pauses for less is still being written; 0 judges only changes seen
  // while it was read); an item waits at most `waits` times, and at most
  // `longestWait` in all, which bounds how long it holds its processing
  // slot. Without `judgesChanges` every read stands.
  struct Settling {
    std::chrono::milliseconds interval{250};
    std::chrono::milliseconds stillFor{1000};
    std::chrono::milliseconds longestWait{10000};
    int waits = 5;
    bool judgesChanges = true;
  };
  Settling settling;

  // The item's file did not keep still: no outcome of the photo's, the
  // queue processes it again a while later.
  struct FileStillChangingError : std::runtime_error {
    using std::runtime_error::runtime_error;
  };
  // A disk had no room for what processing the item wrote: no outcome of
  // the photo's either. Carries the error's text.
  struct NoRoomError : std::runtime_error {
    using std::runtime_error::runtime_error;
  };

  // One item to process, a row of the queue's selection in this column order.
  struct Input {
    std::int64_t id = 0;  // its projectImages row
    std::int64_t importItemId = 0;
    std::optional<RootURL> rootUrl;
    std::optional<ImportItemLocation> location;
    ContentType contentType;
    bool hasExtractedMetadata = false;
    // For a file whose stored metadata is to be kept in step with the
    // picture: the file as that metadata was read from it (no footprint
    // when that is not known, as for an item left by an earlier session).
    // When the file's footprint differs as the picture is read, its
    // metadata is read again with it. None: the stored metadata stands.
    std::optional<MetadataRead> storedMetadata;

    // Whether the source cannot be reached here now: never for an Apple
    // Photos asset; always without a location or a file URL; otherwise when
    // the file is not readable.
    bool isSourceUnavailable() const;
    bool operator==(const Input&) const = default;
  };

  struct Pipeline {
    // Read from an asset in this pass; none for files and for assets that
    // had metadata already.
    std::optional<ImageMetadata> assetMetadata;
    PhotoRenderingInfoResponse info;
    PipelineDescriptor descriptor;
    BalanceContext balanceContext;
    // Read again from a file that changed since its stored metadata was
    // read, in the same version of the file as the picture; and the rating
    // the photo took from the file back then, which follows the new
    // metadata unless the photographer changed it since.
    std::optional<ImageMetadata> fileMetadata;
    std::optional<XMPRating> fileRating;
    bool operator==(const Pipeline&) const = default;
  };

  struct Outcome {
    struct Processed {
      Pipeline pipeline;
      bool operator==(const Processed&) const = default;
    };
    struct Failed {
      std::string message;
      bool operator==(const Failed&) const = default;
    };
    struct Deferred {
      bool operator==(const Deferred&) const = default;
    };
    std::variant<Processed, Failed, Deferred> value;

    static Outcome processed(Pipeline pipeline) { return {Processed{std::move(pipeline)}}; }
    static Outcome failed(std::string message) { return {Failed{std::move(message)}}; }
    static Outcome deferred() { return {Deferred{}}; }
    bool operator==(const Outcome&) const = default;
  };

  struct Output {
    std::int64_t importItemId = 0;
    std::int64_t projectImageId = 0;
    Outcome outcome;
    // The file as the outcome was read from it (processed or failed); none
    // for an asset, a deferred item, or a file not there when it was read.
    std::optional<FileFootprint> readFootprint;
    std::optional<std::string> readPath;  // the file's path, with a footprint
    bool operator==(const Output&) const = default;
  };

  // The outcome of `outcome(for:)`; a thrown error becomes `deferred` when
  // the source is unavailable, else `failed` with the error's text. A read
  // of a file that changed while it was read waits for the file to keep
  // still, and is made again if the file changed (`Settling`). So does a
  // read of a file changed just before, which may have met a copy that
  // paused for longer than the read, unless it gave the photo's pipeline
  // from a file that ends as a whole file of its kind (endsAsAWholeImage):
  // such a read stands at once, however recently the file was written,
  // where a JPEG cut inside its data, which decodes grey where its data is
  // missing, waits. A file whose footprint differs from the one its stored
  // metadata was read from (`storedMetadata`) has its metadata read again
  // in the same read. An ExifTool command that outlived its time limit is
  // asked again, up to `kExifToolAttempts` tries in all, before it counts as
  // such an error. No output only when the calling task was cancelled. A
  // SystemRefusalError (the system refused a thread or a process for the
  // moment), a FileStillChangingError and a NoRoomError (a full disk) are no
  // outcome of the photo's: they are thrown on, for the queue to process the
  // item again a while later.
  static constexpr int kExifToolAttempts = 3;
  std::optional<Output> process(const Input& input) const;
  // The steps themselves: "no source" without an image source reference;
  // "The image is not in the photo library." for an asset the service cannot open
  // or gives no information for; deferred for a file it gives none for; "no
  // pipeline input" without a current descriptor; otherwise processed.
  // Throws the clients' errors and the balance context's.
  Outcome outcome(const Input& input) const;

  // Stores a processed outcome inside the caller's write transaction: an
  // asset's metadata (its date columns only when it has a capture date); a
  // file's metadata read again (all four columns, and the photo's rating
  // when it still is the one the file gave it); the
  // rendering information, with the lens-correction metadata merged into
  // what was stored so stored Lensfun records keep their identifiers; and,
  // for an image without a current edit, its first edit (answering true).
  // An existing current edit without a lens-correction type takes the new
  // support's preference. Database errors are thrown unchanged.
  static bool writeProcessed(const Pipeline& pipeline, const Output& output, Connection& connection);
};

}  // namespace pelora
