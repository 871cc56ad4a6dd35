/*
 * Converts the geometry part of an edit between its component type and eleven separate columns. On
 * the way in, the update builders turn settings into column assignments, where a missing value is
 * bound as no value instead of as a default. On the way out, the two SQL functions read the
 * columns by position into a struct of optionals, and only then are defaults filled in. The column
 * names, the argument order and the defaults therefore have to stay in step across the whole path.
 */
#include "Coding/Coding.h"
#include "Database/Connection.h"
#include "ProjectModel/Editing/AssignedValues.h"
#include "ProjectModel/Editing/ComponentColumns.h"
#include "ProjectModel/Editing/FunctionArgumentReading.h"

namespace pelora {

// The enabled switches of crop, orientation and perspective are not copied, since the fields have
// no place for them; geometryComponent fills them from the defaults again.
GeometryComponentFields geometryComponentFields(const std::optional<GeometryComponent>& component) {
  if (!component) return {};
  const CropSettings& crop = component->crop.settings.value;
  const PerspectiveWarpSettings& perspective = component->perspective.settings.value;
  return {.cropCenter = crop.center,
          .cropRatio = crop.ratio,
          .cropIsAutoCrop = component->isAutoCrop,
          .cropIsRatioConstrained = crop.isRatioConstrained,
          .cropRotation = crop.rotation.radians,
          .cropScaleAfterFit = crop.scaleAfterFit,
          .cropOrientation = component->orientation.settings.value,
          .perspectiveDesqueeze = perspective.desqueeze,
          .perspectiveLensShiftH = perspective.lensShiftH,
          .perspectiveLensShiftV = perspective.lensShiftV,
          .perspectiveShear = perspective.shear};
}

// Each part falls back on its own, so a row that holds only a ratio yields that ratio with the
// default center, constrained, rotation 0 and scale 1. Missing fields as a whole behave like
// fields that are all empty.
CropSettings cropSettings(const std::optional<GeometryComponentFields>& fields) {
  GeometryComponentFields f = fields.value_or(GeometryComponentFields{});
  CropSettings settings;
  settings.center = f.cropCenter.value_or(CropCenter::defaultValue());
  settings.ratio = f.cropRatio.value_or(CropRatio::original());
  settings.isRatioConstrained = f.cropIsRatioConstrained.value_or(true);
  settings.rotation = CropRotation(f.cropRotation.value_or(0.0));  // clamps to +-pi/4
  settings.scaleAfterFit = f.cropScaleAfterFit.value_or(1.0);
  return settings;
}

// Unlike inputComponent, this has no empty result: with nothing stored it still gives a complete
// component of defaults.
GeometryComponent geometryComponent(const std::optional<GeometryComponentFields>& fields) {
  GeometryComponentFields f = fields.value_or(GeometryComponentFields{});
  GeometryComponent component;
  component.crop.settings = {cropSettings(fields), Crop::defaultValue().settings.isEnabled};
  component.orientation.settings = {f.cropOrientation.value_or(CropOrientation::up),
                                    Orientation::defaultValue().settings.isEnabled};
  // Designated initializers must follow the member order of PerspectiveWarpSettings, so V stands
  // before H here, although the columns and arguments run H before V. The names keep the pairs
  // right.
  component.perspective.settings = {PerspectiveWarpSettings{.desqueeze = f.perspectiveDesqueeze.value_or(1.0),
                                                            .lensShiftV = f.perspectiveLensShiftV.value_or(0.0),
                                                            .lensShiftH = f.perspectiveLensShiftH.value_or(0.0),
                                                            .shear = f.perspectiveShear.value_or(0.0)},
                                    Perspective::defaultValue().settings.isEnabled};
  component.isAutoCrop = f.cropIsAutoCrop.value_or(true);
  return component;
}

namespace {

// Text is the stored form of an orientation; readGeometryArguments compares with the same text(),
// so both directions depend on it.
std::optional<std::string> orientationText(const std::optional<CropOrientation>& orientation) {
  if (!orientation) return std::nullopt;
  return std::string(orientation->text());
}

}  // namespace

// Covers the five crop columns and leaves cropIsAutoCrop as it is; setGeometryComponent is what
// writes that flag. Empty settings clear all five.
SQLAssignments ProjectEditUpdates::setCropSettings(const std::optional<CropSettings>& settings) {
  // The generic parameter lets one lambda serve members of different types, each giving an
  // optional of its own type. The rotation can't use it, because the stored number lies one level
  // deeper, in radians.
  auto part = [&](auto member) { return settings ? std::optional((*settings).*member) : std::nullopt; };
  return {assign("cropCenter", boundJSON(part(&CropSettings::center))),
          assign("cropRatio", boundJSON(part(&CropSettings::ratio))),
          assign("cropIsRatioConstrained", boundValue(part(&CropSettings::isRatioConstrained))),
          assign("cropRotation", boundValue(settings ? std::optional(settings->rotation.radians) : std::nullopt)),
          assign("cropScaleAfterFit", boundValue(part(&CropSettings::scaleAfterFit)))};
}

SQLAssignments ProjectEditUpdates::setPerspective(const std::optional<PerspectiveWarpSettings>& settings) {
  // All four members are doubles, so this version can name the pointer type and do the binding
  // itself.
  auto part = [&](double PerspectiveWarpSettings::*member) {
    return boundValue(settings ? std::optional((*settings).*member) : std::nullopt);
  };
  return {assign("perspectiveDesqueeze", part(&PerspectiveWarpSettings::desqueeze)),
          assign("perspectiveLensShiftH", part(&PerspectiveWarpSettings::lensShiftH)),
          assign("perspectiveLensShiftV", part(&PerspectiveWarpSettings::lensShiftV)),
          assign("perspectiveShear", part(&PerspectiveWarpSettings::shear))};
}

// Takes a plain value, so it can't clear the column; an empty component passed to
// setGeometryComponent can.
SQLAssignment ProjectEditUpdates::setOrientation(CropOrientation orientation) {
  return assign("cropOrientation", boundValue(orientationText(orientation)));
}

// Assigns 1 + 5 + 1 + 4 = 11 columns whether or not there is a component. An empty one thus
// overwrites every geometry column, and nothing of the earlier edit remains.
SQLAssignments ProjectEditUpdates::setGeometryComponent(const std::optional<GeometryComponent>& component) {
  SQLAssignments assignments{
      assign("cropIsAutoCrop", boundValue(component ? std::optional(component->isAutoCrop) : std::nullopt))};
  assignments += setCropSettings(component ? std::optional(component->crop.settings.value) : std::nullopt);
  assignments.push_back(assign(
      "cropOrientation",
      boundValue(orientationText(component ? std::optional(component->orientation.settings.value) : std::nullopt))));
  assignments += setPerspective(component ? std::optional(component->perspective.settings.value) : std::nullopt);
  return assignments;
}

// The turn is computed in SQL from the row's present value, so no read has to come first and one
// update can turn many rows, each from its own orientation.
SQLAssignment ProjectEditUpdates::rotateOrientation(bool isClockwise) {
  // A NULL column equals none of the four texts and reaches ELSE. That gives 'right', the same as
  // a turn from 'up', which is the default geometryComponent uses for a missing orientation.
  static constexpr const char* clockwise =
      "CASE\n"
      "WHEN cropOrientation = 'up' THEN 'right'\n"
      "WHEN cropOrientation = 'right' THEN 'down'\n"
      "WHEN cropOrientation = 'down' THEN 'left'\n"
      "WHEN cropOrientation = 'left' THEN 'up'\n"
      "ELSE 'right'\n"
      "END";
  // The exact inverse of the clockwise cycle: 'up' goes to 'left' here, and 'left' goes back to
  // 'up' there. ELSE again treats a missing value as 'up'.
  static constexpr const char* counterClockwise =
      "CASE\n"
      "WHEN cropOrientation = 'up' THEN 'left'\n"
      "WHEN cropOrientation = 'left' THEN 'down'\n"
      "WHEN cropOrientation = 'down' THEN 'right'\n"
      "WHEN cropOrientation = 'right' THEN 'up'\n"
      "ELSE 'left'\n"
      "END";
  return assign("cropOrientation", SQLFragment(isClockwise ? clockwise : counterClockwise));
}

namespace {

// Each read takes the next argument, so the order of these statements is the argument order of
// both SQL functions. Exchanging two reads of one kind, such as rotation and scale, would raise no
// type error and silently swap their values.
GeometryComponentFields readGeometryArguments(FunctionArgumentReader& read) {
  GeometryComponentFields fields;
  fields.cropCenter = read.json<CropCenter>();
  fields.cropRatio = read.json<CropRatio>();
  fields.cropIsAutoCrop = read.flag();
  fields.cropIsRatioConstrained = read.flag();
  fields.cropRotation = read.real();
  fields.cropScaleAfterFit = read.real();
  // An absent text leaves the field empty and later becomes 'up', but a text that matches none of
  // the four exactly is an error and gets no default.
  if (auto text = read.text()) {
    for (auto value : {CropOrientation::up, CropOrientation::right, CropOrientation::down, CropOrientation::left})
      if (CropOrientation(value).text() == *text) fields.cropOrientation = value;
    if (!fields.cropOrientation) throw FunctionArgumentReader::invalidRawValue(*text);
  }
  fields.perspectiveDesqueeze = read.real();
  fields.perspectiveLensShiftH = read.real();
  fields.perspectiveLensShiftV = read.real();
  fields.perspectiveShear = read.real();
  return fields;
}

}  // namespace

// decodeGeometryComponent(the eleven geometry columns).
DatabaseValue decodeGeometryComponentFunction(const FunctionArguments& arguments) {
  // The count matches the eleven reads in readGeometryArguments; a new column needs both changed.
  FunctionArgumentReader read(arguments, "decodeGeometryComponent", 11);
  return encodeJSON(geometryComponent(readGeometryArguments(read)));
}

// decodeCropSettings(the eleven geometry columns).
DatabaseValue decodeCropSettingsFunction(const FunctionArguments& arguments) {
  // Takes the full argument list though only five values reach the result, so an unknown
  // orientation text fails this call too.
  FunctionArgumentReader read(arguments, "decodeCropSettings", 11);
  return encodeJSON(cropSettings(readGeometryArguments(read)));
}

}  // namespace pelora
