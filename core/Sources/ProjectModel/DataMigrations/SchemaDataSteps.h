// The data steps of three schema migrations, run on the migration's
// connection inside its transaction: the first error ends the step and with
// it the migration, which then leaves no change.
#pragma once

#include <span>
#include <cstdint>

#include "PipelineModel/PipelineDocument.h"

namespace pelora {

class Connection;

// The pipeline document of a photo, stored in its first layout or in the
// current one, in the current form. A current document is returned as it
// is. A first-layout document ({"currentPipelineDescriptor": {"input",
// "formation"}, "supportedPipelineDescriptors": [...]}) keeps its current
// pipeline when that pipeline exists today and the size, truncated to whole
// pixels, is positive; its options are the distinct inputs of the supported
// pipelines, in the order of PipelineInputType::allValues(), each with that
// size. A current input that no supported pipeline names is offered as well,
// so that the document stays whole. Otherwise the result is the empty
// document. Throws the DecodingError of the first layout when the text is in
// neither.
PipelineDocument upgradeV1PipelineDocument(std::span<const std::uint8_t> text, double orientedWidth,
                                           double orientedHeight);

// "v2": every photo's pipeline document rewritten in the current form. A row
// without a document or a readable size keeps its document.
void upgradePipelineDocuments(Connection& connection);

// "v7 create adjustmentVersions": each photo whose pipeline document has its
// option list and a current pipeline gets one current adjustment version
// carrying its edit documents; a photo without document or option list loses
// its document. The legacy documents are carried as read, parsed and written
// again.
void createFirstAdjustmentVersions(Connection& connection);

// "v45 add importFolders": links every import item without a folder to the
// folder that directly contains its file (the batch root joined with the
// item's path, else the current URL of its legacy photo source), registering
// that folder and every folder up to the batch root, and hands the batch's
// bookmark to the root's folder. Items whose file cannot be found keep no
// folder.
void assignImportFolders(Connection& connection);

}  // namespace pelora
