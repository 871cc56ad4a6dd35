/*
 * Shows an editor's body together with its header pieces, the switch, the reset button and the
 * auditioning title, and checks that they change with the editor and act on its value. Photo
 * builds fifteen hosts over one set of shared values, and Holder is the parent feature whose
 * replace action swaps the host shown. Header creates the four pieces over one scoped store and
 * finds the widgets inside them. The order of Photo::hosts() ties the tests together: kElements
 * follows it, and the case tables index into it.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <array>
#include <typeindex>

#include "EditorControls/LabelControl.h"
#include "EditorControls/SliderControl.h"
#include "EditorControls/ToggleControl.h"
#include "EditorPanelsFeature/EditorPanelFeature/EditorAuditioningLabelViewModifier.h"
#include "EditorPanelsFeature/EditorPanelFeature/EditorEnabledToggle.h"
#include "EditorPanelsFeature/EditorPanelFeature/EditorPanelFeature.h"
#include "EditorPanelsFeature/EditorPanelFeature/EditorResetButton.h"
#include "EditorPanelsFeature/EditorPanelFeature/EditorView.h"
#include "EditorPanelsFeature/Editors/BalanceEditorView.h"
#include "EditorPanelsFeature/Editors/BorderEditorView.h"
#include "EditorPanelsFeature/Editors/ColorControlsEditorView.h"
#include "EditorPanelsFeature/Editors/ContrastEditorView.h"
#include "EditorPanelsFeature/Editors/DiffusionEditorView.h"
#include "EditorPanelsFeature/Editors/FilmResponseEditorView.h"
#include "EditorPanelsFeature/Editors/Formation2499EditorView.h"
#include "EditorPanelsFeature/Editors/FormationLUTEditorView.h"
#include "EditorPanelsFeature/Editors/GrainEditorView.h"
#include "EditorPanelsFeature/Editors/HalationEditorView.h"
#include "EditorPanelsFeature/Editors/InputEditorViews.h"
#include "EditorPanelsFeature/Editors/SharpenEditorView.h"
#include "EditorPanelsFeature/Editors/VignetteEditorView.h"
#include "EditorPanelsFeature/Editors/WhiteBalanceEditorView.h"
#include "ViewTesting.h"

namespace pelora {
namespace {

using testing::drainMainQueue;
using testing::Fixture;
using testing::altKey;
using testing::mouse;
using Host = EditorPanelFeature<int>;

// A parent holding one host, which it can replace by another.
struct Holder {
  struct State {
    Host::State host;
    PELORA_RECORD(State, host)
  };
  struct host {
    Host::Action action;
    PELORA_CASE(host, "host", action)
  };
  // The defaulted comparison compares the pointers, so two replace actions with equal states in
  // separate allocations are not equal. The reducer dereferences the pointer, so it must not be
  // null. No coding fields are listed, which keeps the host's state out of them.
  struct replace {
    std::shared_ptr<Host::State> value;
    bool operator==(const replace&) const = default;
    static constexpr std::string_view caseName = "replace";
    static auto codingFields() { return std::tuple<>(); }
  };
  using Action = std::variant<host, replace>;
  Effect<Action> reduce(State& state, const Action& action) const {
    // Combines two reducers: the scoped one runs Host for `host` actions, and the second reacts
    // just to `replace`.
    static const auto body = combine(scope<Holder>(&State::host, &host::action, Host{}),
                                     reducer<Holder>([](State& s, const Action& a) {
                                       if (const auto* r = std::get_if<replace>(&a)) s.host = *r->value;
                                       return Effect<Action>();
                                     }));
    return body.reduce(state, action);
  }
};

// The layer's shared values and one host of each of the fifteen editors.
struct Photo {
  // The flag above all the editors: context() puts it into the chain of each host, so one write
  // switches all fifteen off.
  Shared<bool> parent{true};
  Shared<EditInputs> inputs;
  Shared<std::optional<LensCorrectionType>> lensCorrectionType;
  Shared<EditLensCorrections> lensCorrections;
  Shared<ImageRenderingMetadata> metadata;
  Shared<EditFormations> formations;
  Shared<BalanceContext> balanceContext{BalanceContext::libRAW(5000, 3)};
  // Uses the same context values as the line above. If the two drifted apart, the balance editor
  // would start out modified and the checks at the default would fail.
  Shared<BalanceValues> balanceValues{BalanceValues::defaultValue(BalanceContext::libRAW(5000, 3))};
  std::vector<Shared<IntermediateNode>> nodes;

  Photo() {
    for (auto kind : IntermediateNode::allKinds)
      nodes.emplace_back(IntermediateNode(UUID(), IntermediateNode::defaultTool(kind)));
  }
  EnabledContext context() const { return EnabledContext(parent); }
  // The order is a contract: two inputs, two formations, balance, then the nodes in the order of
  // allKinds, so node n is host 5 + n. All hosts share this Photo's values and the id 1, and later
  // writes to the Photo show in them.
  std::vector<Host::State> hosts() const {
    std::vector<Host::State> out{
        *Host::State::input(1, PipelineInputType::usingCIRAW(), inputs, lensCorrectionType, lensCorrections,
                            metadata.reader(), std::nullopt, context()),
        *Host::State::input(1, PipelineInputType::usingLibRAW(), inputs, lensCorrectionType, lensCorrections,
                            metadata.reader(), std::nullopt, context()),
        *Host::State::formation(1, PipelineFormationType::using2499(), formations, context()),
        *Host::State::formation(1, PipelineFormationType::usingLUT(), formations, context()),
        Host::State::balance(1, balanceValues, balanceContext.reader(), context()),
    };
    for (const auto& node : nodes) out.push_back(Host::State::node(1, node, context()));
    return out;
  }
};

using Elements = std::array<std::type_index, 4>;
// Pastes four suffixes onto one editor name. Their order must match Header::elements(), as the
// arrays are compared position by position.
#define PELORA_ELEMENTS(Name)                                                                        \
  Elements {                                                                                         \
    typeid(Name##EditorView), typeid(Name##EnabledToggle), typeid(Name##ResetButton),                \
        typeid(Name##AuditioningLabelViewModifier)                                                   \
  }
// Entry i lists the types expected for Photo::hosts()[i].
const std::vector<Elements> kElements = {
    PELORA_ELEMENTS(InputCIRAW), PELORA_ELEMENTS(InputLibRAW),   PELORA_ELEMENTS(Formation2499),
    PELORA_ELEMENTS(FormationLUT), PELORA_ELEMENTS(Balance),      PELORA_ELEMENTS(Border),
    PELORA_ELEMENTS(ColorControls), PELORA_ELEMENTS(Contrast),    PELORA_ELEMENTS(Diffusion),
    PELORA_ELEMENTS(FilmResponse), PELORA_ELEMENTS(Grain),        PELORA_ELEMENTS(Halation),
    PELORA_ELEMENTS(Sharpen),      PELORA_ELEMENTS(Vignette),     PELORA_ELEMENTS(WhiteBalance),
};
#undef PELORA_ELEMENTS

// The four header pieces of one host and the title they share, plus lookups for the widgets inside
// them.
struct Header {
  EditorView* view;
  EditorEnabledToggle* toggle;
  EditorResetButton* reset;
  EditorAuditioningLabelViewModifier* label;
  QLabel* title;

  explicit Header(Fixture<Holder>& f) {
    // The four pieces share one scoped store, so a replaced host reaches all of them.
    auto store = f.store->view().scope(&Holder::State::host, &Holder::host::action);
    view = f.show(new EditorView(store));
    toggle = f.show(new EditorEnabledToggle(store));
    reset = f.show(new EditorResetButton(store));
    // The same label is moved from editor to editor, so this pointer stays usable after a swap,
    // unlike a pointer to one of the elements.
    title = new QLabel("Layer");
    label = f.show(new EditorAuditioningLabelViewModifier(store, title));
  }
  // The pointers are dereferenced so that typeid gives the class of the object itself and not the
  // declared type of the pointer.
  Elements elements() const {
    return {typeid(*view->element()), typeid(*toggle->element()), typeid(*reset->element()),
            typeid(*label->element())};
  }
  template <class W>
  static W* find(QWidget* root) {
    // Searches all descendants, not just direct children, and returns the first match or null. The
    // tests dereference the result without a check, so a missing widget crashes the test.
    for (QObject* child : root->findChildren<QObject*>())
      if (auto* w = dynamic_cast<W*>(child)) return w;
    return nullptr;
  }
  // These lookups run again on each call, because an editor change replaces the elements and with
  // them the widgets inside; a stored pointer could be left dangling.
  EnabledToggle* checkBox() const { return find<EnabledToggle>(toggle); }
  ResetButton* button() const { return find<ResetButton>(reset); }
  AuditioningControl* audition() const { return find<AuditioningControl>(label); }
};

TEST(EditorPanelViews, EachEditorShowsItsOwnFourElementsAndACaseChangeSwapsThem) {
  Photo photo;
  const std::vector<Host::State> hosts = photo.hosts();
  // The loop indexes both lists with the same i, so their lengths have to agree first.
  ASSERT_EQ(hosts.size(), kElements.size());
  Fixture<Holder> f(Holder::State{hosts.front()});
  Header header(f);
  const QWidget* firstBody = header.view->element();
  for (std::size_t i = 0; i < hosts.size(); ++i) {
    SCOPED_TRACE(i);
    // Sent through the store as a parent would do it. The first pass replaces the host by itself,
    // so all fifteen editors go through the same check.
    f.store->send(Holder::replace{std::make_shared<Host::State>(hosts[i])});
    drainMainQueue();
    EXPECT_EQ(header.elements(), kElements[i]);
    // The title moves along, shown, into the new editor's audition.
    EXPECT_TRUE(header.label->element()->isAncestorOf(header.title));
    EXPECT_TRUE(header.title->isVisibleTo(&f.panel));
  }
  EXPECT_NE(header.view->element(), firstBody);

  // A change inside the same editor rebuilds nothing.
  QWidget* body = header.view->element();
  f.store->send(Holder::replace{std::make_shared<Host::State>(hosts.back())});
  // Compares addresses: the host sent again has the same editor, so its body must be the same
  // object and not a new one of the same type.
  EXPECT_EQ(header.view->element(), body);
  f.save("editor-panel-header.png");
}

bool panelIsAuditioning() { return interactionTracker().get().isActive(auditioningInteraction()); }

// Turns the value into text, so one comparison serves all editors although their value types
// differ.
std::string valueOf(const Holder::State& s) {
  return std::visit([](const auto& editor) { return dumpValue(editor.value()); }, s.host.detail);
}
std::string defaultOf(const Holder::State& s) {
  return std::visit([](const auto& editor) { return dumpValue(editor.defaultValue()); }, s.host.detail);
}

TEST(EditorPanelViews, TheHeaderResetsAuditionsAndFollowsTheChain) {
  Photo photo;
  const std::vector<Host::State> hosts = photo.hosts();
  // One change per editor that makes it modified; for the node editors a
  // setting's own switch, which counts (the tool's own does not).
  auto settingOff = [&]<class T, class V>(std::size_t node, Control<V> T::*member) {
    // Captures node and member by copy, since the returned closure outlives this call, and photo
    // by reference. std::get throws if nodes[node] holds another tool than T, so the index has to
    // match the kind.
    return [&photo, node, member] {
      photo.nodes[node].withLock([&](IntermediateNode& n) { (std::get<T>(n.tool).*member).isEnabled = false; });
    };
  };
  // host is an index into Photo::hosts(), and settingOff() takes an index into photo.nodes, which
  // is five lower: Grain is host 10 and node 5.
  const struct {
    std::size_t host;
    std::function<void()> modify;
  } cases[] = {
      {0, [&] { photo.inputs.withLock([](EditInputs& i) { i.denoise.value.blurRadius.value.amount = 0.5; }); }},
      {1, [&] { photo.inputs.withLock([](EditInputs& i) { i.openDomainFromLibRAW.exposure.value.amount = 1; }); }},
      {2, [&] { photo.formations.withLock([](EditFormations& f) { f.using2499.density.isEnabled = false; }); }},
      {3, [&] { photo.formations.withLock([](EditFormations& f) { f.usingLUT.inputGamutMapping.value.isOn = false; }); }},
      {4, [&] { photo.balanceValues.withLock([](BalanceValues& v) { v.temperature.value = 6000; }); }},
      {5, settingOff(0, &Border::aspectRatio)},
      {6, settingOff(1, &ColorControls::baseSat)},
      {7, settingOff(2, &Contrast::contrastAmount)},
      {8, settingOff(3, &Diffusion::amount)},
      {9, settingOff(4, &FilmResponse::baseCurve)},
      {10, settingOff(5, &Grain::colorGrain)},
      {11, settingOff(6, &Halation::amount)},
      {12, settingOff(7, &Sharpen::amount)},
      {13, settingOff(8, &Vignette::exposure)},
      {14, settingOff(9, &WhiteBalance::tint)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    // The hosts were built before the loop and refer to photo's values, so these are set back in
    // place from a fresh Photo; replacing photo itself would leave the hosts behind.
    Photo fresh;
    photo.inputs.set(fresh.inputs.get());
    photo.formations.set(fresh.formations.get());
    photo.balanceValues.set(fresh.balanceValues.get());
    for (std::size_t n = 0; n < photo.nodes.size(); ++n) photo.nodes[n].set(fresh.nodes[n].get());
    // A new fixture for each case also starts with an empty list of sent actions, which the counts
    // below rely on.
    Fixture<Holder> f(Holder::State{hosts[c.host]});
    Header header(f);
    QWidget& press = *header.audition()->widget();

    // At the default: nothing to reset, the title dimmed under Alt, a press sends nothing.
    EXPECT_FALSE(header.button()->isEnabled());
    altKey(f.panel, true);
    EXPECT_EQ(header.audition()->labelOpacity(), AuditioningControl::dimmedOpacity);
    // Alt is still down, so this is a genuine try at auditioning; nothing may be sent, as the
    // value already is the default.
    mouse(press, QEvent::MouseButtonPress);
    mouse(press, QEvent::MouseButtonRelease);
    altKey(f.panel, false);
    EXPECT_TRUE(f.sent().empty());

    c.modify();
    // The modification goes past the store, so the header pieces are checked after the queue has
    // run.
    drainMainQueue();
    EXPECT_TRUE(header.button()->isEnabled());
    // Taken before the press, because auditioning overwrites the value in the state; the release
    // has to bring back exactly this.
    const std::string saved = valueOf(f.store->state());
    altKey(f.panel, true);
    mouse(press, QEvent::MouseButtonPress);
    EXPECT_TRUE(panelIsAuditioning());
    // While the button is held the state holds the editor's default, so the user sees the picture
    // without the edit.
    EXPECT_EQ(valueOf(f.store->state()), defaultOf(f.store->state()));
    mouse(press, QEvent::MouseButtonRelease);
    altKey(f.panel, false);
    EXPECT_FALSE(panelIsAuditioning());
    // One action for the press, which sets the default, and one for the release, which sets the
    // saved value. An assertion, because both entries are indexed next.
    ASSERT_EQ(f.sent().size(), 2u);
    EXPECT_NE(f.sent()[0].find("setValue"), std::string::npos);
    EXPECT_NE(f.sent()[1].find("setValue"), std::string::npos);
    EXPECT_EQ(valueOf(f.store->state()), saved);

    // Switched off, the title no longer auditions; switched on again it does.
    if (header.checkBox()->isChecked()) {
      header.checkBox()->click();
      drainMainQueue();
      EXPECT_FALSE(header.audition()->isEnabled());
      // The second click turns the editor's own flag on again, which the check of the parent flag
      // below needs as its starting point.
      header.checkBox()->click();
      drainMainQueue();
    }
    EXPECT_TRUE(header.audition()->isEnabled());
    // A flag above the editor off: the switch reads off, its own flag stays on.
    photo.parent.set(false);
    drainMainQueue();
    EXPECT_FALSE(header.checkBox()->isChecked());
    EXPECT_FALSE(header.audition()->isEnabled());
    EXPECT_FALSE(f.store->state().host.isEnabled());
    photo.parent.set(true);
    drainMainQueue();
    // No click was needed to get here: the editor's own flag stayed on while the parent was off,
    // so the switch follows the chain back.
    EXPECT_TRUE(header.checkBox()->isChecked());

    // The value is still modified at this point, since auditioning restored it. After the reset it
    // equals the default and the button goes off again.
    header.button()->click();
    drainMainQueue();
    EXPECT_FALSE(header.button()->isEnabled());
  }
}

TEST(EditorPanelViews, AValueEditorSwitchedOffIsModifiedAndItsTitleDisabled) {
  Photo photo;
  // For a formation the flag is part of the value that is compared with the default, so switching
  // it off is itself a modification, unlike a node's own switch.
  photo.formations.withLock([](EditFormations& f) { f.isEnabled = false; });
  Fixture<Holder> f(Holder::State{photo.hosts()[3]});
  Header header(f);
  EXPECT_TRUE(header.button()->isEnabled());
  EXPECT_FALSE(header.checkBox()->isChecked());
  EXPECT_FALSE(header.audition()->isEnabled());
  // Reset therefore also switches the editor on again, and with that the title can audition once
  // more.
  header.button()->click();
  drainMainQueue();
  EXPECT_TRUE(photo.formations.get().isEnabled);
  EXPECT_TRUE(header.audition()->isEnabled());
}

// The effect editors in the host with their tool switched off: every row,
// the Auto-Soften and Sharpness Conservation toggles included, is disabled;
// the header switch stays usable and the reset follows only the values.
TEST(EditorPanelViews, EffectEditorsSwitchedOffDisableEveryRowButNotTheSwitch) {
  // host indexes Photo::hosts(); rows and toggles are the exact numbers of slider rows and toggles
  // in the body, so grain has 8 and 1. A setting added to an editor has to be counted here.
  const struct {
    std::size_t host;
    const char* name;
    std::size_t rows;
    std::size_t toggles;
  } cases[] = {{5, "border", 7, 0},   {8, "diffusion", 5, 0}, {10, "grain", 8, 1},
               {11, "halation", 5, 1}, {13, "vignette", 6, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Photo photo;
    Fixture<Holder> f(Holder::State{photo.hosts()[c.host]});
    Header header(f);
    const auto rows = testing::ofType<SliderControlRow>(*header.view);
    const auto toggles = testing::ofType<ToggleControl>(*header.view);
    // The counts matter for the loops further down: with no rows found, those would pass without
    // checking anything.
    EXPECT_EQ(rows.size(), c.rows);
    EXPECT_EQ(toggles.size(), c.toggles);
    header.checkBox()->click();
    drainMainQueue();
    EXPECT_FALSE(header.checkBox()->isChecked());
    EXPECT_TRUE(header.checkBox()->isEnabled());
    // The values are untouched and the tool's own switch does not count for a node editor, so
    // there is nothing to reset.
    EXPECT_FALSE(header.button()->isEnabled());
    // The rows are looked up again after the switch, so the check covers those now in the body.
    for (SliderControlRow* row : testing::ofType<SliderControlRow>(*header.view)) EXPECT_FALSE(row->isEnabled());
    for (ToggleControl* toggle : testing::ofType<ToggleControl>(*header.view)) EXPECT_FALSE(toggle->isEnabled());
    // Runs zero times for an editor without a style picker.
    for (VignetteStylePicker* picker : testing::ofType<VignetteStylePicker>(*header.view))
      EXPECT_FALSE(picker->button()->isEnabled());
    f.save(QString("host-%1-off.png").arg(c.name));
  }
}

}  // namespace
}  // namespace pelora
