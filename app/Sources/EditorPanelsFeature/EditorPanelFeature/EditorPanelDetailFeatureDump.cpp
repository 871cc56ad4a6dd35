// The dump and diff of the editor panel detail's actions and state, for test
// failures and runtime issues: a unit of their own, since they code the
// edit values and rendering metadata the actions carry.
#include "EditorPanelsFeature/EditorPanelFeature/EditorPanelDetailFeature.h"

#include <type_traits>
#include <typeinfo>

#include "Dumping/Dump.h"

namespace pelora {

PELORA_ACTION_DUMP_DEFINITION(EditorPanelDetailFeature)

// As the variant's generic dump and diff write them (".State(...)" for the
// held editor, a diff line per differing field under "State"), but through
// each editor state's compiled dump and diff: the generic ones would
// compile the fields of all fifteen editors again here.
void EditorPanelDetailFeature::State::peloraDump(std::string& out, const State& state) {
  std::visit(
      [&](const auto& editor) {
        using E = std::decay_t<decltype(editor)>;
        static_assert(!payloadIsValue<E>() && !requires { E::caseName; });
        out += '.';
        E::peloraDump(out, editor);
      },
      static_cast<const variant&>(state));
}
void EditorPanelDetailFeature::State::peloraDiff(std::vector<std::string>& lines, const std::string& path,
                                                 const State& expected, const State& actual) {
  if (expected.index() != actual.index()) {
    detail::appendDiffLine(lines, path, dumpValue(expected), dumpValue(actual));
    return;
  }
  std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        const auto& a = std::get<E>(actual);
        if (e == a) return;
        E::peloraDiff(lines, detail::joinPath(path, shortTypeName(typeid(E))), e, a);
      },
      static_cast<const variant&>(expected));
}

}  // namespace pelora
