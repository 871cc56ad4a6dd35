#include "TransferCore/FileCopier.h"

#include <sys/stat.h>

#include <set>
#include <string>
#include <utility>

#include "Concurrency/Cancellation.h"
#include "RootedPaths/RootedPaths.h"
#include "TransferCore/DestinationFileWriter.h"
#include "TransferCore/FileCopyError.h"
#include "TransferCore/SourceFileReader.h"
#include "TransferWatching/ArrivalTimeProbe.h"

namespace pelora {

namespace {

// The plan for one destination.
struct CopyProposal {
  URL destinationURL;
  // Exactly when nothing was found at the path.
  std::unique_ptr<DestinationFileWriter> writer;
  // The size of what was found there.
  std::optional<std::int64_t> byteCount;
};

// What files already at a destination are compared with: the source's
// announced size, or its content hash.
using SourceFingerprint = std::variant<std::int64_t, ContentHash>;

void report(const CopyProgressHandler& progress, CopyProgress increment) {
  if (progress) progress(increment);
}

std::function<void(std::size_t)> reportingDestinationReads(const CopyProgressHandler& progress) {
  if (!progress) return nullptr;
  return [&progress](std::size_t n) { progress(CopyProgress::destinationRead(static_cast<std::int64_t>(n))); };
}

std::vector<CopyProposal> proposals(const std::vector<URL>& destinations) {
  std::vector<CopyProposal> planned;
  std::set<std::string> seen;
  for (const URL& destination : destinations) {
    AbsoluteURL normalized = AbsoluteURL::fromUnsafeURL(destination);
    if (!seen.insert(normalized.rawValue()).second) continue;
    CopyProposal proposal{normalized.fileURL(), nullptr, std::nullopt};
    struct stat status {};
    // Whatever is there (a file, a folder, what a link leads to) is
    // compared, never replaced; anything else, a failed `stat` included,
    // gets a staged copy.
    if (::stat(proposal.destinationURL.fileSystemPath().c_str(), &status) == 0)
      proposal.byteCount = static_cast<std::int64_t>(status.st_size);
    else
      proposal.writer = std::make_unique<DestinationFileWriter>(proposal.destinationURL);
    planned.push_back(std::move(proposal));
  }
  return planned;
}

std::size_t healthy(const std::vector<DestinationFileWriter*>& writers) {
  std::size_t count = 0;
  for (const auto* writer : writers)
    if (!writer->error()) ++count;
  return count;
}

// Reads the source once, writing each chunk to every healthy writer, then
// flushes and closes them. Answers the source's hash.
ContentHash copyChunks(SourceFileReader& reader, const std::vector<DestinationFileWriter*>& writers,
                       const CopyProgressHandler& progress) {
  while (auto chunk = reader.next()) {
    if (isCancelled()) throw SourceFileReaderError::cancelled();
    for (auto* writer : writers) writer->write(*chunk);
    const auto n = static_cast<std::int64_t>(chunk->size());
    report(progress, CopyProgress::sourceRead(n));
    if (std::size_t count = healthy(writers))
      report(progress, CopyProgress::destinationWritten(n * static_cast<std::int64_t>(count)));
  }
  for (auto* writer : writers) writer->finish();
  return reader.contentHash();
}

void verifyDestinations(const std::vector<DestinationFileWriter*>& writers, const ContentHash& expected,
                        const FileCopier& copier, const CopyProgressHandler& progress) {
  auto reads = reportingDestinationReads(progress);
  for (auto* writer : writers) {
    if (writer->error()) continue;
    try {
      writer->verify(expected, static_cast<std::size_t>(copier.chunkSize), copier.makeHasher, reads);
    } catch (const CancellationError&) {
      throw SourceFileReaderError::cancelled();
    }
  }
}

SourceFingerprint fingerprint(SourceFileReader& reader, const std::optional<ContentHash>& copied,
                              const FileCopier& copier, const CopyProgressHandler& progress) {
  if (copier.existingFilePolicy == ExistingFilePolicy::verifyBySize) return reader.byteCount();
  if (copied) return *copied;
  // Nothing was copied, so the reader still stands at the first byte.
  while (auto chunk = reader.next()) {
    if (isCancelled()) throw SourceFileReaderError::cancelled();
    report(progress, CopyProgress::sourceRead(static_cast<std::int64_t>(chunk->size())));
  }
  return reader.contentHash();
}

DestinationCopyResult::Outcome outcome(const CopyProposal& proposal, const SourceFingerprint& fingerprint,
                                       const FileCopier& copier, const CopyProgressHandler& progress) {
  using Outcome = DestinationCopyResult::Outcome;
  if (proposal.writer) {
    const auto& error = proposal.writer->error();
    if (!error) return Outcome::created();
    if (std::holds_alternative<DestinationFileWriterError::UnexpectedFileAppeared>(error->value()))
      return Outcome::differentFile();
    return Outcome::failed(*error);
  }
  if (const auto* size = std::get_if<std::int64_t>(&fingerprint))
    return proposal.byteCount == *size ? Outcome::alreadyPresent() : Outcome::differentFile();
  const auto& expected = std::get<ContentHash>(fingerprint);
  try {
    ContentHash found = ContentHash::ofFile(proposal.destinationURL, static_cast<std::size_t>(copier.chunkSize),
                                            copier.makeHasher, reportingDestinationReads(progress));
    return found.bytes == expected.bytes ? Outcome::alreadyPresent() : Outcome::differentFile();
  } catch (const ContentHashError& error) {
    if (std::holds_alternative<ContentHashError::Cancelled>(error.value())) throw SourceFileReaderError::cancelled();
    return Outcome::existingUnconfirmed();
  }
}

}  // namespace

FileCopyResult FileCopier::copy(std::shared_ptr<const SourceFileContent> content, const std::vector<URL>& destinations,
                                const std::optional<TransferOpened>& opened,
                                const CopyProgressHandler& progress) const {
  // A source that cannot be opened touches no destination.
  SourceFileReader reader(std::move(content), chunkSize, makeHasher);
  std::vector<CopyProposal> planned;
  bool promoted = false;
  auto cleanUp = [&] {
    // Before promotion nothing staged may stay; after it the copies in
    // place do.
    if (!promoted)
      for (auto& proposal : planned)
        if (proposal.writer) proposal.writer->abandon();
    reader.stream().close();
  };
  try {
    planned = proposals(destinations);
    std::vector<DestinationFileWriter*> writers;
    for (auto& proposal : planned)
      if (proposal.writer) writers.push_back(proposal.writer.get());

    std::optional<ContentHash> copied;
    if (!writers.empty()) {
      copied = copyChunks(reader, writers, progress);
      if (copiedFilePolicy == CopiedFilePolicy::verifySourceAndDestination) {
        reader.confirmUnchanged(*copied, progress);
        verifyDestinations(writers, *copied, *this, progress);
      } else if (copiedFilePolicy == CopiedFilePolicy::verifyDestination) {
        verifyDestinations(writers, *copied, *this, progress);
      }
      const std::optional<Date> modified = reader.stream().modified();
      for (auto* writer : writers) writer->promote(modified);
    }
    promoted = true;

    SourceFingerprint print = fingerprint(reader, copied, *this, progress);
    FileCopyResult result;
    for (const auto& proposal : planned) {
      DestinationCopyResult destination{proposal.destinationURL, outcome(proposal, print, *this, progress),
                                        std::nullopt};
      if (destination.isCreated()) {
        std::optional<ArrivalTime> reference = opened ? opened->openedAt(proposal.destinationURL) : std::nullopt;
        destination.arrived = arrivalTimeForFile(proposal.destinationURL, reference);
      }
      result.destinations.push_back(std::move(destination));
    }
    if (copied)
      result.hash = std::move(copied);
    else if (const auto* hash = std::get_if<ContentHash>(&print))
      result.hash = *hash;
    reader.stream().close();
    return result;
  } catch (const CancellationError&) {
    cleanUp();
    throw SourceFileReaderError::cancelled();
  } catch (...) {
    cleanUp();
    throw;
  }
}

FileCopyResult FileCopier::copy(const URL& source, const std::vector<URL>& destinations,
                                const std::optional<TransferOpened>& opened,
                                const CopyProgressHandler& progress) const {
  try {
    return copy(std::make_shared<FileContent>(source), destinations, opened, progress);
  } catch (const SourceFileReaderError& error) {
    throw FileCopyError(error, source);
  }
}

}  // namespace pelora
