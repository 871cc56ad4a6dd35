// The look keys of the photo editor panel: a heading naming the open photo's
// look, one key per number-row look shortcut the mode offers, the base-look
// key and the keys that step to the previous and the next look. Each key
// carries its shortcut's key as its label and help. A pure view: it shows
// what it is given and reports presses through its callbacks, never on its
// own; the labels follow the keyboard layout of where it stands.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QWidget>

#include "EditingComponents/ResolvedLook.h"
#include "ProjectModel/LooksList.h"
#include "SettingsModel/PreferenceKeys.h"

class QBoxLayout;

namespace pelora {

class ChicletHeaderLabel;
class LookChicletButton;

class LooksButtonPanel : public QWidget {
 public:
  struct Content {
    // The open photo's look; absent, or without reference, for the base look.
    std::optional<SelectedLook> selectedLook;
    std::vector<LookListItem> items;
    NumberRowMode numberRowMode = NumberRowMode::preferRatings;
  };
  struct Callbacks {
    // A look's id, or none for the base look.
    std::function<void(std::optional<std::int64_t>)> onLookSelected;
    std::function<void()> onNextLook;
    std::function<void()> onPreviousLook;
  };

  LooksButtonPanel(Content content, Callbacks callbacks, QWidget* parent = nullptr);
  ~LooksButtonPanel() override;
  // Shows other content; calls nothing.
  void setContent(Content content);
  const Content& content() const { return content_; }

  ChicletHeaderLabel* heading() const { return heading_; }
  // The numbered keys in order, with their shortcuts.
  const std::vector<std::pair<LookShortcut, LookChicletButton*>>& lookButtons() const { return lookButtons_; }
  LookChicletButton* baseLookButton() const { return base_; }
  LookChicletButton* previousLookButton() const { return previous_; }
  LookChicletButton* nextLookButton() const { return next_; }

 protected:
  bool event(QEvent* event) override;

 private:
  // Builds the block of look keys for the content's mode.
  void buildKeys();
  void refresh();

  Content content_;
  Callbacks callbacks_;
  ChicletHeaderLabel* heading_;
  QBoxLayout* keysRow_;
  QWidget* block_ = nullptr;
  std::optional<NumberRowMode> builtMode_;
  std::vector<std::pair<LookShortcut, LookChicletButton*>> lookButtons_;
  LookChicletButton* base_ = nullptr;
  LookChicletButton* previous_;
  LookChicletButton* next_;
};

}  // namespace pelora
