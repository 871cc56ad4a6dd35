#include "CameraMetadata/MetadataReader.h"

#include <algorithm>

#include "Concurrency/Task.h"
#include "FileEnumeration/FileEnumeration.h"

namespace pelora {

ReadPlan MetadataReader::plan(const std::vector<AnyMetadataField>& fields, const UTType& contentType) const {
  ReadPlan plan{backend_->name(), {}, {}};
  MetadataFieldSet seen;
  for (auto field : fields) {
    if (!seen.insert(field).second) continue;
    (backend_->supports(field, contentType) ? plan.supported : plan.unsupported).push_back(field);
  }
  return plan;
}

MetadataValues MetadataReader::read(const std::vector<AnyMetadataField>& fields, const URL& url) const {
  // The content-type query is a blocking file-system call and the backend may
  // wait on a child process: both run on the pool, never on the caller's
  // thread (which may be the interface's).
  return Task([reader = *this, fields, url] { return reader.readOnThisThread(fields, url); }).value();
}

MetadataValues MetadataReader::readOnThisThread(const std::vector<AnyMetadataField>& fields, const URL& url) const {
  auto contentType = resourceValues(url, {URLResourceKey::contentType}).contentType;
  if (!contentType) throw CameraMetadataError::unknownContentType(url);
  ReadPlan plan = this->plan(fields, *contentType);
  MetadataFieldSet unsupported(plan.unsupported.begin(), plan.unsupported.end());
  if (plan.supported.empty()) return MetadataValues::fromStorage({}, std::move(unsupported));
  MetadataValues read = backend_->read(plan.supported, url);
  return MetadataValues::fromStorage(read.storage(), std::move(unsupported));
}

}  // namespace pelora
