// The directed graph of image operations every render is made of: a value
// type over any node type that names an identifier type `ID`, a value type
// `Value` (what flows along edges), an `id` and
//   GraphOutput<Node> evaluate(const std::vector<Value>& inputs) const;
// which must record itself (GraphOutput(node, inputs, outputs) for a plain
// node). Only forward edges are stored. A well-formed graph is one chain
// (checked by `validate`, never enforced by editing); the renderers build
// theirs with `append` only.
//
// Evaluation walks Kahn's order: an entry node receives the graph's inputs,
// any other node the concatenated outputs of its predecessors; the graph's
// values are the outputs of the nodes without successors, in order. Both
// tables iterate in insertion order, so every order below is deterministic.
#pragma once

#include <concepts>
#include <cstddef>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Coding/UUID.h"
#include "PhotographyPipeline/OrderedTable.h"

namespace pelora {

// The text of an identifier in validation messages: a UUID's upper-case
// form, a text itself, a number in decimal.
inline std::string graphIDDescription(const UUID& id) { return id.uuidString(); }
inline std::string graphIDDescription(const std::string& id) { return id; }
template <std::integral T>
std::string graphIDDescription(T id) {
  return std::to_string(id);
}

// The errors of ordering, evaluation, validation and editing.
struct GraphError : std::exception {
  enum class Case { multipleConnections, multipleEntryPoints, invalidState, cycleDetected, unknownNode };
  GraphError(Case errorCase, std::string text = {}) : errorCase(errorCase), text(std::move(text)) {}

  static GraphError cycleDetected() { return {Case::cycleDetected}; }
  static GraphError unknownNode() { return {Case::unknownNode}; }

  const char* what() const noexcept override;
  // The same case and, for the cases with text, the same text.
  friend bool operator==(const GraphError& a, const GraphError& b) {
    return a.errorCase == b.errorCase && a.text == b.text;
  }

  Case errorCase;
  std::string text;
};

// What one evaluation leaves behind.
template <class Node>
struct GraphOutput {
  using ID = typename Node::ID;
  using Value = typename Node::Value;
  using Table = OrderedTable<ID, std::vector<Value>>;

  std::vector<Value> values;
  std::vector<Node> nodes;  // in evaluation order, nested nodes included
  Table nodeInputs;
  Table nodeOutputs;

  GraphOutput() = default;
  // The record of one node: values = outputs.
  GraphOutput(const Node& node, std::vector<Value> inputs, std::vector<Value> outputs) : values(outputs) {
    nodes.push_back(node);
    nodeInputs.assign(node.id, std::move(inputs));
    nodeOutputs.assign(node.id, std::move(outputs));
  }

  // Appends the other's nodes and writes its entries over this one's;
  // `values` stay.
  void merge(const GraphOutput& other) {
    nodes.insert(nodes.end(), other.nodes.begin(), other.nodes.end());
    for (const auto& [id, inputs] : other.nodeInputs) nodeInputs.assign(id, inputs);
    for (const auto& [id, outputs] : other.nodeOutputs) nodeOutputs.assign(id, outputs);
  }

  // The identifier's outputs, empty when it has none.
  std::vector<Value> outputs(const ID& id) const {
    const auto* found = nodeOutputs.find(id);
    return found ? *found : std::vector<Value>{};
  }

  bool operator==(const GraphOutput&) const = default;
};

template <class Node>
class Graph {
 public:
  using ID = typename Node::ID;
  using Value = typename Node::Value;
  using Errors = GraphError;
  using Output = GraphOutput<Node>;

  OrderedTable<ID, Node> nodes;
  // For each identifier, the identifiers its output feeds, in order.
  OrderedTable<ID, std::vector<ID>> connections;

  Graph() = default;
  // A chain in list order (each node appended).
  explicit Graph(const std::vector<Node>& list) { append(list); }
  Graph(std::initializer_list<Node> list) { append(std::vector<Node>(list)); }

  bool isEmpty() const { return nodes.empty(); }

  // "Graph with N nodes" (the plural also for one).
  std::string description() const { return "Graph with " + std::to_string(nodes.size()) + " nodes"; }

  // ------------------------------------------------------------ queries

  // Every identifier whose list holds `id`, once each, in table order.
  std::vector<ID> inputIDs(const ID& id) const {
    std::vector<ID> result;
    for (const auto& [key, targets] : connections) {
      for (const ID& target : targets) {
        if (target == id) {
          result.push_back(key);
          break;
        }
      }
    }
    return result;
  }
  std::vector<ID> outputIDs(const ID& id) const {
    const auto* found = connections.find(id);
    return found ? *found : std::vector<ID>{};
  }

