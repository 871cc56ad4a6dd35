/*
 * Works out which resources a render needs and finds them again in a loaded pack. A pipeline and
 * its edit yield a list of requests, the list yields the set of identifiers, and the pack is
 * searched by those same identifiers, so equality and hashing of the identifier must agree.
 */
#include "ImageRendering/RenderResources.h"

#include "EditsModel/Edits.h"

namespace pelora {

std::size_t ResourceRequestID::hashValue() const {
  Hasher hasher;
  hasher.combine(std::size_t{0});
  hasher.combine(colorCube);
  return hasher.finalize();
}

const ResourceInstanceID& ResourceInstanceID::defaultValue() {
  static const ResourceInstanceID value("default");
  return value;
}

ResourcePackRequest::ResourcePackRequest(std::vector<ResourceRequest> list) : requests(std::move(list)) {
  // The set drops duplicates while the list keeps them: two requests for one source give two
  // requests and one identifier.
  for (const ResourceRequest& request : requests) requestIds.insert(request.id());
}

namespace {
std::vector<ResourceRequest> requestsFor(const PipelineDescriptor& descriptor, const EffectiveValue<Edits>& edits) {
  const auto open = descriptor.asOpenDomain();
  if (!open || open->formation != OpenDomainFormationType::usingLUT) return {};
  const EditFormations& formations = edits.isEnabled() ? edits.base.formations : EditFormations::defaultValue();
  const auto& source = formations.usingLUT.colorCube.value.source;
  // A formation without a chosen cube asks for nothing, which is no error.
  if (!source) return {};
  return {ResourceRequest{*source}};
}
}  // namespace

ResourcePackRequest::ResourcePackRequest(const PipelineDescriptor& pipelineDescriptor,
                                         const EffectiveValue<Edits>& edits)
    : ResourcePackRequest(requestsFor(pipelineDescriptor, edits)) {}

std::size_t ResourcePackRequest::hashValue() const {
  std::size_t setHash = 0;
  // Equal sets may iterate in different orders, so the hashes are added; unsigned overflow simply
  // wraps.
  for (const ResourceRequestID& id : requestIds) setHash += id.hashValue();  // order-independent
  Hasher hasher;
  hasher.combine(setHash);
  hasher.combine(requests.size());
  for (const ResourceRequest& request : requests) hasher.combine(request.hashValue());
  return hasher.finalize();
}

const ResourcePack& ResourcePack::empty() {
  static const ResourcePack pack;
  return pack;
}

const LUTInput& ResourcePack::getLut(const ColorCubeSource& source) const {
  auto it = resources.find(ResourceRequestID{source});
  // The lookup never inserts or substitutes a table; an absent one ends in the exception.
  if (it == resources.end()) throw MissingResourceError("getLut:" + source.description());
  return it->second.lutInput;
}

}  // namespace pelora
