// HEIF photos whose information was read while their decode turned them
// twice: the container's turn (libheif's), then the EXIF Orientation that
// repeats it. Phones' portraits were stored with the sideways size of that
// decode, or, where only the container turned them, with a metadata reading
// that missed the turn. The decode and the reading now agree, so the stored
// information of such a photo no longer matches what its file gives: it is
// read again, its edits kept, and its proxies (named with the decode's
// revision) are made anew.
#pragma once

#include <cstdint>
#include <set>

#include "ImageMetadata/ImageMetadata.h"
#include "PipelineModel/PipelineDocument.h"

namespace pelora {

class Connection;
struct ItemReImporter;

// Whether the information of a HEIF item tells of the decode that turned it
// twice: the size a display-domain option of its pipeline offers is the size
// its metadata shows with the two sides exchanged (a square shows nothing).
// A photo read now never matches, so reading it again ends the matching.
bool wasReadTurnedTwice(const ImageMetadata& metadata, const PipelineDocument& document);
// The same, where the pipeline holds what is wrong: the offered size is that
// of the stored pixels themselves, as the decode that turned them back gave
// it. Processing alone mends that; metadata that missed the turn takes a
// reading of the file.
bool wasDecodedSideways(const ImageMetadata& metadata, const PipelineDocument& document);

// The processed HEIF items of the project whose information matches: files
// by `wasReadTurnedTwice`, photo-library assets (whose metadata a re-import
// does not read) by `wasDecodedSideways`. An item whose stored information
// does not decode is not among them.
std::set<std::int64_t> itemsReadTurnedTwice(Connection& connection);

// Reads those items again with `reImporter`, once an engine run starts: their
// metadata now, and the rest by the processing queue. Never throws: a
// cancelled run ends it, and a failure is logged (the next run looks again).
void readTurnedHEIFItemsAgain(const ItemReImporter& reImporter);

}  // namespace pelora
