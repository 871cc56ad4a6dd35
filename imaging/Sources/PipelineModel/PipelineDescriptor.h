// How a photo reaches the screen. In the display domain the image codecs
// deliver a display-referred image and nothing forms it further; in the open
// domain a RAW decoder (the system RAW decoder or LibRaw) delivers a
// scene-linear image that the 2499 transform or a lookup table forms. The
// input type names the decoder, the formation type the formation, and a
// descriptor pairs them.
//
// The two-domain types are written as an object with exactly one key,
// "displayDomain" or "openDomain", holding the payload's own form:
//   {"openDomain": {"input": "usingLibRAW", "formation": "using2499"}}
//   {"openDomain": "usingCIRAW"}
//
// Their ordering is partial (the display domain is comparable with nothing),
// so it is offered as `isOrderedBefore`, never as operator<.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "Coding/Coding.h"

namespace pelora {

enum class DisplayDomainInputType { usingCIImage };
PELORA_ENUM_TEXTS(DisplayDomainInputType, {usingCIImage, "usingCIImage"})

enum class DisplayDomainFormationType { nothing };
PELORA_ENUM_TEXTS(DisplayDomainFormationType, {nothing, "nothing"})

enum class OpenDomainInputType { usingCIRAW, usingLibRAW };
PELORA_ENUM_TEXTS(OpenDomainInputType, {usingCIRAW, "usingCIRAW"}, {usingLibRAW, "usingLibRAW"})

enum class OpenDomainFormationType { using2499, usingLUT };
PELORA_ENUM_TEXTS(OpenDomainFormationType, {using2499, "using2499"}, {usingLUT, "usingLUT"})

// The open-domain leaves order by their texts (the same as declaration
// order); the one-case display-domain leaves never order one before another.
inline bool isOrderedBefore(OpenDomainInputType a, OpenDomainInputType b) { return enumText(a) < enumText(b); }
inline bool isOrderedBefore(OpenDomainFormationType a, OpenDomainFormationType b) {
  return enumText(a) < enumText(b);
}
inline bool isOrderedBefore(DisplayDomainInputType, DisplayDomainInputType) { return false; }
inline bool isOrderedBefore(DisplayDomainFormationType, DisplayDomainFormationType) { return false; }

struct DisplayDomainPipelineDescriptor {
  DisplayDomainInputType input = DisplayDomainInputType::usingCIImage;
  DisplayDomainFormationType formation = DisplayDomainFormationType::nothing;
  PELORA_RECORD(DisplayDomainPipelineDescriptor, input, formation)
};

struct OpenDomainPipelineDescriptor {
  OpenDomainInputType input = OpenDomainInputType::usingLibRAW;
  OpenDomainFormationType formation = OpenDomainFormationType::using2499;
  PELORA_RECORD(OpenDomainPipelineDescriptor, input, formation)
};

namespace detail {
// The two cases of a two-domain enumeration, each written as its payload.
template <class Payload>
struct DisplayDomainCase {
  Payload value;
  PELORA_VALUE_CASE(DisplayDomainCase, "displayDomain", value)
};
template <class Payload>
struct OpenDomainCase {
  Payload value;
  PELORA_VALUE_CASE(OpenDomainCase, "openDomain", value)
};

// Shared case access of the two-domain enumerations.
template <class Self, class DisplayPayload, class OpenPayload>
struct TwoDomainEnumeration {
  enum class Case { displayDomain, openDomain };
  static constexpr std::array<Case, 2> allCases{Case::displayDomain, Case::openDomain};

  std::variant<DisplayDomainCase<DisplayPayload>, OpenDomainCase<OpenPayload>> value;

  static Self displayDomain(DisplayPayload payload = {}) { return Self{{DisplayDomainCase<DisplayPayload>{payload}}}; }
  static Self openDomain(OpenPayload payload) { return Self{{OpenDomainCase<OpenPayload>{payload}}}; }

