// How the two look lists take drops: a look dragged in this application
// (from a row of the organised list or from a slot) or look documents from
// outside, also as the file URLs file managers send. Each drag event finds
// the list's target under the pointer, as the rows stand then; a drag over
// no target is refused there. After a drop the same drag is refused until it
// leaves or a new one enters. `Target` is where a drop lands: a slot's
// shortcut, or a place in the organised list.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "DetailEditorFeature/LookList/DraggedLook.h"
#include "DetailEditorFeature/LookList/LookRow.h"
#include "TypedDrop/TypedDrop.h"

namespace pelora {

template <class Target>
struct LookListDropState {
  // What hovers the list: a look of this application, or documents from
  // outside (none: the look).
  struct DragSource {
    std::optional<std::int64_t> lookId;
  };
  // The drop as it would land now.
  struct Drop {
    DragSource source;
    Target target;
  };

  std::optional<Drop> currentDrop;
  bool dropComplete = false;
};

template <class Target>
class LookListDropDelegate final : public TypedDropDelegate {
 public:
  using State = LookListDropState<Target>;
  using Drop = typename State::Drop;

  // `targetAt` finds the target at a height in the list's coordinates;
  // `perform` lands a drop that ended the drag and answers whether it was
  // taken; `changed` shows the current drop.
  LookListDropDelegate(std::shared_ptr<State> state, std::function<std::optional<Target>(double y)> targetAt,
                       std::function<bool(const Drop&, const DropInfo&)> perform, std::function<void()> changed)
      : state_(std::move(state)), targetAt_(std::move(targetAt)), perform_(std::move(perform)), changed_(std::move(changed)) {}

  std::vector<UTType> contentTypes() const override { return {draggedLookType(), lookDocumentType(), UTType::fileURL()}; }
  bool validateDrop(const DropInfo& info) override { return dragSource(info).has_value(); }
  void dropEntered(const DropInfo& info) override {
    state_->dropComplete = false;
    setCurrentDrop(dropUnderPointer(info));
  }
  std::optional<DropProposal> dropUpdated(const DropInfo& info) override {
    if (state_->dropComplete) return DropProposal{DropOperation::cancel};
    setCurrentDrop(dropUnderPointer(info));
    return DropProposal{DropOperation::move};
  }
  void dropExited(const DropInfo&) override {
    setCurrentDrop(std::nullopt);
    state_->dropComplete = false;
  }
  bool performDrop(const DropInfo& info) override {
    if (!state_->currentDrop) return false;
    const Drop drop = *state_->currentDrop;
    state_->dropComplete = true;
    setCurrentDrop(std::nullopt);
    clearDraggedLook();
    return perform_(drop, info);
  }

 private:
  std::optional<typename State::DragSource> dragSource(const DropInfo& info) const {
    if (auto dragged = inApplicationDraggedLookId(info)) return typename State::DragSource{dragged};
    if (hasLookDocuments(info)) return typename State::DragSource{};
    return std::nullopt;
  }
  std::optional<Drop> dropUnderPointer(const DropInfo& info) const {
    auto source = dragSource(info);
    if (!source) return std::nullopt;
    auto target = targetAt_(info.location().y);
    if (!target) return std::nullopt;
    return Drop{std::move(*source), std::move(*target)};
  }
  void setCurrentDrop(std::optional<Drop> drop) {
    state_->currentDrop = std::move(drop);
    changed_();
  }

  std::shared_ptr<State> state_;
  std::function<std::optional<Target>(double y)> targetAt_;
  std::function<bool(const Drop&, const DropInfo&)> perform_;
  std::function<void()> changed_;
};

}  // namespace pelora
