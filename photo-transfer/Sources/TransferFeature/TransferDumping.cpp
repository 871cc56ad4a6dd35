/*
 * Appends short text forms of the transfer engine's values to a string the caller owns. Each
 * dumper writes its own punctuation and hands the parts to `dumpInto`, so nested values such as a
 * delivery inside an event go through their own dumpers. Files are reduced to their URLs and some
 * lists to a count, so two values that differ only in what is left out give the same text.
 */
#include "TransferFeature/TransferDumping.h"

#include <algorithm>
#include <type_traits>
#include <variant>

namespace pelora {

namespace {

// Writes a labelled list without a trailing separator; an empty list under `excluded` reads
// `excluded: []`.
void files(std::string& out, const char* label, const std::vector<SourceFile>& list) {
  out += label;
  out += ": [";
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out += ", ";
    dumpInto(out, list[i].url().absoluteString());
  }
  out += ']';
}

}  // namespace

void Dumper<SourceRoot>::dump(std::string& out, const SourceRoot& root) {
  // A root is taken to be either a folder or a camera: when `folderRoot()` gives null,
  // `cameraSource()` is dereferenced without a test. A third kind of root would need a branch of
  // its own here.
  if (const auto* folder = root.folderRoot()) {
    out += ".folder(";
    dumpInto(out, folder->rawValue());
  } else {
    out += ".camera(";
    dumpInto(out, *root.cameraSource());
  }
  out += ')';
}

void Dumper<SourceVolume>::dump(std::string& out, const SourceVolume& volume) {
  out += "SourceVolume(";
  dumpInto(out, volume.url.absoluteString());
  out += ')';
}

// The three file lists are told apart by their labels, and each keeps the survey's order, so a
// change of order shows in the text as well.
void Dumper<SourceSurvey>::dump(std::string& out, const SourceSurvey& survey) {
  out += "SourceSurvey(root: ";
  dumpInto(out, survey.root);
  out += ", ";
  files(out, "included", survey.included);
  out += ", ";
  files(out, "excluded", survey.excluded);
  out += ", ";
  files(out, "previouslyTransferred", survey.previouslyTransferred);
  out += ')';
}

void Dumper<ConnectedCamera>::dump(std::string& out, const ConnectedCamera& camera) {
  out += "ConnectedCamera(id: ";
  dumpInto(out, camera.id);
  out += ", name: ";
  dumpInto(out, camera.name);
  out += ')';
}

void Dumper<CameraListingProgress>::dump(std::string& out, const CameraListingProgress& progress) {
  out += "CameraListingProgress(listed: ";
  dumpInto(out, progress.listedFileCount);
  out += ", reported: ";
  dumpInto(out, progress.reportedFileCount);
  out += ')';
}

// Each volume is written as its URL, then ` free: ` and ` roots: `, with a comma between volumes
// but not between the fields of one.
void Dumper<DestinationVolumes>::dump(std::string& out, const DestinationVolumes& volumes) {
  out += "DestinationVolumes([";
  for (std::size_t i = 0; i < volumes.volumes.size(); ++i) {
    const auto& volume = volumes.volumes[i];
    if (i) out += ", ";
    dumpInto(out, volume.url.absoluteString());
    out += " free: ";
    dumpInto(out, volume.free);
    out += " roots: ";
    dumpInto(out, volume.roots);
  }
  out += "])";
}

void Dumper<TransferOpened>::dump(std::string& out, const TransferOpened& opened) {
  out += "TransferOpened(";
  dumpInto(out, opened.runID);
  out += ')';
}

void Dumper<TransferDelivery>::dump(std::string& out, const TransferDelivery& delivery) {
  out += "TransferDelivery(";
  dumpInto(out, delivery.runID);
  out += ", files: ";
  // Only the number of deliveries is written, which keeps a run of many files to one short line.
  // The cast turns the `size_t` into a fixed signed type, the same on every platform, before
  // `dumpInto` is chosen for it.
  dumpInto(out, static_cast<std::int64_t>(delivery.deliveries.size()));
  out += ", status: ";
  dumpInto(out, delivery.status);
  out += ')';
}

