// How edit components map onto their column groups and back, the
// assignments that write the groups inside a caller's UPDATE of
// `projectEdits`, and the SQL functions that turn the groups back into each
// component's JSON text inside queries.
#pragma once

#include <array>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "BalanceModel/BalanceConfigs.h"
#include "BalanceModel/BalanceContext.h"
#include "BalanceModel/BalanceValues.h"
#include "DatabaseTables/SQLFragment.h"
#include "EditingComponents/EditComponents.h"
#include "EditingComponents/EditingComponents.h"
#include "EditingComponents/EditingScope.h"
#include "LensCorrectionsModel/LensCorrectionsSupport.h"
#include "ProjectModel/Editing/ComponentFields.h"

namespace pelora {

class Connection;
enum class WorkingSetScope;  // ProjectModel/WorkingSet/WorkingSetItem.h

// The seven balance values and their columns, in BalanceID order.
inline constexpr std::array<std::pair<BalanceID, const char*>, 7> balanceValueColumns{{
    {BalanceID::contrast, "balanceContrast"},
    {BalanceID::exposure, "balanceExposure"},
    {BalanceID::highlights, "balanceHighlights"},
    {BalanceID::saturation, "balanceSaturation"},
    {BalanceID::shadows, "balanceShadows"},
    {BalanceID::temperature, "balanceTemperature"},
    {BalanceID::tint, "balanceTint"},
}};

// Balance. An absent component is every optional column NULL with the
// switch on; a context alone fills its three columns.
BalanceComponentFields balanceComponentFields(const std::optional<BalanceComponent>& component);
BalanceComponentFields balanceComponentFields(const BalanceContext& context);
// Neither context nor values unless the kind and both defaults are stored;
// then absent values take their defaults and every value is clamped.
BalanceComponent balanceComponent(const std::optional<BalanceComponentFields>& fields);

// Geometry. The three inner switches are not stored: decoding turns them on.
GeometryComponentFields geometryComponentFields(const std::optional<GeometryComponent>& component);
// Absent columns take the defaults: centre (0.5, 0.5), the original ratio,
// ratio held, rotation 0, scale 1. The rotation is clamped to [-pi/4, pi/4].
CropSettings cropSettings(const std::optional<GeometryComponentFields>& fields);
// The crop settings above, orientation `up`, perspective (1, 0, 0, 0), the
// automatic crop on; every control enabled.
GeometryComponent geometryComponent(const std::optional<GeometryComponentFields>& fields);

// Input.
InputComponentFields inputComponentFields(const std::optional<InputComponent>& component);
// A new photo's first edit: the input type and the support's preferred lens
// correction; no input settings and no lens-correction settings.
InputComponentFields inputComponentFields(const std::optional<PipelineInputType>& inputType,
                                          const std::optional<LensCorrectionsSupport>& lensCorrectionsSupport);
// No component without an input type; absent settings take their defaults.
std::optional<InputComponent> inputComponent(const std::optional<InputComponentFields>& fields);

// Formation; the look reference is not part of the group (it is the edit's
// lookId).
FormationComponentFields formationComponentFields(const std::optional<FormationComponent>& component);
// Intermediate graphs: both graphs, or both absent.
IntermediateComponentFields intermediateComponentFields(const std::optional<IntermediateComponent>& component);
// A look's formation type, formations and graph, or all three absent.
LookComponentFields lookComponentFields(const std::optional<ResolvedLook>& look);

// Assignments for UPDATE projectEdits SET ... (reached as
// ProjectEdit::Updates). Only `stepBalance`, `setComponents` and
// `resetComponents` stamp the edit; callers of the others stamp it
// themselves (ProjectEdit::stampNewEditVersion).
struct ProjectEditUpdates {
  // balanceContextType, defaultTemperature, defaultTint.
  static SQLAssignments setBalanceContext(const std::optional<BalanceContext>& context);
  // balanceEnabled (1 when absent), then the seven values.
  static SQLAssignments setBalanceValues(const std::optional<BalanceValues>& values);
  static SQLAssignments setBalanceComponent(const std::optional<BalanceComponent>& component);
  // editVersion = a fresh stamp (one per statement), and the adjustment's
  // column stepped from each row's own value, clamped to its range.
  // Temperature and tint get one branch per context kind; a row without a
  // known kind keeps its value. The others step alike in every context.
  static SQLAssignments stepBalance(BalanceID id, const BalanceConfigs& configs, BalanceDirection direction,
                                    BalanceModifier modifier);

