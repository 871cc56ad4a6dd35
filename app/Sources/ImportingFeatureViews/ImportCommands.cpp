#include "ImportingFeatureViews/ImportCommands.h"

namespace pelora {

void ImportCommand::perform() {
  if (store) store->send(ImportingFeature::dialog{ImportDialogFeature::importCommand{}});
}

void ImportFilesCommand::perform() {
  if (store) store->send(ImportingFeature::dialog{ImportDialogFeature::importFilesCommand{}});
}

}  // namespace pelora
