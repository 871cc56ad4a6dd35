// How the transfer form's tests and issues write the engine's values that
// have no coding of their own: briefly, by what tells them apart.
#pragma once

#include <string>

#include "Dumping/Dump.h"
#include "TransferCamera/CameraFiles.h"
#include "TransferCore/DestinationVolumes.h"
#include "TransferCore/FileDelivery.h"
#include "TransferCore/SourceFile.h"
#include "TransferCore/SourceRoot.h"
#include "TransferCore/SourceSurvey.h"
#include "TransferCore/TransferEvents.h"
#include "TransferCore/TransferOpened.h"
#include "TransferCore/TransferSummary.h"
#include "TransferFeature/SurveySelection.h"
#include "TransferModel/SourceCameraClient.h"

namespace pelora {

// Declares the full specialization of `Dumper` for one type; the body of `dump` is defined in
// TransferDumping.cpp. A type listed here without a definition there compiles, but fails to link
// once it is dumped.
#define PELORA_TRANSFER_DUMPER(Type)                   \
  template <>                                          \
  struct Dumper<Type> {                                \
    static void dump(std::string& out, const Type& v); \
  };

// Code that dumps one of these types must include this header first: a specialization has to be
// declared before the use that would otherwise instantiate the general template. The order of the
// entries does not matter.
PELORA_TRANSFER_DUMPER(SourceRoot)
PELORA_TRANSFER_DUMPER(SourceVolume)
PELORA_TRANSFER_DUMPER(SourceSurvey)
PELORA_TRANSFER_DUMPER(ConnectedCamera)
PELORA_TRANSFER_DUMPER(CameraListingProgress)
PELORA_TRANSFER_DUMPER(DestinationVolumes)
PELORA_TRANSFER_DUMPER(TransferOpened)
PELORA_TRANSFER_DUMPER(TransferDelivery)
PELORA_TRANSFER_DUMPER(TransferRecordingFailure)
PELORA_TRANSFER_DUMPER(TransferSummary)
PELORA_TRANSFER_DUMPER(SurveySelection)
PELORA_TRANSFER_DUMPER(SourceFile)
PELORA_TRANSFER_DUMPER(FileDelivery)
PELORA_TRANSFER_DUMPER(FileDelivery::ID)
PELORA_TRANSFER_DUMPER(TransferEvent)

#undef PELORA_TRANSFER_DUMPER

}  // namespace pelora
