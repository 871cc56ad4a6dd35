/*
 * Decodes the camera list from JSON and indexes it by LibRaw name, so that later queries are hash
 * lookups on the exact make and model.
 */
#include "CameraSupportClient/CameraList.h"

namespace pelora {

CameraListService CameraListService::fromJSON(std::string_view json) {
  CameraListService service;
  service.cameraList_ = decodeJSON<CameraList>(json);
  // insert_or_assign lets a later duplicate replace an earlier one; insert would keep the first
  // and change which matrices that name gets.
  for (const auto& camera : service.cameraList_.cameras) service.lookup_.insert_or_assign(camera.libRAWCameraName, camera);
  return service;
}

CameraListService CameraListService::load() { return fromJSON(cameraListJSON()); }

std::optional<CameraList::Camera> CameraListService::camera(const CameraList::CameraName& name) const {
  const auto found = lookup_.find(name);
  if (found == lookup_.end()) return std::nullopt;
  return found->second;
}

bool CameraListService::isLibRAWSupported(bool libRAWIsDNG, const std::optional<CameraList::CameraName>& name) const {
  if (libRAWIsDNG) return true;
  if (!name) return false;
  return lookup_.contains(*name);
}

}  // namespace pelora
