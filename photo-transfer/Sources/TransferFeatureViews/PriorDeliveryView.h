// Where the earlier copies of one surveyed file are: a heading by how they
// cover the current destinations ("Transferred to all destinations",
// "Transferred to some destinations" with the ones it is missing from, or
// "Not at any destinations"), then each earlier copy as folder and path
// with its arrival time. Shown in a popup from a grid cell's history mark.
#pragma once

#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "TransferCore/PriorDeliveries.h"

namespace pelora {

// English list joining: "A", "A and B", "A, B, and C".
std::string conjunctionList(const std::vector<std::string>& items);

struct PriorDeliveryTexts {
  std::string heading;
  // "Missing from: A and B", for a partial coverage.
  std::optional<std::string> missing;
  // "2 Previous Transfers:", while there are earlier copies.
  std::optional<std::string> countLine;
  struct Entry {
    // "<folder>/<path>".
    std::string location;
    // In the user's locale and time zone, abbreviated date and short time.
    std::optional<std::string> arrived;
  };
  std::vector<Entry> entries;

  static PriorDeliveryTexts of(const PriorDelivery& delivery);
};

class PriorDeliveryView final : public QWidget {
 public:
  explicit PriorDeliveryView(const PriorDelivery& delivery, QWidget* parent = nullptr);
  const PriorDeliveryTexts& texts() const { return texts_; }

 private:
  PriorDeliveryTexts texts_;
};

}  // namespace pelora