  // Every key of `connections` at 0, plus one per occurrence as a target
  // (targets that are no key added when first met). `nodes` is not read.
  OrderedTable<ID, int> inDegrees() const {
    OrderedTable<ID, int> degrees;
    for (const auto& entry : connections) degrees.assign(entry.first, 0);
    for (const auto& entry : connections) {
      for (const ID& target : entry.second) ++degrees[target];
    }
    return degrees;
  }

  // Kahn's order; identifiers on or behind a cycle are missing.
  std::vector<ID> topologicalOrder() const {
    OrderedTable<ID, int> degrees = inDegrees();
    std::vector<ID> queue;
    for (const auto& [id, degree] : degrees) {
      if (degree == 0) queue.push_back(id);
    }
    for (std::size_t i = 0; i < queue.size(); ++i) {
      const ID current = queue[i];
      const auto* targets = connections.find(current);
      if (!targets) continue;
      for (const ID& target : *targets) {
        int* degree = degrees.find(target);
        if (degree && --*degree == 0) queue.push_back(target);
      }
    }
    return queue;
  }
  std::vector<ID> strictTopologicalOrder() const {
    std::vector<ID> order = topologicalOrder();
    if (order.size() < inDegrees().size()) throw GraphError::cycleDetected();
    return order;
  }

  // The first failing check raises: cycles; every node has a connection
  // entry; every key and target is a node with an entry; at most one input
  // and one output per node; exactly one entry point.
  void validate() const {
    strictTopologicalOrder();
    for (const auto& entry : nodes) {
      if (!connections.contains(entry.first)) throw GraphError(GraphError::Case::invalidState, "Node to Connections");
    }
    for (const auto& [key, targets] : connections) {
      if (!nodes.contains(key)) throw GraphError(GraphError::Case::invalidState, "Connection to Nodes");
      for (const ID& target : targets) {
        if (!nodes.contains(target)) throw GraphError(GraphError::Case::invalidState, "Connected to Nodes");
        if (!connections.contains(target)) {
          throw GraphError(GraphError::Case::invalidState, "Connected to Connections");
        }
      }
    }
    for (const auto& entry : nodes) {
      const std::size_t inputs = inputIDs(entry.first).size();
      if (inputs > 1) {
        throw GraphError(GraphError::Case::multipleConnections,
                         graphIDDescription(entry.first) + " has " + std::to_string(inputs) + " inputs");
      }
      const std::size_t outputs = outputIDs(entry.first).size();
      if (outputs > 1) {
        throw GraphError(GraphError::Case::multipleConnections,
                         graphIDDescription(entry.first) + " has " + std::to_string(outputs) + " outputs");
      }
    }
    if (!nodes.empty()) {
      std::vector<std::string> entries;
      for (const auto& [id, degree] : inDegrees()) {
        if (degree == 0) entries.push_back(graphIDDescription(id));
      }
      if (entries.size() != 1) {
        // The text has no closing parenthesis after the list.
        std::string text = "Multiple entry points (" + std::to_string(entries.size()) + ": [";
        for (std::size_t i = 0; i < entries.size(); ++i) text += (i ? "," : "") + entries[i];
        throw GraphError(GraphError::Case::multipleEntryPoints, text + "]");
      }
    }
  }

  // ------------------------------------------------------------ evaluation

  // Evaluates every ordered node (identifiers that are no node are skipped);
  // the first error of a node ends the evaluation. An empty graph gives its
  // inputs unchanged.
  Output evaluate(const std::vector<Value>& inputs) const {
    Output output;
    if (nodes.empty()) {
      output.values = inputs;
      return output;
    }
    for (const ID& id : strictTopologicalOrder()) {
      const Node* node = nodes.find(id);
      if (!node) continue;
      const std::vector<ID> sources = inputIDs(id);
      std::vector<Value> received;
      if (sources.empty()) {
        received = inputs;
      } else {
        for (const ID& source : sources) {
          const auto* produced = output.nodeOutputs.find(source);
          if (produced) received.insert(received.end(), produced->begin(), produced->end());
        }
      }
      output.merge(node->evaluate(received));
      if (outputIDs(id).empty()) {
        const auto* produced = output.nodeOutputs.find(id);
        if (produced) output.values.insert(output.values.end(), produced->begin(), produced->end());
      }
    }
    return output;
  }

  std::vector<Value> transform(const std::vector<Value>& inputs) const { return evaluate(inputs).values; }

