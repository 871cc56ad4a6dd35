/*
 * Stores the outcome of a metadata read and answers untyped questions about it. Formatting and
 * comparison both go through presentBox, which passes on only boxes holding the field's exact
 * value type. The field's erased functions rely on that, since they dereference the any_cast
 * result unchecked.
 */
#include "CameraMetadata/MetadataValues.h"

namespace pelora {

MissingField::MissingField(AnyMetadataField field, Reason reason)
    : field(field),
      reason(reason),
      description_(field.description() + (reason == Reason::absent ? " was not read from this file"
                                                                    : " is not served by the configured backend")) {}

MetadataValues::MetadataValues(std::vector<MetadataEntry> entries, MetadataFieldSet unsupported)
    : unsupported_(std::move(unsupported)) {
  // An entry with an empty box still claims its field, so a later entry with a real value for that
  // field is ignored.
  for (auto& entry : entries) storage_.try_emplace(entry.field, std::move(entry.value));
}

const std::any* MetadataValues::presentBox(AnyMetadataField field) const {
  // Being unsupported outranks storage: a value stored for such a field stays hidden.
  if (isUnsupported(field)) return nullptr;
  auto found = storage_.find(field);
  if (found == storage_.end() || !found->second.has_value()) return nullptr;
  if (found->second.type() != *field.type().valueType) return nullptr;
  return &found->second;
}

std::string MetadataValues::formattedValue(AnyMetadataField field) const {
  // Tested first because presentBox returns null for unsupported and absent fields alike.
  if (isUnsupported(field)) return "unsupported";
  const std::any* box = presentBox(field);
  if (!box) return "nil";
  return field.type().describeBox(field.type(), *box);
}

std::optional<std::pair<std::string, std::string>> MetadataValues::difference(AnyMetadataField field,
                                                                              const MetadataValues& other) const {
  const std::any* mine = presentBox(field);
  const std::any* theirs = other.presentBox(field);
  if (!mine || !theirs) return std::nullopt;
  const auto& type = field.type();
  // Uses the field's own tolerance, so apertures 2.8 and 2.805 yield no difference.
  if (type.isEqualBoxes(type, *mine, *theirs)) return std::nullopt;
  return std::pair{type.describeBox(type, *mine), type.describeBox(type, *theirs)};
}

}  // namespace pelora
