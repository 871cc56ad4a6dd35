// What a row of the edit list shows of its editor panel, knowing only its
// own id: the panel itself, its "Reset" and "Enabled" entries, the dimming
// of a disabled row and the auditioning title. Each finds the panel in the
// layer editors' store by the row's id and switches between its two looks
// as soon as that panel is added or removed. None sends actions of its own:
// what the user does travels through the panel's store.
#pragma once

#include <optional>

#include <QWidget>

#include "Concurrency/ObservationToken.h"
#include "DetailEditorFeature/EditList/LayerEditorsFeature.h"
#include "FeatureStore/Store.h"

class QGraphicsOpacityEffect;
class QLabel;

namespace pelora {

using LayerEditorsStore = StoreView<LayerEditorsFeature::State, LayerEditorsFeature::Action>;
using LayerPanelStore = StoreView<LayerEditorsFeature::Editor::State, LayerEditorsFeature::Editor::Action>;

// The panel of `id` in the store, while there is one.
std::optional<LayerPanelStore> layerPanel(const LayerEditorsStore& store, const EditLayer::ID& id);

// The base of the five: follows whether the store holds the panel of `id`.
class LayerPanelFollower : public QWidget {
 public:
  const EditLayer::ID& layerID() const { return id_; }
  bool hasPanel() const { return hasPanel_; }

 protected:
  LayerPanelFollower(EditLayer::ID id, LayerEditorsStore store, QWidget* parent);
  // Starts following; call once, from the final class's constructor.
  void follow();
  // Called now and whenever the panel comes or goes.
  virtual void showPanel(const std::optional<LayerPanelStore>& panel) = 0;
  const LayerEditorsStore& store() const { return store_; }

 private:
  EditLayer::ID id_;
  LayerEditorsStore store_;
  bool hasPanel_ = false;
  ObservationToken presence_;
};

// The panel's editor, 10 points in on every edge and 6 more at the bottom;
// without a panel, the placeholder "Editor is not loaded".
class LayerEditorsView final : public LayerPanelFollower {
 public:
  LayerEditorsView(EditLayer::ID id, LayerEditorsStore store, QWidget* parent = nullptr);
  // The editor or the placeholder.
  QWidget* content() const { return content_; }

 private:
  void showPanel(const std::optional<LayerPanelStore>& panel) override;
  QWidget* content_ = nullptr;
};

// The panel's "Reset" button; nothing without a panel.
class LayerResetButton final : public LayerPanelFollower {
 public:
  LayerResetButton(EditLayer::ID id, LayerEditorsStore store, QWidget* parent = nullptr);
  QWidget* content() const { return content_; }

 private:
  void showPanel(const std::optional<LayerPanelStore>& panel) override;
  QWidget* content_ = nullptr;
};

// The panel's "Enabled" toggle; nothing without a panel.
class LayerEditorEnabledToggle final : public LayerPanelFollower {
 public:
  LayerEditorEnabledToggle(EditLayer::ID id, LayerEditorsStore store, QWidget* parent = nullptr);
  QWidget* content() const { return content_; }

 private:
  void showPanel(const std::optional<LayerPanelStore>& panel) override;
  QWidget* content_ = nullptr;
};

// `content` faded as one image: full opacity while the panel is enabled,
// half without a panel or while it is disabled.
class LayerEditorEnabledViewModifier final : public LayerPanelFollower {
 public:
  LayerEditorEnabledViewModifier(EditLayer::ID id, LayerEditorsStore store, QWidget* content,
                                 QWidget* parent = nullptr);
  QWidget* content() const { return content_; }
  double opacity() const;

 private:
  void showPanel(const std::optional<LayerPanelStore>& panel) override;
  QWidget* content_;
  QGraphicsOpacityEffect* fade_;
  ObservationToken enabled_;
};

// `title` as the panel's auditioning header control, drawn at the small
// control size; the plain title without a panel.
class LayerHeaderViewModifier final : public LayerPanelFollower {
 public:
  LayerHeaderViewModifier(EditLayer::ID id, LayerEditorsStore store, QWidget* title, QWidget* parent = nullptr);
  QWidget* title() const { return title_; }
  // The audition wrapping the title, while there is a panel.
  QWidget* audition() const { return audition_; }

 private:
  void showPanel(const std::optional<LayerPanelStore>& panel) override;
  QWidget* title_;
  QWidget* audition_ = nullptr;
};

}  // namespace pelora
