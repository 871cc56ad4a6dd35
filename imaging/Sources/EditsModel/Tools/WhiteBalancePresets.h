// The fixed white balance presets the balance editor offers as buttons:
// named kelvin temperature and tint pairs for common light sources, and
// "As Shot", which has no values and stands for the photo's own.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pelora {

struct WhiteBalancePreset {
  enum class ID { asShot, daylight, cloudy, shade, tungsten, fluorescent, flash };

  ID id = ID::asShot;
  std::string name;
  std::optional<double> temperature;  // kelvin; absent for as shot
  std::optional<double> tint;         // kelvin tint scale, -150…150; absent for as shot

  bool operator==(const WhiteBalancePreset&) const = default;
  template <class H>
  void hashInto(H& hasher) const {
    hasher.combine(id);
    hasher.combine(name);
    hasher.combine(temperature);
    hasher.combine(tint);
  }

  static const WhiteBalancePreset& asShot();
  static const WhiteBalancePreset& daylight();
  static const WhiteBalancePreset& cloudy();
  static const WhiteBalancePreset& shade();
  static const WhiteBalancePreset& tungsten();
  static const WhiteBalancePreset& fluorescent();
  static const WhiteBalancePreset& flash();

  // Every preset, in the order the editor shows them.
  static const std::vector<WhiteBalancePreset>& allCases();
};

}  // namespace pelora
