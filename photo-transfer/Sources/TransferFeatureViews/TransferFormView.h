// One transfer form filling the transfer window: a column of the form card
// (preset, tags when the template needs them, source and destinations; in
// the light styles), the images area that takes the remaining height (the
// survey, "No Source", or the log of the running transfer; half opacity
// while the window is inactive), and the bottom bar (the problems above the
// confirmation controls, or the running transfer's header).
#pragma once

#include <QPushButton>
#include <QWidget>
#include <functional>

#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"
#include "TransferFeature/TransferFeature.h"

class QShortcut;
class QVBoxLayout;

namespace pelora {

class DestinationPickerView;
class ProblemsView;
class SettingsPickerView;
class SourcePickerView;
class ThumbnailLoader;
class TransferContextTemplateFields;

using TransferFormStore = StoreView<TransferFeature::State, TransferFeature::Action>;

// "Start Transfer": sends the start when the transfer may start; the
// window's default button, so Return presses it while it is enabled.
class StartTransferButton final : public QPushButton {
 public:
  explicit StartTransferButton(TransferFormStore view, QWidget* parent = nullptr);

 QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TransferFormStore view_;
  WidgetBindings bindings_;
};

// The default confirmation: the "Post Processing" menu and "Start Transfer".
class ConfirmationView final : public QWidget {
 public:
  explicit ConfirmationView(TransferFormStore view, QWidget* parent = nullptr);
  StartTransferButton* startButton() const { return start_; }

 private:
  StartTransferButton* start_;
};

// The card's content: the preset picker, the tags row, and the source and
// destination pickers side by side.
class FormView final : public QWidget {
 public:
  explicit FormView(TransferFormStore view, QWidget* parent = nullptr);

  SettingsPickerView* settingsPicker() const { return settingsPicker_; }
  TransferContextTemplateFields* tagsRow() const { return tagsRow_; }
  SourcePickerView* sourcePicker() const { return sourcePicker_; }
  DestinationPickerView* destinationPicker() const { return destinationPicker_; }

 private:
  TransferFormStore view_;
  SettingsPickerView* settingsPicker_;
  TransferContextTemplateFields* tagsRow_;
  SourcePickerView* sourcePicker_;
  DestinationPickerView* destinationPicker_;
  WidgetBindings bindings_;
};

class TransferFormView final : public QWidget {
 public:
  // Builds the embedder's confirmation controls, once.
  using Confirmation = std::function<QWidget*(TransferFormStore)>;

  // With the default confirmation. The survey's thumbnails come through
  // `loader`, the application's when none is given.
  explicit TransferFormView(TransferFormStore view, QWidget* parent = nullptr, ThumbnailLoader* loader = nullptr);
  TransferFormView(TransferFormStore view, Confirmation confirmation, QWidget* parent = nullptr,
                   ThumbnailLoader* loader = nullptr);

  QWidget* card() const { return card_; }
  FormView* form() const { return form_; }
  QWidget* imagesArea() const { return images_; }
  QWidget* footer() const { return footer_; }
  ProblemsView* problems() const { return problems_; }
  QWidget* confirmation() const { return confirmation_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void rebuildImages();
  void rebuildFooter();
  void followActivation();

  TransferFormStore view_;
  ThumbnailLoader* loader_;
  QWidget* card_;
  FormView* form_;
  QWidget* images_;
  QVBoxLayout* imagesLayout_;
  QWidget* imagesContent_ = nullptr;
  QWidget* footer_;
  QWidget* idleFooter_;
  ProblemsView* problems_;
  QWidget* confirmation_;
  QWidget* runnerHeader_ = nullptr;
  std::vector<QShortcut*> startShortcuts_;
  QVBoxLayout* footerLayout_;
  WidgetBindings bindings_;
};

}  // namespace pelora