void Dumper<TransferRecordingFailure>::dump(std::string& out, const TransferRecordingFailure& failure) {
  out += "TransferRecordingFailure(";
  dumpInto(out, failure.runID);
  out += ", message: ";
  dumpInto(out, failure.message);
  out += ')';
}

void Dumper<TransferSummary>::dump(std::string& out, const TransferSummary& summary) {
  out += "TransferSummary(transferred: ";
  dumpInto(out, summary.transferred);
  out += ", skipped: ";
  dumpInto(out, summary.skipped);
  out += ", failed: ";
  dumpInto(out, summary.failed);
  out += ", status: ";
  dumpInto(out, summary.status);
  out += ')';
}

// `current` and the counts are left out because they follow from the survey and the picks.
void Dumper<SurveySelection>::dump(std::string& out, const SurveySelection& selection) {
  out += "SurveySelection(survey: ";
  dumpInto(out, selection.survey);
  out += ", urls: ";
  std::vector<std::string> urls;
  for (const auto& url : selection.urls) urls.push_back(url.absoluteString());
  // An `unordered_set` has no fixed iteration order; sorting makes equal selections give equal
  // text.
  std::sort(urls.begin(), urls.end());
  dumpInto(out, urls);
  out += ", anchor: ";
  // The anchor is turned into an optional string, so it is written as a URL's text like the picks,
  // and a missing anchor still shows as an empty optional.
  dumpInto(out, selection.anchor ? std::optional<std::string>(selection.anchor->absoluteString()) : std::nullopt);
  out += ')';
}

void Dumper<SourceFile>::dump(std::string& out, const SourceFile& file) {
  out += "SourceFile(";
  dumpInto(out, file.url().absoluteString());
  out += ')';
}

void Dumper<FileDelivery::ID>::dump(std::string& out, const FileDelivery::ID& id) {
  out += "FileDelivery.ID(";
  dumpInto(out, id.runID);
  out += ", ";
  dumpInto(out, id.url.absoluteString());
  out += ')';
}

void Dumper<FileDelivery>::dump(std::string& out, const FileDelivery& delivery) {
  // Indexed by the position of the verdict's variant alternative, so the names must stay in the
  // order the alternatives are declared in: index 2 gives `incomplete`. Adding or moving an
  // alternative means changing this table with it.
  static constexpr const char* verdicts[] = {"copied", "skipped", "incomplete", "failed"};
  out += "FileDelivery(";
  dumpInto(out, delivery.file);
  out += ", verdict: .";
  out += verdicts[delivery.verdict.value.index()];
  out += ", destinations: [";
  for (std::size_t i = 0; i < delivery.destinations.size(); ++i) {
    if (i) out += ", ";
    // A destination appears by its id alone; what happened at each one is not in the text, only
    // the verdict for the whole file.
    dumpInto(out, delivery.destinations[i].id());
  }
  out += "])";
}

// Each branch writes the case name with its opening parenthesis and the payload; the closing one
// is shared, after the chain. The last branch takes whatever is left, so a new alternative with a
// `failure` member would be written as `.unrecorded` unless it gets its own branch.
void Dumper<TransferEvent>::dump(std::string& out, const TransferEvent& event) {
  std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, TransferEvent::Opened>) {
          out += ".opened(";
          dumpInto(out, e.opening);
        } else if constexpr (std::is_same_v<E, TransferEvent::Started>) {
          out += ".started(";
          dumpInto(out, e.file);
        } else if constexpr (std::is_same_v<E, TransferEvent::Progress>) {
          static constexpr const char* kinds[] = {"sourceRead", "destinationRead", "destinationWritten"};
          out += ".progress(";
          dumpInto(out, e.file);
          out += ", .";
          out += kinds[static_cast<int>(e.progress.kind)];
          out += '(';
          dumpInto(out, e.progress.byteCount);
          out += ')';
        } else if constexpr (std::is_same_v<E, TransferEvent::Finished>) {
          out += ".finished(";
          dumpInto(out, e.delivery);
        } else if constexpr (std::is_same_v<E, TransferEvent::Delivered>) {
          out += ".delivered(";
          dumpInto(out, e.delivery);
        } else {
          out += ".unrecorded(";
          dumpInto(out, e.failure);
        }
        out += ')';
      },
      event.value);
}

}  // namespace pelora