  // The record of `container` holding this graph: the container first, then
  // the inner nodes; the values are the inner values.
  Output evaluate(const Node& container, const std::vector<Value>& inputs) const {
    Output inner = evaluate(inputs);
    Output output(container, inputs, inner.values);
    output.merge(inner);
    return output;
  }

  // ------------------------------------------------------------ editing

  // After the last node of the order (or alone in an empty order).
  Node& append(const Node& node) {
    const std::vector<ID> order = topologicalOrder();
    if (order.empty()) return store(node, true);
    return appendAfter(node, order.back());
  }
  void append(const std::vector<Node>& list) {
    for (const Node& node : list) append(node);
  }
  // Before the first node of the order (or alone in an empty order).
  Node& prepend(const Node& node) {
    const std::vector<ID> order = topologicalOrder();
    if (order.empty()) return store(node, true);
    return prependBefore(node, order.front());
  }
  // The node with an empty list, added to the anchor's outputs (no splice).
  Node& append(const Node& node, const Node& anchor) { return appendAfter(node, anchor.id); }
  // The node feeding the anchor (its existing list grows).
  Node& prepend(const Node& node, const Node& anchor) { return prependBefore(node, anchor.id); }

  // Spliced after the anchor: it takes over the anchor's outputs.
  Node& insertAfter(const Node& node, const ID& after) {
    std::vector<ID> former = outputIDs(after);
    Node& stored = storeNode(node);
    connections.assign(node.id, std::move(former));
    connections.assign(after, std::vector<ID>{node.id});
    return stored;
  }
  // Spliced before the anchor: its inputs feed the node instead.
  Node& insertBefore(const Node& node, const ID& before) {
    Node& stored = storeNode(node);
    for (const ID& source : inputIDs(before)) {
      std::vector<ID>& list = *connections.find(source);
      std::erase(list, before);
      list.push_back(node.id);
    }
    connections.assign(node.id, std::vector<ID>{before});
    return stored;
  }

  void update(const Node& node) {
    Node* existing = nodes.find(node.id);
    if (!existing) throw GraphError::unknownNode();
    *existing = node;
  }
  void upsert(const Node& node) {
    if (Node* existing = nodes.find(node.id)) {
      *existing = node;
    } else {
      append(node);
    }
  }
  void updateNode(const ID& id, const std::function<void(Node&)>& mutation) {
    Node* existing = nodes.find(id);
    if (!existing) throw GraphError::unknownNode();
    Node copy = *existing;
    mutation(copy);
    *nodes.find(id) = std::move(copy);
  }
  // Its inputs lose it; its former outputs lose this input.
  void remove(const ID& id) {
    if (!nodes.contains(id)) throw GraphError::unknownNode();
    for (const ID& source : inputIDs(id)) std::erase(*connections.find(source), id);
    nodes.erase(id);
    connections.erase(id);
  }
  // Its inputs take over its outputs (in order).
  void removeBridging(const ID& id) {
    if (!nodes.contains(id)) throw GraphError::unknownNode();
    const std::vector<ID> outputs = outputIDs(id);
    for (const ID& source : inputIDs(id)) {
      std::vector<ID>& list = *connections.find(source);
      std::erase(list, id);
      list.insert(list.end(), outputs.begin(), outputs.end());
    }
    nodes.erase(id);
    connections.erase(id);
  }

  friend bool operator==(const Graph& a, const Graph& b) {
    return a.nodes == b.nodes && a.connections == b.connections;
  }

 private:
  Node& storeNode(const Node& node) { return nodes.assign(node.id, node); }
  Node& store(const Node& node, bool emptyList) {
    Node& stored = storeNode(node);
    if (emptyList) connections.assign(node.id, {});
    return stored;
  }
  Node& appendAfter(const Node& node, const ID& anchor) {
    Node& stored = storeNode(node);
    connections.assign(node.id, {});
    connections[anchor].push_back(node.id);
    return stored;
  }
  Node& prependBefore(const Node& node, const ID& anchor) {
    Node& stored = storeNode(node);
    connections[node.id].push_back(anchor);
    return stored;
  }
};

// The rows of a graph listing: each node with its input and output
// identifiers. Shown as one line per row, the node's description.
template <class Node>
struct GraphViewNode {
  Node node;
  std::vector<typename Node::ID> inputIds;
  std::vector<typename Node::ID> outputIds;
  const typename Node::ID& id() const { return node.id; }
};

template <class Node>
struct GraphView {
  std::vector<GraphViewNode<Node>> nodes;
  // The lines a view shows, in row order.
  std::vector<std::string> lines() const {
    std::vector<std::string> result;
    for (const auto& row : nodes) result.push_back(row.node.description());
    return result;
  }
};

}  // namespace pelora
