// Panel building blocks: a label with its icon and title on one baseline,
// and sections drawn as rounded, tinted boxes with optional header and
// footer rows.
#pragma once

#include <QWidget>
#include <vector>

#include "PeloraStyles/ChicletButtons.h"

class QVBoxLayout;

namespace pelora {

// An icon, then its title 5 apart on the title's baseline; no font or colour
// of its own (the primary level of the surroundings).
class StatusLabel : public QWidget {
 public:
  StatusLabel(ChicletLabel icon, QString title, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  ChicletLabel icon_;
  QString title_;
};

// Sections, 10 apart, each a box padded 10 whose rows are 15 apart: the
// header row (when it has views), the content views, and the footer row in
// the secondary level (when it has views); rows hold their views 10 apart.
// Views keep their own width at the leading edge, but for those whose
// horizontal size policy expands, which take the whole width.
// Text is 12 px. The box is filled by the editor scheme (system yellow,
// system green, white 0.16, white 0.13), rounded to radius 6 and outlined
// inside in white at 5 %.
class LinedSections : public QWidget {
 public:
  struct Section {
    std::vector<QWidget*> header;
    std::vector<QWidget*> content;
    std::vector<QWidget*> footer;
  };

  explicit LinedSections(QWidget* parent = nullptr);
  // Adds a box for the section and returns it.
  QWidget* addSection(const Section& section);
  // The fill of a box in an editor scheme.
  static QColor sectionBackground(PeloraEditorColorScheme scheme);

 private:
  QVBoxLayout* column_;
};

}  // namespace pelora
