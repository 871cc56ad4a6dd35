// Small views of the filter kit: plots of the transfer curves and sigmoids,
// an RGB waveform, and a photo background for previews. They draw with the
// widget's foreground colour (curves) on a transparent background.
#pragma once

#include <QWidget>
#include <filesystem>
#include <functional>

#include "PhotographyCore/Bitmap8888.h"
#include "PhotographyCore/GammaCurves.h"
#include "PhotographyCore/Sigmoids.h"

namespace pelora {

// Plots y = f(x) over 0...1 in `points` steps across the width.
class CurvePlotView : public QWidget {
 public:
  struct Curve {
    std::function<double(double)> f;
    QColor colour;  // invalid: the palette's foreground
  };
  CurvePlotView(std::vector<Curve> curves, int points, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::vector<Curve> curves_;
  int points_;
};

// The curve of a gamma input (the forward direction for a bare curve).
class GammaView : public CurvePlotView {
 public:
  GammaView(GammaInput input, int points, QWidget* parent = nullptr);
  GammaView(GammaCurve curve, int points, QWidget* parent = nullptr)
      : GammaView(GammaInput{curve, false}, points, parent) {}
};

class LogisticalSigmoidCustomView : public CurvePlotView {
 public:
  LogisticalSigmoidCustomView(LogisticalSigmoidCustomInput input, int points, QWidget* parent = nullptr);
};

// The logistic form in red and the power form in blue, overlaid.
class LogisticalSigmoidFlongView : public CurvePlotView {
 public:
  LogisticalSigmoidFlongView(LogisticalSigmoidFlongInput input, int points, QWidget* parent = nullptr);
};

// The three waveforms as 1-point red, green and blue lines, lightened together.
class RGBWaveform8View : public QWidget {
 public:
  explicit RGBWaveform8View(RGBWaveform8 waveform, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  RGBWaveform8 waveform_;
};

// A JPEG photo filling the widget (aspect ratio kept, cropped, centred)
// behind its child content.
class PreviewBackgroundImage : public QWidget {
 public:
  explicit PreviewBackgroundImage(const std::filesystem::path& url, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QImage image_;
};

}  // namespace pelora
