// The data a render needs beyond the edit, named and delivered: a request
// names one resource (today only the colour lookup table of a lookup-table
// formation), a pack request lists what one render needs, and a resource
// pack carries the loaded resources to the renderer, which looks them up by
// request identifier.
#pragma once

#include <any>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "BaseModel/LUTInput.h"
#include "Coding/Hashing.h"
#include "ColorCubeSource/ColorCubeSource.h"
#include "EditsModel/EffectiveValue.h"
#include "PipelineModel/PipelineDescriptor.h"

namespace pelora {

struct Edits;

// The identifier of one resource: the table made from a colour-cube source.
struct ResourceRequestID {
  ColorCubeSource colorCube;

  // "colorCube(" + the source's description + ")".
  std::string description() const { return "colorCube(" + colorCube.description() + ")"; }
  bool operator==(const ResourceRequestID&) const = default;
  // The case index 0, then the source.
  std::size_t hashValue() const;
};

// The request for one resource.
struct ResourceRequest {
  ColorCubeSource colorCube;
  ResourceRequestID id() const { return {colorCube}; }
  bool operator==(const ResourceRequest&) const = default;
  std::size_t hashValue() const { return ResourceRequestID{colorCube}.hashValue(); }
};

}  // namespace pelora

template <>
struct std::hash<pelora::ResourceRequestID> {
  std::size_t operator()(const pelora::ResourceRequestID& id) const noexcept { return id.hashValue(); }
};

namespace pelora {

// Tells renderers apart that are otherwise equal: any hashable value.
class ResourceInstanceID {
 public:
  template <class T>
    requires(!std::is_same_v<std::decay_t<T>, ResourceInstanceID> && !std::is_convertible_v<T, std::string_view>)
  explicit ResourceInstanceID(T value) : box_(std::make_shared<const Typed<std::decay_t<T>>>(std::move(value))) {}
  // From a text (literals included).
  ResourceInstanceID(std::string_view text)
      : box_(std::make_shared<const Typed<std::string>>(std::string(text))) {}
  ResourceInstanceID(const char* text) : ResourceInstanceID(std::string_view(text)) {}

  // The shared identifier whose value is the text "default".
  static const ResourceInstanceID& defaultValue();

  // The held value, when it is a T.
  template <class T>
  const T* value() const {
    const auto* typed = dynamic_cast<const Typed<T>*>(box_.get());
    return typed ? &typed->value : nullptr;
  }

  friend bool operator==(const ResourceInstanceID& a, const ResourceInstanceID& b) { return a.box_->equals(*b.box_); }
  std::size_t hashValue() const { return box_->hash(); }

 private:
  struct Box {
    virtual ~Box() = default;
    virtual bool equals(const Box& other) const = 0;
    virtual std::size_t hash() const = 0;
  };
  template <class T>
  struct Typed final : Box {
    explicit Typed(T value) : value(std::move(value)) {}
    bool equals(const Box& other) const override {
      const auto* typed = dynamic_cast<const Typed*>(&other);
      return typed && typed->value == value;
    }
    std::size_t hash() const override { return std::hash<T>{}(value); }
    T value;
  };
  std::shared_ptr<const Box> box_;
};

// Everything one render needs: nothing, or one colour-cube request.
struct ResourcePackRequest {
  std::unordered_set<ResourceRequestID> requestIds;
  std::vector<ResourceRequest> requests;

  ResourcePackRequest() = default;
  explicit ResourcePackRequest(std::vector<ResourceRequest> requests);
  // The colour cube of the LUT formation of an open-domain LUT pipeline:
  // the formations of an effective edit (the defaults otherwise, which hold
  // no cube); the switches of the cube control and the formations record
  // are not consulted. Empty for every other pipeline.
  ResourcePackRequest(const PipelineDescriptor& pipelineDescriptor, const EffectiveValue<Edits>& edits);

  // "ResourcePackRequest(N)", N the number of requests.
  std::string description() const { return "ResourcePackRequest(" + std::to_string(requests.size()) + ")"; }
  bool operator==(const ResourcePackRequest&) const = default;
  // The id set (order-independent), then the list's count and requests.
  std::size_t hashValue() const;
};

// One loaded resource.
struct Resource {
  LUTInput lutInput;
};

struct ResourcePack {
  struct MissingResourceError : std::exception {
    explicit MissingResourceError(std::string description) : description(std::move(description)) {}
    const char* what() const noexcept override { return description.c_str(); }
    std::string description;
  };

  std::unordered_set<ResourceRequestID> requestIds;
  std::unordered_map<ResourceRequestID, Resource> resources;

  // The shared empty pack.
  static const ResourcePack& empty();

  // The table for a source; throws MissingResourceError "getLut:" followed
  // by the source's description when the pack lacks it.
  const LUTInput& getLut(const ColorCubeSource& source) const;

  // Equal id sets; the resources are not compared.
  friend bool operator==(const ResourcePack& a, const ResourcePack& b) { return a.requestIds == b.requestIds; }
};

}  // namespace pelora