  Case currentCase() const { return static_cast<Case>(value.index()); }
  bool isDisplayDomain() const { return value.index() == 0; }
  bool isOpenDomain() const { return value.index() == 1; }
  std::optional<DisplayPayload> asDisplayDomain() const {
    if (auto* c = std::get_if<0>(&value)) return c->value;
    return std::nullopt;
  }
  std::optional<OpenPayload> asOpenDomain() const {
    if (auto* c = std::get_if<1>(&value)) return c->value;
    return std::nullopt;
  }

  static constexpr auto codingSingleValue() { return &TwoDomainEnumeration::value; }
  bool operator==(const TwoDomainEnumeration&) const = default;
  template <class H>
  void hashInto(H& hasher) const {
    hasher.combine(value);
  }
};
}  // namespace detail

struct PipelineInputType
    : detail::TwoDomainEnumeration<PipelineInputType, DisplayDomainInputType, OpenDomainInputType> {
  static PipelineInputType displayDomainInput() { return displayDomain(); }
  static PipelineInputType usingCIRAW() { return openDomain(OpenDomainInputType::usingCIRAW); }
  static PipelineInputType usingLibRAW() { return openDomain(OpenDomainInputType::usingLibRAW); }
  // The three input types: display domain, system RAW, LibRaw.
  static const std::array<PipelineInputType, 3>& allValues();
};

struct PipelineFormationType
    : detail::TwoDomainEnumeration<PipelineFormationType, DisplayDomainFormationType, OpenDomainFormationType> {
  static PipelineFormationType nothing() { return displayDomain(); }
  static PipelineFormationType using2499() { return openDomain(OpenDomainFormationType::using2499); }
  static PipelineFormationType usingLUT() { return openDomain(OpenDomainFormationType::usingLUT); }
  static const std::array<PipelineFormationType, 3>& allValues();

  // The formations an input can use: the display-domain one for the display
  // domain, both open-domain ones for a RAW decoder, none without an input.
  static std::vector<PipelineFormationType> supported(const std::optional<PipelineInputType>& input);
};

// Two open-domain values order by their payloads; the display-domain value is
// neither before nor after anything. Not a strict weak order.
bool isOrderedBefore(const PipelineInputType& a, const PipelineInputType& b);
bool isOrderedBefore(const PipelineFormationType& a, const PipelineFormationType& b);

struct PipelineDescriptor
    : detail::TwoDomainEnumeration<PipelineDescriptor, DisplayDomainPipelineDescriptor, OpenDomainPipelineDescriptor> {
  // The descriptor of an input and formation: none without an input; the
  // display domain for a display-domain input whatever the formation; an
  // open-domain input with its open-domain formation, or with the 2499
  // transform when the formation is absent or the display-domain one.
  static std::optional<PipelineDescriptor> make(const std::optional<PipelineInputType>& input,
                                                const std::optional<PipelineFormationType>& formation);
  static PipelineDescriptor openDomain(OpenDomainInputType input, OpenDomainFormationType formation) {
    return TwoDomainEnumeration::openDomain({input, formation});
  }
  using TwoDomainEnumeration::openDomain;

  // The five descriptors.
  static PipelineDescriptor ciRAW2499() { return openDomain(OpenDomainInputType::usingCIRAW, OpenDomainFormationType::using2499); }
  static PipelineDescriptor ciRAWLUT() { return openDomain(OpenDomainInputType::usingCIRAW, OpenDomainFormationType::usingLUT); }
  static PipelineDescriptor libRAW2499() {
    return openDomain(OpenDomainInputType::usingLibRAW, OpenDomainFormationType::using2499);
  }
  static PipelineDescriptor libRAWLUT() { return openDomain(OpenDomainInputType::usingLibRAW, OpenDomainFormationType::usingLUT); }
  static const std::array<PipelineDescriptor, 5>& allValues();

  PipelineInputType inputType() const;
  PipelineFormationType formationType() const;
  // Both rebuild the descriptor through `make` from the new value and the
  // other one as read: a display-domain input makes it display-domain, an
  // open-domain input keeps an open-domain formation, any formation leaves a
  // display-domain descriptor as it is.
  void setInputType(const PipelineInputType& input);
  void setFormationType(const PipelineFormationType& formation);
};

}  // namespace pelora
