/*
 * Looks for copies of files on destination roots by hashing same-size candidates, and reports an
 * outcome per file and root. Both synchronous `verify` overloads rest on `checkCandidates`: the
 * survey one first reads the source to get the hash, the other uses a recorded hash. Files are
 * handled in order, and a copy that confirms an earlier file is withheld from later ones, through
 * index removal in the first and the `matched` sets in the second. The stream overload runs the
 * survey one on a detached task. Cancellation inside `checkCandidates` arrives as an exception,
 * which both overloads turn into a `cancelled` ending.
 */
#include "TransferCore/TransferVerifier.h"

#include <algorithm>
#include <set>

#include "Concurrency/Cancellation.h"
#include "Concurrency/Task.h"
#include "FileEnumeration/FileEnumeration.h"
#include "TransferCore/DestinationIndex.h"
#include "TransferCore/FileReader.h"
#include "TransferCore/SourceFileReader.h"

namespace pelora {

namespace {

// A run-wide byte total and the total its last progress event carried.
struct ProgressCounter {
  std::int64_t total = 0;
  std::int64_t reported = 0;

  // Adds `count`; answers whether an event is due.
  bool add(std::int64_t count, std::int64_t interval) {
    total += count;
    // With an interval of 8 MiB and full 1 MiB chunks, the eighth chunk makes an event due. A
    // remainder below the interval at the end of the run gives none.
    if (total - reported < interval) return false;
    // The next interval counts from the total just reported, not from a multiple of the interval:
    // with an interval of 8, totals of 5 and 10 report at 10, and the next event is due at 18.
    reported = total;
    return true;
  }
};

}  // namespace

VerifyOutcome TransferVerifier::checkCandidates(const std::vector<URL>& candidates,
                                                const std::optional<ContentHash>& expected, std::int64_t chunkSize,
                                                const MakeHasher& makeHasher,
                                                const std::function<void(std::int64_t)>& progress) {
  // The survey check comes here without a hash when no root had a candidate. The recorded check
  // deals with a missing hash itself and does not call this.
  if (!expected) return VerifyOutcome::absent();
  std::optional<URL> firstUnreadable;
  auto unreadable = [&](const URL& url) {
    // Only remembered, not returned: a later candidate that matches still wins over an unreadable
    // one.
    if (!firstUnreadable) firstUnreadable = url;
  };
  for (const URL& candidate : candidates) {
    std::optional<FileReader> reader;
    try {
      reader.emplace(candidate);
    } catch (const FileReaderError& error) {
      if (!std::holds_alternative<FileReaderError::SizeChanged>(error.value())) unreadable(candidate);
      continue;
    }
    auto hasher = makeHasher();
    bool complete = false;
    try {
      // The lower bound of 1 keeps a zero or negative `chunkSize` from asking for an empty read or
      // wrapping to a huge unsigned size.
      while (auto chunk = reader->read(static_cast<std::size_t>(std::max<std::int64_t>(chunkSize, 1)))) {
        if (isCancelled()) throw CancellationError();
        hasher->update(*chunk);
        if (progress) progress(static_cast<std::int64_t>(chunk->size()));
      }
      // Reached only when the read loop ended without an error, so the hash of a partly read file
      // is never compared.
      complete = true;
    } catch (const FileReaderError& error) {
      // A file that changed size while read is another file now.
      if (!std::holds_alternative<FileReaderError::SizeChanged>(error.value())) unreadable(candidate);
    }
    if (complete && hasher->finalize().bytes == expected->bytes) return VerifyOutcome::present(candidate);
  }
  if (firstUnreadable) return VerifyOutcome::unconfirmed(*firstUnreadable);
  return VerifyOutcome::absent();
}

AsyncStream<VerifyEvent> TransferVerifier::verify(SourceSurvey survey, std::vector<RootURL> destinations,
                                                  std::shared_ptr<const SourceContentProviding> contentProvider) const {
  auto [stream, continuation] = AsyncStream<VerifyEvent>::makeStream();
  // The task owns copies of the verifier, survey and roots and shares the provider, so it does not
  // depend on the caller's objects staying alive.
  auto task = Task<void>::detached([verifier = *this, survey = std::move(survey),
                                    destinations = std::move(destinations), contentProvider, continuation] {
    VerifySummary summary = verifier.verify(survey, destinations, *contentProvider,
                                            [&](const VerifyEvent& event) { continuation.yield(event); });
    // The synchronous overload has returned by now, whatever its ending, so `completed` follows
    // every other event.
    continuation.yield(VerifyEvent::completed(summary));
    continuation.finish();
  });
  continuation.onTermination([task](AsyncStreamTermination) { task.cancel(); });
  // The name comes from a structured binding, which is not moved implicitly on return, so the move
  // is spelled out.
  return std::move(stream);
}

VerifySummary TransferVerifier::verify(const SourceSurvey& survey, const std::vector<RootURL>& destinations,
                                       const SourceContentProviding& contentProvider,
                                       const std::function<void(const VerifyEvent&)>& emit) const {
  VerifySummary summary;
  std::vector<DestinationIndex> indexes;
  // `indexes[i]`, `candidates[i]` and `destinations[i]` must keep referring to the same root; the
  // loops below pair them by position.
  for (const RootURL& root : destinations) indexes.emplace_back(root);
  ProgressCounter sourceBytes, destinationBytes;

  auto end = [&](VerifyEnding ending) {
    summary.ending = ending;
    return summary;
  };

  for (const SourceFile& file : survey.included) {
    if (isCancelled()) return end(VerifyEnding::cancelled);
    emit(VerifyEvent::started(file));

    // Candidates on all roots are gathered before the source is opened, so that one source read
    // serves every root and is skipped when there is nothing to compare.
    std::vector<std::vector<URL>> candidates;
    bool anyCandidate = false;
    for (const auto& index : indexes) {
      // Copies claimed by earlier files are gone from the index. Two identical source files with a
      // single copy on a root therefore give `present` for the first and `absent` for the second.
      candidates.push_back(index.candidates(file));
      anyCandidate = anyCandidate || !candidates.back().empty();
    }

    std::optional<ContentHash> hash;
    if (anyCandidate) {
      try {
        SourceFileReader reader(contentProvider.requireContent(file), chunkSize, makeHasher);
        // Closes the stream on every way out of the block, exceptions included. It is declared
        // after `reader`, so it is destroyed first, while the stream it refers to still exists.
        struct Closing {
          SourceFileStream& stream;
          ~Closing() { stream.close(); }
        } closing{reader.stream()};
        while (auto chunk = reader.next()) {
          // Thrown as a reader error so that cancellation takes the same path as read failures;
          // the handler tells it apart before anything is counted as failed.
          if (isCancelled()) throw SourceFileReaderError::cancelled();
          if (sourceBytes.add(static_cast<std::int64_t>(chunk->size()), progressInterval))
            emit(VerifyEvent::progress(file, CopyProgress::sourceRead(sourceBytes.total)));
        }
        // The candidates were chosen by the surveyed size.
        if (reader.bytesRead() != file.byteCount)
          throw SourceFileReaderError::truncated(file.byteCount, reader.bytesRead());
        hash = reader.contentHash();
      } catch (const SourceFileReaderError& error) {
        FileCopyError failure(error, file.url());
        if (std::holds_alternative<FileCopyError::Cancelled>(failure.value())) return end(VerifyEnding::cancelled);
        // The failure is counted and sent before availability is checked, so the file that
        // revealed a vanished source still appears in the summary and events.
        ++summary.failed;
        emit(VerifyEvent::finished(file, VerifyResult::failed(std::move(failure))));
        if (!contentProvider.isAvailable(survey.root)) return end(VerifyEnding::sourceRemoved);
        continue;
      }
    }

    std::vector<DestinationVerifyResult> results;
    try {
      for (std::size_t i = 0; i < indexes.size(); ++i) {
        VerifyOutcome outcome =
            checkCandidates(candidates[i], hash, chunkSize, makeHasher, [&](std::int64_t count) {
              if (destinationBytes.add(count, progressInterval))
                emit(VerifyEvent::progress(file, CopyProgress::destinationRead(destinationBytes.total)));
            });
        // A copy confirms one source file only.
        if (const auto* present = std::get_if<VerifyOutcome::Present>(&outcome.value))
          indexes[i].remove(present->url, file.byteCount);
        results.push_back({destinations[i], std::move(outcome)});
      }
    } catch (const CancellationError&) {
      // Outcomes already gathered for this file on earlier roots are dropped uncounted.
      return end(VerifyEnding::cancelled);
    }
    // Must come before the event, which moves `results` away.
    summary.add(results, file);
    emit(VerifyEvent::finished(file, VerifyResult::checked(std::move(results))));
  }
  return end(VerifyEnding::completed);
}

VerifySummary TransferVerifier::verify(const std::vector<ExpectedFile>& expected,
                                       const std::vector<RootURL>& destinations,
                                       const std::function<void(const VerifyEvent&)>& onEvent) const {
  VerifySummary summary;
  std::vector<std::optional<DestinationIndex>> indexes(destinations.size());
  // The copies that have confirmed an earlier file, per root. They are kept apart from the index
  // because a copy can be confirmed at its place before that root has an index.
  std::vector<std::set<URL>> matched(destinations.size());
  ProgressCounter destinationBytes;

  for (const ExpectedFile& file : expected) {
    if (isCancelled()) {
      summary.ending = VerifyEnding::cancelled;
      return summary;
    }
    onEvent(VerifyEvent::started(file.file));
    auto progress = [&](std::int64_t count) {
      if (destinationBytes.add(count, progressInterval))
        onEvent(VerifyEvent::progress(file.file, CopyProgress::destinationRead(destinationBytes.total)));
    };

    std::vector<DestinationVerifyResult> results;
    try {
      for (std::size_t i = 0; i < destinations.size(); ++i) {
        URL place = file.path.resolved(destinations[i]);
        // What lies at the expected place: nothing, or a regular file of a
        // known size. A copy matched to an earlier file counts as nothing.
        std::optional<std::int64_t> sizeThere;
        if (!matched[i].contains(place)) {
          try {
            // A folder or other special item, a missing item and one whose values cannot be read
            // all leave `sizeThere` empty.
            auto values = resourceValues(place, {URLResourceKey::isRegularFile, URLResourceKey::fileSize});
            if (values.isRegularFile == true) sizeThere = values.fileSize;
          } catch (const FileError&) {
          }
        }
        // An empty optional never equals a number, so a missing file does not pass for a copy of a
        // 0-byte one.
        const bool sameSizeThere = sizeThere == file.file.byteCount;

        VerifyOutcome result = VerifyOutcome::absent();
        if (!file.hash) {
          // Without a hash there is no search elsewhere, a file of another size is `absent` rather
          // than `changed`, and the place is not added to `matched`.
          result = sameSizeThere ? VerifyOutcome::unconfirmed(place) : VerifyOutcome::absent();
        } else {
          std::vector<URL> atPlace;
          if (sameSizeThere) atPlace.push_back(place);
          // With nothing of the right size at the place the list is empty and the answer is
          // `absent`, which leads on to the search.
          VerifyOutcome first = checkCandidates(atPlace, file.hash, chunkSize, makeHasher, progress);
          if (std::holds_alternative<VerifyOutcome::Present>(first.value)) {
            result = first;
          } else {
            if (!indexes[i]) indexes[i].emplace(destinations[i]);
            std::vector<URL> elsewhere;
            // The place itself was just checked, and copies in `matched` belong to earlier files.
            for (auto& candidate : indexes[i]->candidates(file.file))
              if (candidate != place && !matched[i].contains(candidate)) elsewhere.push_back(std::move(candidate));
            VerifyOutcome search = checkCandidates(elsewhere, file.hash, chunkSize, makeHasher, progress);
            // A confirmed copy elsewhere wins, then an unreadable file at the place, then an
            // unreadable one elsewhere. Otherwise, for an expected 4,000 bytes, a 3,000-byte file
            // at the place gives `changed` and an empty place gives `absent`.
            if (std::holds_alternative<VerifyOutcome::Present>(search.value))
              result = search;
            else if (first.isUnconfirmed())
              result = first;
            else if (search.isUnconfirmed())
              result = search;
            else
              result = sizeThere ? VerifyOutcome::changed(place) : VerifyOutcome::absent();
          }
          // Claims the copy wherever it was found, at its place or elsewhere, so later files pass
          // over it on this root.
          if (const auto* present = std::get_if<VerifyOutcome::Present>(&result.value))
            matched[i].insert(present->url);
        }
        results.push_back({destinations[i], std::move(result)});
      }
    } catch (const CancellationError&) {
      summary.ending = VerifyEnding::cancelled;
      return summary;
    }
    // Counted first, since the event takes `results` over.
    summary.add(results, file.file);
    onEvent(VerifyEvent::finished(file.file, VerifyResult::checked(std::move(results))));
  }
  summary.ending = VerifyEnding::completed;
  return summary;
}

}  // namespace pelora
