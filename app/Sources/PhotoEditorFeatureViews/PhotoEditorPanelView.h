// The photo editor panel of a project window's inspector: three lined
// sections (the scopes of the photo, its balance keys, its look keys) over
// the Develop Further button. It shows the working set's primary photo as
// the panel's state holds it and turns every press into one of the panel's
// actions; it changes nothing itself. The balance keys are built afresh for
// each new edit row of the primary photo.
#pragma once

#include <array>
#include <memory>
#include <optional>

#include <QWidget>

#include "Concurrency/ObservationToken.h"
#include "FeatureStore/Store.h"
#include "PhotoEditorFeature/PhotoEditorPanelFeature.h"

class QLabel;

namespace pelora {

class BalanceButtonPanel;
class HoverButton;
class LooksButtonPanel;
class PrimaryActionButton;
class ScopesView;

class PhotoEditorPanelView : public QWidget {
 public:
  using Store = StoreView<PhotoEditorPanelFeature::State, PhotoEditorPanelFeature::Action>;
  explicit PhotoEditorPanelView(Store store, QWidget* parent = nullptr);
  ~PhotoEditorPanelView() override;

  // The balance and look values the panel shows for a photo: its own, or
  // for a photo without stored values those of the default document in
  // its context; without a photo or context the display context at 0, 0.
  static BalanceContext shownContext(const std::optional<ResolvedPhoto>& photo);
  static BalanceValues shownValues(const std::optional<ResolvedPhoto>& photo);

  // The parts, for tests.
  HoverButton* scopesToggle() const { return scopesToggle_; }
  qreal scopesToggleRotation() const;
  const std::array<HoverButton*, 3>& scopeButtons() const { return scopeButtons_; }
  // Whether a scope button is drawn in the secondary level.
  bool isScopeButtonSecondary(ScopeKind kind) const;
  QWidget* scopesContent() const { return scopesContent_; }
  QLabel* scopesPlaceholder() const { return placeholder_; }
  ScopesView* scopesView() const { return scopesView_; }
  HoverButton* balanceResetButton() const { return reset_; }
  BalanceButtonPanel* balancePanel() const { return balance_; }
  QWidget* looksCommandCaption() const { return commandCaption_; }
  HoverButton* manageButton() const { return manage_; }
  LooksButtonPanel* looksPanel() const { return looks_; }
  PrimaryActionButton* developButton() const { return develop_; }

 private:
  struct Shown;
  void present(const Shown& shown);
  void showBalance(const Shown& shown);
  // Asks for the tables of the project's looks to be loaded ahead, once for
  // each list of looks the window holds.
  void preloadLooks(const LooksList::Value& looks);

  Store store_;
  HoverButton* scopesToggle_;
  std::array<HoverButton*, 3> scopeButtons_{};
  QWidget* scopesContent_;
  QLabel* placeholder_;
  ScopesView* scopesView_;
  HoverButton* reset_;
  QWidget* balanceHolder_;
  BalanceButtonPanel* balance_ = nullptr;
  std::optional<std::optional<std::int64_t>> balanceIdentity_;
  QWidget* commandCaption_;
  HoverButton* manage_;
  LooksButtonPanel* looks_;
  PrimaryActionButton* develop_;
  ObservationToken observation_;
  std::optional<LooksList::Value> preloadedLooks_;
};

}  // namespace pelora
