// The live export client's work: preparing a batch (every destination worked
// out before anything is rendered), running it into a stream of statuses,
// and encoding one photo to bytes.
#pragma once

#include <memory>
#include <string>

#include "ExportClient/ExportClient.h"
#include "ExportClient/Internal/ImageWriterService.h"

namespace pelora {

// (`fileExtension` of a data format: ExportSettingsModel/ExportFormat.h.)

// Every destination of the batch, below its base folder. Throws the path
// resolver's error (ExportPathResolver::InvalidTemplate, UnusablePath,
// TokenProbing::ProbeExhausted).
ExportBatchRequest::Prepared prepareBatch(const ExportBatchRequest& request);

// How many photos a batch exports at once: one per core this process may run
// on, at most four, since each holds its full-size image in memory.
std::size_t exportConcurrency();

// The batch run: yields its statuses and finishes the stream, with the
// first error when one ends it. Checks for cancellation before each file
// and before each file takes its final name. Photos are worked on several
// at a time but started, named and counted in order; a failed photo ends
// the batch with the photos before it written and none after it.
void runExportBatch(const ExportBatchRequest& request, const AsyncStream<ExportBatchStatus>::Continuation& continuation,
                    const ImageWriterService& writer);

// The item encoded through a temporary file, which is removed.
Data exportRender(const ExportRenderRequest& request, const ImageWriterService& writer);

// The live client over one writer.
ExportClient liveExportClient(std::shared_ptr<const ImageWriterService> writer);

}  // namespace pelora
