// The "Image Format" section of the export preset editor: the image size
// with its edge length, the file format with its bit depth and its quality
// or compression, and the colour profile, each line of explanation
// following the choice. It keeps nothing: every control shows the section's
// state and sends its change.
#pragma once

#include <QWidget>

#include "Concurrency/ObservationToken.h"
#include "FeatureStore/Store.h"
#include "SettingsFeature/Export/FormatSettingsFeature.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;

namespace pelora {

class FormatSettingsView final : public QWidget {
 public:
  using View = StoreView<FormatSettingsFeature::State, FormatSettingsFeature::Action>;
  explicit FormatSettingsView(View store, QWidget* parent = nullptr);

  // The controls, for placement and tests.
  QComboBox* sizePicker() const { return size_; }
  QLabel* sizeDescription() const { return sizeDescription_; }
  QWidget* edgeGroup() const { return edgeGroup_; }
  QLineEdit* edgeField() const { return edge_; }
  QComboBox* formatPicker() const { return format_; }
  QComboBox* bitDepthPicker() const { return bitDepth_; }
  QLabel* secondRowLabel() const { return secondLabel_; }
  QWidget* qualitySlider() const { return quality_; }
  QSlider* slider() const { return slider_; }
  QLabel* qualityLabel() const { return qualityLabel_; }
  QComboBox* pngFilterPicker() const { return pngFilter_; }
  QComboBox* tiffCompressionPicker() const { return tiffCompression_; }
  QComboBox* colorProfilePicker() const { return colorProfile_; }
  QLabel* colorProfileDescription() const { return colorDescription_; }

 private:
  void showState(const FormatSettingsFeature::State& state);
  void commitEdge();

  View store_;
  QComboBox* size_;
  QLabel* sizeDescription_;
  QWidget* edgeGroup_;
  QLineEdit* edge_;
  QComboBox* format_;
  QComboBox* bitDepth_;
  QLabel* secondLabel_;
  QWidget* quality_;
  QSlider* slider_;
  QLabel* qualityLabel_;
  QComboBox* pngFilter_;
  QComboBox* tiffCompression_;
  QComboBox* colorProfile_;
  QLabel* colorDescription_;
  ObservationToken token_;
};

}  // namespace pelora
