#include "TransferFeature/SourcePickerFeature.h"

#include <algorithm>

#include "TransferFeature/TransferPreferenceKeys.h"

namespace pelora {

SourcePickerFeature::State::State(std::optional<SourceRoot> selection, std::vector<URL> folders)
    : folders(std::move(folders)), selection(std::move(selection)), lastUsedFolder(lastUsedTransferSourceFolder()) {
  if (auto remembered = lastUsedFolder.get();
      remembered && std::find(this->folders.begin(), this->folders.end(), *remembered) == this->folders.end())
    this->folders.push_back(*remembered);
}

Effect<SourcePickerFeature::Action> SourcePickerFeature::reduce(State&, const Action&) const { return {}; }

PELORA_ACTION_DEFINITION(SourcePickerFeature)
PELORA_STATE_DEFINITION(SourcePickerFeature)

}  // namespace pelora
