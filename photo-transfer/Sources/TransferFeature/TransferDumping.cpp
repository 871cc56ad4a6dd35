#include "TransferFeature/TransferDumping.h"

#include <algorithm>

namespace pelora {

namespace {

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

void Dumper<SurveySelection>::dump(std::string& out, const SurveySelection& selection) {
  out += "SurveySelection(survey: ";
  dumpInto(out, selection.survey);
  out += ", urls: ";
  std::vector<std::string> urls;
  for (const auto& url : selection.urls) urls.push_back(url.absoluteString());
  std::sort(urls.begin(), urls.end());
  dumpInto(out, urls);
  out += ", anchor: ";
  dumpInto(out, selection.anchor ? std::optional<std::string>(selection.anchor->absoluteString()) : std::nullopt);
  out += ')';
}

}  // namespace pelora
