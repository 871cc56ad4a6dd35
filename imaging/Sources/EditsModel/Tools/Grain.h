// The grain tool: a film-grain pattern drawn from a seed, with size,
// strengths, tonal bias, colour grain and a pre-grain blur that auto soften
// ties to the size. The base strength changed scale once: a stored base gain
// carries a version, and one without is converted when read.
#pragma once

#include <optional>

#include "Coding/Coding.h"
#include "Coding/SharedDefault.h"
#include "EditsModel/CodedOnce.h"
#include "EditsModel/Control.h"
#include "EditsModel/OneValueSettings.h"

namespace pelora {

struct Grain {
  PELORA_SWITCH_SETTING(AutoSoften, true);
  PELORA_AMOUNT_SETTING(ColorGrain, 0.0, 0.0, 1.0);
  PELORA_AMOUNT_SETTING(PreGrainBlur, 0.0, 0.0, 1.0);
  PELORA_AMOUNT_SETTING(Size, 0.0, 0.0, 1.0);
  PELORA_AMOUNT_SETTING(TonalBias, -0.5, -1.0, 1.0);

  struct Gains {
    // The overall strength. JSON: {"amount": number, "version": "v1" | null},
    // both keys always written. Reading a base without a version converts
    // the amount from the older scale a to 3·a/(a + 1) and marks it `v1`.
    struct Base {
      enum class Version { v1 };
      friend constexpr auto peloraEnumTexts(Version) {
        return std::to_array<std::pair<Version, std::string_view>>({{Version::v1, "v1"}});
      }

      static constexpr double defaultAmount = 1.0;
      static constexpr ClosedRange range{0.0, 2.0};

      double amount = defaultAmount;
      std::optional<Version> version = Version::v1;

      bool operator==(const Base&) const = default;
      template <class H>
      void hashInto(H& hasher) const {
        hasher.combine(amount);
        hasher.combine(version);
      }
      PELORA_SHARED_DEFAULT(Base, Base{})
    };
    PELORA_AMOUNT_SETTING(Red, 1.0, 0.0, 2.0);
    PELORA_AMOUNT_SETTING(Green, 1.0, 0.0, 2.0);
    PELORA_AMOUNT_SETTING(Blue, 1.0, 0.0, 2.0);

    Control<Base> base;
    Control<Red> red;
    Control<Green> green;
    Control<Blue> blue;

    PELORA_RECORD(Gains, base, red, green, blue)
  };

  // Seeds the pattern; the renderer passes it on whatever the switches say.
  double seed = 0.0;
  Control<AutoSoften> autoSoften;
  Control<ColorGrain> colorGrain;
  Gains gains;
  Control<PreGrainBlur> preGrainBlur;
  Control<Size> size;
  Control<TonalBias> tonalBias;

  // Replaces `seed` with a number drawn uniformly from 0.0…1.0, both ends
  // included, by the random-number generator of the dependencies in effect;
  // nothing else changes.
  void newSeed();

  // With auto soften on, the pre-grain blur becomes the cube of the size;
  // the switches of the controls are not consulted and nothing is clamped.
  void applyAutoSoften();

  PELORA_RECORD(Grain, seed, autoSoften, colorGrain, gains, preGrainBlur, size, tonalBias)
  PELORA_SHARED_DEFAULT(Grain, Grain{})
  PELORA_PAYLOAD_CASE("grain")
};

template <>
struct Codable<Grain::Gains::Base> {
  static void encode(Encoder& e, const Grain::Gains::Base& v);
  static Grain::Gains::Base decode(const Decoder& d);
};

PELORA_CODED_ONCE(Grain)

}  // namespace pelora
