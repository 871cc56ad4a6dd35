#include "TransferCore/FileCopier.h"

#include <sys/stat.h>

#include <set>
#include <type_traits>
#include <stdexcept>
#include <string>
#include <utility>

#include "Concurrency/Cancellation.h"
#include "RootedPaths/RootedPaths.h"
#include "TransferCore/DestinationFileWriter.h"
#include "TransferCore/FileCopyError.h"
#include "TransferCore/SourceFile.h"
#include "TransferCore/SourceFileReader.h"
#include "TransferWatching/ArrivalTimeProbe.h"

namespace pelora {

namespace {

using Outcome = DestinationCopyResult::Outcome;

// What `stat` found at a path (following links): a file, a folder, what a
// link leads to.
struct Found {
  std::int64_t byteCount = 0;
  Date modified;
};

std::optional<Found> lookAt(const URL& url) {
  struct stat status {};
  if (::stat(url.fileSystemPath().c_str(), &status) != 0) return std::nullopt;
  const double seconds = static_cast<double>(status.st_mtim.tv_sec) + static_cast<double>(status.st_mtim.tv_nsec) / 1e9;
  return Found{static_cast<std::int64_t>(status.st_size), Date::fromSecondsSince1970(seconds)};
}

// Where one destination's copy goes: its own path first, then the numbered
// names beside it, until one is free or already holds the source.
struct Slot {
  explicit Slot(URL url) : primary(url), candidate(std::move(url)) {}
  URL primary;
  URL candidate;
  int number = 1;
  // The run allowed `candidate` (always true of the primary, which the run
  // handed out itself).
  bool named = true;
  // The primary holds another file.
  bool primaryDiffers = false;
  // The copy, made when a free name was found; `copied` once its pass over
  // the source (and any checks) are done.
  std::unique_ptr<DestinationFileWriter> writer;
  bool copied = false;
  // The slot waits for the source's hash to judge what lies at `candidate`.
  bool waiting = false;
  // Nothing stood at `candidate` when its staged copy was last placed.
  bool lookedFree = false;
  bool done = false;
  // What became of `candidate`; none when no name was left.
  std::optional<Outcome> outcome;
};

enum class Judgement { same, differs, unconfirmed, undecided };

void report(const CopyProgressHandler& progress, CopyProgress increment) {
  if (progress) progress(increment);
}

std::function<void(std::size_t)> reportingDestinationReads(const CopyProgressHandler& progress) {
  if (!progress) return nullptr;
  return [&progress](std::size_t n) { progress(CopyProgress::destinationRead(static_cast<std::int64_t>(n))); };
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

// Reads the rest of the source for its hash, reporting each chunk.
ContentHash readToEnd(SourceFileReader& reader, const CopyProgressHandler& progress) {
  while (auto chunk = reader.next()) {
    if (isCancelled()) throw SourceFileReaderError::cancelled();
    report(progress, CopyProgress::sourceRead(static_cast<std::int64_t>(chunk->size())));
  }
  return reader.contentHash();
}

// One copy of one file: staged at every destination, then promoted.
class Copy final : public StagedFileCopy::Work {
 public:
  Copy(const FileCopier& copier, std::shared_ptr<const SourceFileContent> content, FileCopier::Naming naming,
       CopyProgressHandler progress)
      : copier_(copier),
        content_(content),
        naming_(std::move(naming)),
        progress_(std::move(progress)),
        reader_(std::move(content), copier.chunkSize, copier.makeHasher),
        sourceModified_(reader_.stream().modified()) {}

  // Everything short of the final names; the source is closed after it.
  void stage(const std::vector<URL>& destinations) {
    abandoningOnFailure([&] {
      std::set<std::string> seen;
      for (const URL& destination : destinations) {
        AbsoluteURL normalized = AbsoluteURL::fromUnsafeURL(destination);
        if (!seen.insert(normalized.rawValue()).second) continue;
        slots_.emplace_back(normalized.fileURL());
      }
      for (auto& slot : slots_) place(slot);
      // The first pass copies to the free names and gives the source's hash;
      // a second one copies what that hash proved different elsewhere.
      for (int pass = 0; pass < 2; ++pass) {
        std::vector<Slot*> writing;
        bool waiting = false;
        for (auto& slot : slots_) {
          if (slot.done) continue;
          if (slot.waiting) waiting = true;
          else if (slot.writer && !slot.copied) writing.push_back(&slot);
        }
        if (writing.empty() && !waiting) break;
        if (!writing.empty()) {
          copyTo(writing, pass);
          for (Slot* slot : writing) place(*slot);
        } else {
          hash_ = readToEnd(reader_, progress_);
        }
        for (auto& slot : slots_) {
          if (slot.done || !slot.waiting) continue;
          slot.waiting = false;
          place(slot);
        }
      }
      // Compared by content, the source is hashed even with nothing to
      // compare it with.
      if (!hash_ && copier_.existingFilePolicy == ExistingFilePolicy::verifyByContent)
        hash_ = readToEnd(reader_, progress_);
      reader_.stream().close();
    });
  }

  // Gives the staged copies their names, in the order of the destinations.
  FileCopyResult promote(const std::optional<TransferOpened>& opened) override {
    return abandoningOnFailure([&] {
      promoting_ = true;
      for (auto& slot : slots_) place(slot);
      return results(opened);
    });
  }

  // Nothing staged outlives a copy that is not promoted; copies already
  // promoted stay.
  void abandon() override {
    for (auto& slot : slots_)
      if (slot.writer && !(slot.outcome && slot.outcome->isCreated())) slot.writer->abandon();
    reader_.stream().close();
  }

 private:
  // Runs `body`; any failure gives up what is staged first, a cancellation
  // then ends as the reader's own.
  template <class Body>
  std::invoke_result_t<Body&> abandoningOnFailure(Body&& body) {
    try {
      return body();
    } catch (const CancellationError&) {
      abandon();
      throw SourceFileReaderError::cancelled();
    } catch (...) {
      abandon();
      throw;
    }
  }

  // Moves the slot on until its copy is placed, found, or waits for the
  // source's hash: a free name gets the copy (made, or promoted when it was
  // made already); a taken one is judged, and a different file sends the
  // copy to the next name.
  void place(Slot& slot) {
    while (!slot.done) {
      if (slot.writer && slot.copied && slot.writer->error()) return finish(slot, Outcome::failed(*slot.writer->error()));
      if (!slot.named && !(slot.named = takes(slot.candidate))) {
        if (!advance(slot)) return;
        continue;
      }
      // What stood free when the copy was staged is not looked at again
      // before the promotion: the exclusive rename finds what took the
      // name since, and only then is it judged.
      const bool lookedFree = std::exchange(slot.lookedFree, false);
      std::optional<Found> found;
      if (!(lookedFree && promoting_ && slot.copied)) found = lookAt(slot.candidate);
      if (found) {
        switch (judge(slot, *found)) {
          case Judgement::same:
            return finish(slot, Outcome::alreadyPresent());
          case Judgement::undecided:
            slot.waiting = true;
            return;
          case Judgement::unconfirmed:
            // What cannot be read may be the source: the path keeps it so,
            // unless a copy of the source is at hand to go beside it.
            if (slot.number == 1 && !slot.writer) return finish(slot, Outcome::existingUnconfirmed());
            break;
          case Judgement::differs:
            break;
        }
        if (slot.number == 1) slot.primaryDiffers = true;
        if (!advance(slot)) return;
        continue;
      }
      if (!slot.writer) {
        slot.writer = std::make_unique<DestinationFileWriter>(slot.candidate);
        if (!copier_.syncsFolders) slot.writer->leaveFolderSyncToCaller();
        return;
      }
      if (!slot.copied || !promoting_) {
        slot.lookedFree = true;
        return;
      }
      // A file that took the name meanwhile is judged next time round. The
      // copy bears the source's date since it was staged.
      if (slot.writer->promote(slot.candidate, std::nullopt)) {
        const auto& error = slot.writer->error();
        return finish(slot, error ? Outcome::failed(*error) : Outcome::created());
      }
    }
  }

  bool takes(const URL& url) const { return !naming_.takeName || naming_.takeName(url); }

  bool advance(Slot& slot) {
    if (slot.number >= FileCopier::nameLimit) {
      finish(slot, std::nullopt);
      return false;
    }
    slot.candidate = numberedName(slot.primary, ++slot.number);
    slot.named = false;
    return true;
  }

  void finish(Slot& slot, std::optional<Outcome> outcome) {
    // A copy made for a name that turned out to hold the source already,
    // or for which no name was left, is not kept.
    if (slot.writer && !(outcome && outcome->isCreated())) slot.writer->abandon();
    slot.outcome = std::move(outcome);
    slot.done = true;
  }

  Judgement judge(const Slot& slot, const Found& found) const {
    if (copier_.existingFilePolicy == ExistingFilePolicy::verifyBySize) {
      if (found.byteCount != reader_.byteCount()) return Judgement::differs;
      if (sameModificationDate(found.modified, sourceModified_) &&
          !(naming_.doubtsMatch && naming_.doubtsMatch(slot.candidate)))
        return Judgement::same;
    }
    if (!hash_) return Judgement::undecided;
    try {
      ContentHash there = ContentHash::ofFile(slot.candidate, static_cast<std::size_t>(copier_.chunkSize),
                                              copier_.makeHasher, reportingDestinationReads(progress_));
      return there.bytes == hash_->bytes ? Judgement::same : Judgement::differs;
    } catch (const ContentHashError& error) {
      if (std::holds_alternative<ContentHashError::Cancelled>(error.value())) throw SourceFileReaderError::cancelled();
      return Judgement::unconfirmed;
    }
  }

  // One pass over the source into the writers of `writing`, checked as the
  // policy says. A pass after the first reads the source afresh and must
  // find the content the first one hashed.
  void copyTo(const std::vector<Slot*>& writing, int pass) {
    std::vector<DestinationFileWriter*> writers;
    for (Slot* slot : writing) writers.push_back(slot->writer.get());
    auto check = [&](SourceFileReader& reader, const ContentHash& hash) {
      if (copier_.copiedFilePolicy == CopiedFilePolicy::verifySourceAndDestination)
        reader.confirmUnchanged(hash, progress_);
      if (copier_.copiedFilePolicy != CopiedFilePolicy::skipVerification)
        verifyDestinations(writers, hash, copier_, progress_);
    };
    if (pass == 0) {
      hash_ = copyChunks(reader_, writers, progress_);
      check(reader_, *hash_);
    } else {
      SourceFileReader again(content_, copier_.chunkSize, copier_.makeHasher);
      try {
        ContentHash hash = copyChunks(again, writers, progress_);
        if (hash.bytes != hash_->bytes) throw SourceFileReaderError::unstable();
        check(again, hash);
      } catch (...) {
        again.stream().close();
        throw;
      }
      again.stream().close();
    }
    // The copies take the source's date before their names, so that the
    // promotion is one rename.
    for (Slot* slot : writing) {
      slot->copied = true;
      slot->writer->stampModificationDate(sourceModified_);
    }
  }

  FileCopyResult results(const std::optional<TransferOpened>& opened) const {
    FileCopyResult result;
    result.hash = hash_;
    for (const auto& slot : slots_) {
      // A source found under a numbered name was kept there by an earlier
      // copy, which told of the other file then.
      const bool foundBeside = slot.outcome && std::holds_alternative<Outcome::AlreadyPresent>(slot.outcome->value);
      if (slot.primaryDiffers && !foundBeside)
        result.destinations.push_back({slot.primary, Outcome::differentFile(), std::nullopt});
      if (!slot.outcome) continue;
      DestinationCopyResult destination{slot.candidate, *slot.outcome, std::nullopt};
      if (destination.isCreated()) {
        std::optional<ArrivalTime> reference = opened ? opened->openedAt(slot.candidate) : std::nullopt;
        destination.arrived = arrivalTimeForFile(slot.candidate, reference);
      }
      result.destinations.push_back(std::move(destination));
    }
    return result;
  }

  const FileCopier copier_;
  std::shared_ptr<const SourceFileContent> content_;
  const FileCopier::Naming naming_;
  const CopyProgressHandler progress_;
  SourceFileReader reader_;
  std::optional<Date> sourceModified_;
  std::optional<ContentHash> hash_;
  std::vector<Slot> slots_;
  // Whether staged copies may take their names yet.
  bool promoting_ = false;
};

}  // namespace

StagedFileCopy::StagedFileCopy(std::unique_ptr<Work> work) : work_(std::move(work)) {}
StagedFileCopy::StagedFileCopy(StagedFileCopy&& other) noexcept
    : work_(std::move(other.work_)), ended_(std::exchange(other.ended_, true)) {}
StagedFileCopy& StagedFileCopy::operator=(StagedFileCopy&& other) noexcept {
  if (this != &other) {
    abandon();
    work_ = std::move(other.work_);
    ended_ = std::exchange(other.ended_, true);
  }
  return *this;
}
StagedFileCopy::~StagedFileCopy() { abandon(); }

FileCopyResult StagedFileCopy::promote(const std::optional<TransferOpened>& opened) {
  if (!work_ || ended_) throw std::logic_error("A staged copy is promoted once.");
  ended_ = true;
  return work_->promote(opened);
}

void StagedFileCopy::abandon() {
  if (!work_ || ended_) return;
  ended_ = true;
  work_->abandon();
}

URL numberedName(const URL& url, int number) {
  if (number <= 1) return url;
  const std::string numbered = numberedPath(url.lastPathComponent(), number);
  return AbsoluteURL::fromUnsafeURL(url.deletingLastPathComponent().appending(numbered, DirectoryHint::notDirectory))
      .fileURL();
}

FileCopyResult FileCopier::copy(std::shared_ptr<const SourceFileContent> content, const std::vector<URL>& destinations,
                                const std::optional<TransferOpened>& opened, const CopyProgressHandler& progress,
                                const Naming& naming) const {
  return stage(std::move(content), destinations, progress, naming).promote(opened);
}

StagedFileCopy FileCopier::stage(std::shared_ptr<const SourceFileContent> content,
                                 const std::vector<URL>& destinations, CopyProgressHandler progress,
                                 Naming naming) const {
  // A source that cannot be opened touches no destination.
  auto work = std::make_unique<Copy>(*this, std::move(content), std::move(naming), std::move(progress));
  work->stage(destinations);
  return StagedFileCopy(std::move(work));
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
