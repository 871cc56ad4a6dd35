// What decoding edit components inside a query costs: 10,000 edit rows, each
// with every component stored, selected through the five component decoding
// functions (balance, geometry, input, formation, intermediate), against a
// bare select of the same columns, measured in the same run. Prints the time
// per row of both and their ratio (decoded over bare).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "Database/Connection.h"
#include "Dependencies/BuiltinDependencies.h"
#include "ProjectModel/Editing/ComponentColumns.h"
#include "ProjectModel/ImportBatch.h"
#include "ProjectModel/ImportItem.h"
#include "ProjectModel/ProjectEdit.h"
#include "ProjectModel/ProjectItem.h"
#include "ProjectSchemaFixture/ProjectSchemaFixture.h"

namespace {

using namespace pelora;

// The same constant sets how many edits are inserted, the count every select must return and the
// divisor of the per-row figures, so a change here keeps all three in step.
constexpr std::int64_t rows = 10000;

// Each list is spliced both into a decoding function's call and into the bare select. SQL passes
// the arguments by position, so the order of the names matters, and a list carries no comma at its
// ends because the callers add those.
const char* kBalance =
    "balanceContextType, balanceContrast, balanceEnabled, balanceExposure, balanceHighlights, balanceSaturation, "
    "balanceShadows, balanceTemperature, balanceTint, defaultTemperature, defaultTint";
const char* kGeometry =
    "cropCenter, cropRatio, cropIsAutoCrop, cropIsRatioConstrained, cropRotation, cropScaleAfterFit, "
    "cropOrientation, perspectiveDesqueeze, perspectiveLensShiftH, perspectiveLensShiftV, perspectiveShear";
const char* kInput = "editsInputType, editsInputs, editsLensCorrectionType, editsLensCorrections";
// The formation function takes lookId as its last argument as well; the queries append it after
// this list, in the bare select too.
const char* kFormation = "editsFormationType, editsFormations";
const char* kIntermediate = "editsGraph1, editsGraph2";

// Builds the database in memory, so it lasts only as long as the returned connection. The parents
// go in first because each insert's id feeds the next draft, and all the edits belong to the one
// project image.
std::unique_ptr<Connection> editsDatabase() {
  auto c = Connection::open(":memory:");
  testing::prepareProjectFixtureConnection(*c);
  c->execute("INSERT INTO projects (id, name) VALUES (1, 'Bench')");
  auto batch = insert(*c, ImportBatch::Draft{.projectId = 1});
  auto item = insert(*c, ImportItem::Draft{.importBatchId = batch, .contentType = ContentType("public.jpeg")});
  auto projectItem = insert(*c, ProjectItem::Draft{.projectId = 1});
  auto image = insert(*c, ProjectImage::Draft{.importItemId = item, .projectItemId = projectItem});

  EditingComponents components;
  auto context = BalanceContext::ciRAW(5200, 4);
  components.balance = {context, BalanceValues::make(true, context, 1.1, 0.3, -0.2, 0.9, 0.02, 5600, 6)};
  components.geometry.crop.settings.value.rotation = 0.05;
  components.geometry.crop.settings.value.ratio = CropRatio::relation(3, 2);
  components.geometry.orientation.settings.value = CropOrientation::right;
  components.input = InputComponent{PipelineInputType::usingCIRAW()};
  components.intermediate.preLookGraph = IntermediateGraph(
      {IntermediateNode(UUID::fromString("00000000-0000-0000-0000-000000000001").value(),
                        IntermediateNode::defaultTool(IntermediateNode::Kind::filmResponse))});
  FormationComponent formation{std::nullopt, PipelineFormationType::using2499(), EditFormations::defaultValue()};

  // One transaction spans all the inserts; without it SQLite would commit each row by itself.
  c->beginTransaction(TransactionKind::immediate);
  for (std::int64_t i = 0; i < rows; ++i) {
    // Only this value differs between rows. It cycles through 50 steps from 1.00 to 1.49: row 75
    // gives 75 % 50 = 25, hence 1.25. The other components are stored alike in each row.
    components.balance.values = BalanceValues::make(true, context, 1.0 + static_cast<double>(i % 50) / 100, 0.3,
                                                     -0.2, 0.9, 0.02, 5600, 6);
    insert(*c, ProjectEdit::Draft{.projectImageId = image,
                                  .balanceComponentFields = balanceComponentFields(components.balance),
                                  .formationComponentFields = formationComponentFields(formation),
                                  .geometryComponentFields = geometryComponentFields(components.geometry),
                                  .inputComponentFields = inputComponentFields(components.input),
                                  .intermediateComponentFields = intermediateComponentFields(components.intermediate)});
  }
  c->commit();
  return c;
}

// Returns the seconds of one full pass. The clock starts before the statement is fetched, so any
// preparing counts too, and rows are stepped through without reading their columns here.
double selectAll(Connection& c, const std::string& sql) {
  auto start = std::chrono::steady_clock::now();
  auto statement = c.cachedStatement(sql);
  std::int64_t count = 0;
  while (statement->step()) ++count;
  // Resetting comes before the count check, so the statement is rewound for its next use even when
  // the check throws.
  statement->reset();
  if (count != rows) throw std::runtime_error("unexpected row count");
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void EditRowsThroughComponentFunctions(benchmark::State& state) {
  auto c = editsDatabase();
  const std::string decodedColumns = std::string("decodeBalanceComponent(") + kBalance + ") AS balance, " +
                                     "decodeGeometryComponent(" + kGeometry + ") AS geometry, " +
                                     "decodeInputComponent(" + kInput + ") AS input, " + "decodeFormationComponent(" +
                                     kFormation + ", lookId) AS formation, " + "decodeIntermediateComponent(" +
                                     kIntermediate + ") AS intermediate";
  const std::string decoded = "SELECT " + decodedColumns + " FROM projectEdits";
  // The bare select reads the same 31 columns, lookId included, so the difference between the two
  // times is the decoding functions' work.
  const std::string bare = std::string("SELECT ") + kBalance + ", " + kGeometry + ", " + kInput + ", " + kFormation +
                           ", lookId, " + kIntermediate + " FROM projectEdits";
  // The JSON the functions read and write per row, for scale.
  auto jsonBytes = *c->fetchOne<double>(
      "SELECT avg(length(d.balance) + length(d.geometry) + length(d.input) + length(d.formation) + "
      "length(d.intermediate) + length(e.editsInputs) + length(e.editsLensCorrections) + length(e.editsFormations) + "
      "length(e.editsGraph1) + length(e.editsGraph2)) FROM (SELECT id, " +
      decodedColumns + " FROM projectEdits) AS d JOIN projectEdits AS e USING (id)");
  double decodedSeconds = 0, bareSeconds = 0;
  for (auto _ : state) {
    // The two selects alternate within each iteration, so a slow drift in the machine's speed
    // falls on both sums.
    double seconds = selectAll(*c, decoded);
    decodedSeconds += seconds;
    bareSeconds += selectAll(*c, bare);
    // Only the decoded pass is reported as the iteration's time; the bare pass shows up in the
    // counters alone.
    state.SetIterationTime(seconds);
  }
  // Rows read by each of the two selects over the whole run. With 10 iterations that is 100,000,
  // so 0.5 s in total would print as 5 µs per row.
  auto total = static_cast<double>(rows) * static_cast<double>(state.iterations());
  state.counters["decoded_us_per_row"] = decodedSeconds / total * 1e6;
  state.counters["bare_us_per_row"] = bareSeconds / total * 1e6;
  state.counters["ratio_to_bare"] = decodedSeconds / bareSeconds;
  state.counters["json_bytes_per_row"] = jsonBytes;
  // Each function alone, once, for where the time goes.
  const std::pair<const char*, std::string> alone[] = {
      {"balance_us_per_row", std::string("decodeBalanceComponent(") + kBalance + ")"},
      {"geometry_us_per_row", std::string("decodeGeometryComponent(") + kGeometry + ")"},
      {"input_us_per_row", std::string("decodeInputComponent(") + kInput + ")"},
      {"formation_us_per_row", std::string("decodeFormationComponent(") + kFormation + ", lookId)"},
      {"intermediate_us_per_row", std::string("decodeIntermediateComponent(") + kIntermediate + ")"},
  };
  // These passes run once, after the timed loop, so they divide by the rows of a single pass and
  // not by the total. Each includes its own scan of the table, so the five figures do not simply
  // add up to the decoded time.
  for (const auto& [name, column] : alone)
    state.counters[name] = selectAll(*c, "SELECT " + column + " FROM projectEdits") / rows * 1e6;
  state.SetItemsProcessed(static_cast<std::int64_t>(total));
}
// Manual time makes the benchmark use the seconds set in the loop; wall time would take in the
// bare select as well.
BENCHMARK(EditRowsThroughComponentFunctions)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