  // cropIsAutoCrop, the five crop columns, cropOrientation, the four
  // perspective columns; all NULL for no component.
  static SQLAssignments setGeometryComponent(const std::optional<GeometryComponent>& component);
  // cropCenter, cropRatio, cropIsRatioConstrained, cropRotation,
  // cropScaleAfterFit.
  static SQLAssignments setCropSettings(const std::optional<CropSettings>& settings);
  // perspectiveDesqueeze, perspectiveLensShiftH, perspectiveLensShiftV,
  // perspectiveShear.
  static SQLAssignments setPerspective(const std::optional<PerspectiveWarpSettings>& settings);
  static SQLAssignment setOrientation(CropOrientation orientation);
  // A quarter turn of each row from its own stored orientation; a row
  // without a known orientation turns as from `up`.
  static SQLAssignment rotateOrientation(bool isClockwise);

  // editsInputType, editsInputs, editsLensCorrectionType,
  // editsLensCorrections; all NULL for no component.
  static SQLAssignments setInputComponent(const std::optional<InputComponent>& component);
  // editsFormationType, editsFormations; lookId is left alone.
  static SQLAssignments setFormationComponent(const std::optional<FormationComponent>& component);
  // editsGraph1, editsGraph2.
  static SQLAssignments setIntermediateComponent(const std::optional<IntermediateComponent>& component);

  // lookId = the given look (NULL for none).
  static SQLAssignment setLookId(std::optional<std::int64_t> lookId);
  // Per row: the look taken away from a row that has it, set on any other.
  static SQLAssignment toggleLookId(std::optional<std::int64_t> lookId);
  // For the whole scope at once: NULL when every edit (whatever its status)
  // of the primary images of the scope's photos already has the look, else
  // the look. NULL counts as a look of its own (IS / IS NOT).
  static SQLAssignment toggleLookIdAcrossScope(std::optional<std::int64_t> lookId, WorkingSetScope scope);

  // The columns each scope governs, from `components`, then a fresh stamp.
  // `inputType` is written only when there is an input component; the input
  // component's lens-correction type is never written.
  static SQLAssignments setComponents(const EditingComponents& components, const EditingScopes& scopes);
  // The columns each scope governs set to NULL (`inputType` has no reset),
  // then a fresh stamp.
  static SQLAssignments resetComponents(const EditingScopes& scopes);
  // The balance values of the balance scopes, in BalanceID order; nothing
  // without values. Temperature and tint reach only rows of the source's
  // context family (display, or RAW and none); the other rows get NULL.
  static SQLAssignments setBalanceAdjustments(const BalanceComponent& component, const EditingScopes& scopes);
  static SQLAssignments resetBalanceAdjustments(const EditingScopes& scopes);
};

// Assignments for UPDATE projectLooks SET ... (reached as
// ProjectLook::Updates).
struct ProjectLookUpdates {
  // editsFormationType, editsFormations, editsLookGraph; all NULL for no
  // look. The caller stamps the look.
  static SQLAssignments setLook(const std::optional<ResolvedLook>& look);
  // The three look columns from the look, then a fresh stamp.
  static SQLAssignments setResolvedLook(const ResolvedLook& look);
  // The three look columns from the group (NULL where absent), then a fresh
  // stamp.
  static SQLAssignments setLookComponentFields(const LookComponentFields& fields);
};

// The error of a decoding function called with arguments it cannot read.
class InvalidInvocation : public std::exception {
 public:
  explicit InvalidInvocation(const std::string& function) : message_("Invalid invocation of " + function) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// Registers the component decoding functions (deterministic, innocuous,
// UTF-8), each for exactly its number of arguments. A value that does not
// read fails the calling statement with the reading error's text.
void registerComponentDecodingFunctions(Connection& connection);

}  // namespace pelora
