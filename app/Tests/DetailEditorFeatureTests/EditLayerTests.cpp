/*
 * Checks the identities of the edit list's rows, the rows themselves and the stored record of
 * which rows are open. An ID comes from a row's kind and payload, and LayerStates keys its entries
 * by it, so the JSON, equality and hashing checked first underlie the stored states tested later.
 * Apart from the last test, everything works on plain values with no set-up. The last one installs
 * its own shared references and checks that two holders see the same value.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Coding/Coding.h"
#include "DetailEditorFeature/EditLayer.h"
#include "DetailEditorFeature/LayerStates.h"
#include "Dependencies/Dependencies.h"
#include "SharedState/SharedReferences.h"

namespace pelora {
namespace {

using ID = EditLayer::ID;
const UUID nodeU = UUID::fromInteger(0xabc);
const std::string nodeText = "00000000-0000-0000-0000-000000000ABC";

TEST(EditLayerID, JSONFormsReadAndWriteBack) {
  // A row either reads, and sets read, or fails, and must then set error, which the failing branch
  // dereferences. An empty written skips the comparison of the text alone: the value is still
  // encoded and decoded again.
  struct Case {
    std::string json;
    std::optional<ID> read;  // none: the text fails
    std::optional<DecodingError::Kind> error;
    std::string errorText;        // when non-empty, the error's description
    std::string written;          // when non-empty, what the read value writes
  };
  const std::string invalid = "Invalid number of keys found, expected one.";
  // One recognised key names the case: an unknown x beside input is ignored, while input with
  // balance, or no key, is a type mismatch. A look id may be absent or null and is then left out
  // on writing, whereas the node id of node and lookNode is required.
  const Case cases[] = {
      {R"({"look":{}})", ID::look(std::nullopt), {}, {}, R"({"look":{}})"},
      {R"({"look":{"_0":12}})", ID::look(12), {}, {}, R"({"look":{"_0":12}})"},
      {R"({"input":{},"balance":{}})", {}, DecodingError::Kind::typeMismatch, invalid, {}},
      {R"({})", {}, DecodingError::Kind::typeMismatch, invalid, {}},
      {R"({"input":{},"x":1})", ID::input(), {}, {}, R"({"input":{}})"},
      {R"({"lookNode":{"_0":3}})", {}, DecodingError::Kind::keyNotFound, {}, {}},
      {R"({"lookNode":{"_1":")" + nodeText + R"("}})", ID::lookNode(std::nullopt, nodeU), {}, {},
       R"({"lookNode":{"_1":")" + nodeText + R"("}})"},
      {R"({"lookNode":{"_0":3,"_1":")" + nodeText + R"("}})", ID::lookNode(3, nodeU), {}, {}, {}},
      {R"({"node":{"_0":"not a uuid"}})", {}, DecodingError::Kind::dataCorrupted, {}, {}},
      {R"({"node":{"_0":")" + nodeText + R"("}})", ID::node(nodeU), {}, {}, R"({"node":{"_0":")" + nodeText + R"("}})"},
      {R"({"node":{}})", {}, DecodingError::Kind::keyNotFound, {}, {}},
      {R"({"formation":7})", {}, DecodingError::Kind::typeMismatch, {}, {}},
      {R"({"lookFormation":{"_0":null,"other":true}})", ID::lookFormation(std::nullopt), {}, {}, R"({"lookFormation":{}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    if (c.read) {
      const ID id = decodeJSON<ID>(c.json);
      EXPECT_EQ(id, *c.read);
      if (!c.written.empty()) {
        EXPECT_EQ(encodeJSON(id), c.written);
      }
      EXPECT_EQ(decodeJSON<ID>(encodeJSON(id)), id);
    } else {
      try {
        decodeJSON<ID>(c.json);
        ADD_FAILURE() << "read";
      } catch (const DecodingError& error) {
        EXPECT_EQ(error.kind(), *c.error);
        if (!c.errorText.empty()) {
          EXPECT_EQ(error.description(), c.errorText);
        }
      }
    }
  }
  // UUIDs are written upper-case, whatever case they were read in.
  EXPECT_EQ(encodeJSON(decodeJSON<ID>(R"({"node":{"_0":"00000000-0000-0000-0000-000000000abc"}})")),
            R"({"node":{"_0":")" + nodeText + R"("}})");
}

TEST(EditLayerID, IdentitiesDifferByCaseAndPayload) {
  EXPECT_NE(ID::look(4), ID::lookFormation(4));
  // Having no look id is an identity of its own, distinct from id 0.
  EXPECT_NE(ID::look(std::nullopt), ID::look(0));
  EXPECT_EQ(ID::look(std::nullopt), ID::look(std::nullopt));
  // Unequal hashes are more than equality demands; this pair differs in its case alone, so it pins
  // that the case enters the hash.
  EXPECT_NE(hashValue(ID::look(4)), hashValue(ID::lookFormation(4)));
  EXPECT_EQ(hashValue(ID::node(nodeU)), hashValue(ID::node(nodeU)));
  EXPECT_EQ(ID::lookNode(7, nodeU).lookId(), 7);
  EXPECT_EQ(ID::lookNode(7, nodeU).nodeId(), nodeU);
  EXPECT_EQ(ID::input().lookId(), std::nullopt);
  ASSERT_NE(ID::node(nodeU).as<edit_layer_id::node>(), nullptr);
  EXPECT_TRUE(ID::balance().is<edit_layer_id::balance>());
}

// The id is drawn from the look and node ids, not from the name, flag or height. A look row has an
// open flag but no height, so its expandedHeight is empty even when it is open.
TEST(EditLayer, IdentityFlagAndHeightFollowTheKind) {
  const EditLayer lookNode{{LookNodeLayer{std::nullopt, nodeU, "Grain", true, 40.0}}};
  EXPECT_EQ(lookNode.id(), ID::lookNode(std::nullopt, nodeU));
  EXPECT_TRUE(lookNode.kind.isExpanded());
  EXPECT_EQ(lookNode.kind.expandedHeight(), 40.0);

  const EditLayer look{{LookLayer{9, "Warm", false, true}}};
  EXPECT_EQ(look.id(), ID::look(9));
  EXPECT_TRUE(look.kind.isExpanded());
  EXPECT_EQ(look.kind.expandedHeight(), std::nullopt);

  EXPECT_EQ((EditLayer{{InputLayer{PipelineInputType::usingLibRAW()}}}).id(), ID::input());
  EXPECT_EQ((EditLayer{{BalanceLayer{}}}).id(), ID::balance());
  EXPECT_EQ((EditLayer{{NodeLayer{nodeU, "Grain"}}}).id(), ID::node(nodeU));
  EXPECT_EQ((EditLayer{{LookFormationLayer{3}}}).id(), ID::lookFormation(3));
}

// Support needs both an open-domain input and a formation other than nothing: usingLibRAW with
// using2499 passes, displayDomainInput with using2499 fails on the input, and usingLibRAW with
// nothing fails on the formation.
TEST(EditLayer, FormationsAreSupportedOnlyInTheOpenDomain) {
  const auto raw = PipelineInputType::usingLibRAW(), display = PipelineInputType::displayDomainInput();
  const auto dt = PipelineFormationType::using2499(), lut = PipelineFormationType::usingLUT(),
             nothing = PipelineFormationType::nothing();
  EXPECT_TRUE((FormationLayer{raw, dt}).isSupported());
  EXPECT_TRUE((FormationLayer{PipelineInputType::usingCIRAW(), lut}).isSupported());
  EXPECT_FALSE((FormationLayer{display, dt}).isSupported());
  EXPECT_FALSE((FormationLayer{raw, nothing}).isSupported());

  // A look's own formation decides when it names one.
  const LookFormationLayer intended{1, raw, nothing, lut};
  EXPECT_EQ(intended.effectiveFormation(), lut);
  EXPECT_TRUE(intended.isSupported());
  // An intended nothing is still a choice and overrides the usable resolved formation; an empty
  // optional is no choice and falls back to it.
  const LookFormationLayer intendedNothing{1, raw, dt, nothing};
  EXPECT_FALSE(intendedNothing.isSupported());
  const LookFormationLayer resolvedOnly{1, raw, dt, std::nullopt};
  EXPECT_EQ(resolvedOnly.effectiveFormation(), dt);
  EXPECT_TRUE(resolvedOnly.isSupported());
  EXPECT_FALSE((LookFormationLayer{1, display, dt, lut}).isSupported());
}

// An identity without an entry reads as closed, with no height, under the id asked for. The size
// is checked again because a lookup that inserted would alter the single default instance.
TEST(LayerStates, TheDefaultOpensOnlyTheBalanceRow) {
  const LayerStates& fresh = LayerStates::defaultValue();
  EXPECT_EQ(fresh.layers.size(), 1u);
  EXPECT_EQ(fresh.value(ID::balance()), (LayerStates::Value{ID::balance(), true, std::nullopt}));
  EXPECT_EQ(fresh.value(ID::input()), (LayerStates::Value{ID::input(), false, std::nullopt}));
  EXPECT_EQ(fresh.layers.size(), 1u) << "reading adds nothing";
  EXPECT_EQ(&LayerStates::defaultValue(), &fresh) << "built once";
}

TEST(LayerStates, OperationsKeepOneEntryPerIdentity) {
  LayerStates states = LayerStates::defaultValue();
  states.setExpanded(false, ID::balance());
  EXPECT_FALSE(states.value(ID::balance()).isExpanded) << "the default is not applied again";

  states.setExpanded(true, ID::node(nodeU));
  EXPECT_EQ(states.layers.size(), 2u);
  EXPECT_EQ(states.value(ID::node(nodeU)), (LayerStates::Value{ID::node(nodeU), true, std::nullopt}));

  // A height stored by an update stays through a toggle; a look row's
  // update carries none and replaces it.
  states.update(EditLayer{{NodeLayer{nodeU, "Grain", true, 80.0}}});
  states.setExpanded(false, ID::node(nodeU));
  EXPECT_EQ(states.value(ID::node(nodeU)), (LayerStates::Value{ID::node(nodeU), false, 80.0}));
  // The height is put straight into the map, because a look row carries none; the update below
  // then has 55 to clear.
  states.layers[ID::look(2)] = LayerStates::Value{ID::look(2), false, 55.0};
  states.update(EditLayer{{LookLayer{2, "Warm", false, true}}});
  EXPECT_EQ(states.value(ID::look(2)), (LayerStates::Value{ID::look(2), true, std::nullopt}));
  // Two looks without id share one entry.
  states.setExpanded(true, ID::look(std::nullopt));
  EXPECT_TRUE(states.value(EditLayer{{LookLayer{std::nullopt, "Other", false, false}}}.id()).isExpanded);
  // Balance, the node, look 2 and the look without id: toggling or updating a known identity added
  // nothing.
  EXPECT_EQ(states.layers.size(), 4u);
}

TEST(LayerStates, JSONAlternatesIdentityAndEntry) {
  LayerStates states = LayerStates::defaultValue();
  states.update(EditLayer{{NodeLayer{nodeU, "Grain", false, 12.5}}});
  const std::string json = encodeJSON(states);
  // The keys are objects rather than strings, so the map is written as a flat array of key, entry,
  // key, entry. Balance has no height and its expandedHeight is left out; the node's 12.5 is
  // written.
  EXPECT_EQ(json, R"({"layers":[{"balance":{}},{"id":{"balance":{}},"isExpanded":true},)"
                  R"({"node":{"_0":")" + nodeText + R"("}},{"id":{"node":{"_0":")" + nodeText +
                      R"("}},"isExpanded":false,"expandedHeight":12.5}]})");
  EXPECT_EQ(decodeJSON<LayerStates>(json), states);
  // A key with no entry after it makes reading fail instead of being dropped.
  EXPECT_THROW(decodeJSON<LayerStates>(R"({"layers":[{"input":{}}]})"), DecodingError);
  EXPECT_THROW(decodeJSON<LayerStates>(R"({"layers":[{"input":{}},{"id":{"input":{}}}]})"), DecodingError)
      << "isExpanded is required";
}

TEST(LayerStates, EveryHolderSeesOneValueInMemory) {
  withDependencies([](DependencyValues& values) { values.set<SharedReferencesKey>(SharedReferences::make({})); },
                   [] {
                     auto first = editListLayers();
                     auto second = editListLayers();
                     EXPECT_EQ(first.get(), LayerStates::defaultValue());
                     // Both holders exist before the write, so the second shows a change made
                     // after it was obtained.
                     first.withLock([](LayerStates& s) { s.setExpanded(true, ID::input()); });
                     EXPECT_TRUE(second.get().value(ID::input()).isExpanded);
                   });
}

}  // namespace
}  // namespace pelora
