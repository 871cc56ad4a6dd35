// The three scope views: the histogram as three overlapping curves, the
// waveform image and the colour plot under its hexagonal graticule. They
// keep nothing but what they are given and fill whatever frame they get;
// their backgrounds are transparent.
#pragma once

#include <optional>
#include <vector>

#include <QImage>
#include <QWidget>

#include "ScopesFeature/ScopesResult.h"

class QImage;
class QPaintEvent;
class QPainter;

namespace pelora {

// Red, green and blue curves through the bin heights (0…1, bottom to top):
// fills screen-blended at 0.55 opacity, then outlines of 1.25 px on top.
// The curve passes through the midpoints between bins, as quadratic
// segments whose control points are the bins; it touches the bin values
// only at its ends. Fewer than two bins draw nothing.
class ScopesHistogramView : public QWidget {
 public:
  explicit ScopesHistogramView(QWidget* parent = nullptr);
  void setBins(std::vector<double> binsR, std::vector<double> binsG, std::vector<double> binsB);
  const std::vector<double>& binsR() const { return binsR_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void drawCurves(QImage& layer) const;

  std::vector<double> binsR_, binsG_, binsB_;
  QImage layer_;  // the composed curves at the view's size
};

// A view of one scope image, stretched over the whole view without
// smoothing (blocky cells); nothing without an image.
class ScopesImageView : public QWidget {
 public:
  explicit ScopesImageView(QWidget* parent = nullptr);
  void setImage(std::optional<ScopeImage> image);
  const std::optional<ScopeImage>& image() const { return image_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void drawImage(QPainter& painter) const;

 private:
  std::optional<ScopeImage> image_;
  // The image matched to the display, made at its first paint.
  mutable std::optional<ScopeImage> matched_;
  mutable const void* matchedWith_ = nullptr;
};

// The waveform image.
class ScopesWaveformView : public ScopesImageView {
 public:
  using ScopesImageView::ScopesImageView;
};

// The colour plot image under a hexagon through six hue targets on the
// rectangle inset by 10 px: red top centre, yellow and green on the left at
// a quarter and three quarters down, cyan bottom centre, blue and magenta on
// the right.
class ScopesColorWaveformView : public ScopesImageView {
 public:
  using ScopesImageView::ScopesImageView;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace pelora
