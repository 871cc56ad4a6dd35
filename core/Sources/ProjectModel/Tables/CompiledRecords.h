// The statements and codings of the project's wide records, compiled once in
// ProjectModel (Compiled*.cpp). Reading a row of projectEdits or
// importItems decodes dozens of columns and JSON documents (edit components,
// pipeline documents, metadata); every unit that instantiates that code pays
// seconds and hundreds of megabytes for it. A unit that reads, writes or
// codes these records (the table tests, the edits' data migrations, the
// whole-photo reading, the import's image processor) includes this header
// and links the compiled code instead. It pays where the unit instantiates
// them: the header itself brings every record header (about 12 s and 0.7 GB).
//
// The record headers do not include it: a unit that merely holds a record
// stays as light as before. Declarations only; including it never changes
// what a statement or a coding does.
#pragma once

#include <cstdint>
#include <optional>

#include "Coding/Coding.h"
#include "DatabaseTables/TableStatements.h"
#include "ProjectModel/Schema.h"

// A column record `R` (a column group): its row reading and column binding.
#define PELORA_DETAIL_COMPILED_COLUMNS(prefix, R)                                \
  prefix template std::optional<R> detail::readGroupValue<R>(RowReader&);        \
  prefix template void detail::bindRecordColumns<R>(Statement&, int&, const R&); \
  prefix template int bindColumns<R>(Statement&, int, const R&);

// An insert form `R`: the above and its insert.
#define PELORA_DETAIL_COMPILED_DRAFT(prefix, R) \
  PELORA_DETAIL_COMPILED_COLUMNS(prefix, R)     \
  prefix template std::int64_t insert<R>(Connection&, const R&);

// A keyed table record `R`: the above, its selections and its update.
#define PELORA_DETAIL_COMPILED_TABLE(prefix, R) \
  PELORA_DETAIL_COMPILED_DRAFT(prefix, R)       \
  prefix template class Select<R>;              \
  prefix template bool update<R>(Connection&, const R&);

// A value with a JSON form: its encoding and decoding.
#define PELORA_DETAIL_COMPILED_CODING(prefix, T)                   \
  prefix template void encodeValue<T>(Encoder&, const T&); \
  prefix template T decodeValue<T>(const Decoder&);

// The compiled records and codings, in the groups of the units that compile
// them, each declared with `prefix`: `extern` here, nothing in the unit that
// defines them (CompiledEditRows.cpp, ...).
//
// Only the codings no other module compiles are listed: the edit model's
// containers and graphs (edit inputs, formations, lens corrections, the
// intermediate graph) are compiled once by the edit model itself, the
// sidebar item and the navigation by BrowsingCodings.cpp, and their headers
// declare them extern. A second explicit instantiation here would define
// one specialisation twice in the program. The crop values code through
// out-of-line Codable members and need nothing compiled.
#define PELORA_DETAIL_COMPILED_EDIT_ROWS(prefix)                                 \
  PELORA_DETAIL_COMPILED_TABLE(prefix, ::pelora::ProjectEdit)                    \
  PELORA_DETAIL_COMPILED_DRAFT(prefix, ::pelora::ProjectEdit::Draft)             \
  PELORA_DETAIL_COMPILED_COLUMNS(prefix, ::pelora::InputComponentFields)         \
  PELORA_DETAIL_COMPILED_COLUMNS(prefix, ::pelora::BalanceComponentFields)       \
  PELORA_DETAIL_COMPILED_COLUMNS(prefix, ::pelora::FormationComponentFields)     \
  PELORA_DETAIL_COMPILED_COLUMNS(prefix, ::pelora::GeometryComponentFields)      \
  PELORA_DETAIL_COMPILED_COLUMNS(prefix, ::pelora::IntermediateComponentFields)

#define PELORA_DETAIL_COMPILED_IMPORT_ROWS(prefix)                   \
  PELORA_DETAIL_COMPILED_TABLE(prefix, ::pelora::ImportItem)         \
  PELORA_DETAIL_COMPILED_DRAFT(prefix, ::pelora::ImportItem::Draft)  \
  PELORA_DETAIL_COMPILED_TABLE(prefix, ::pelora::ImportBatch)        \
  PELORA_DETAIL_COMPILED_DRAFT(prefix, ::pelora::ImportBatch::Draft) \
  PELORA_DETAIL_COMPILED_TABLE(prefix, ::pelora::ImportFolder)       \
  PELORA_DETAIL_COMPILED_DRAFT(prefix, ::pelora::ImportFolder::Draft)

#define PELORA_DETAIL_COMPILED_PROJECT_ROWS(prefix)                     \
  PELORA_DETAIL_COMPILED_TABLE(prefix, ::pelora::ProjectLook)           \
  PELORA_DETAIL_COMPILED_DRAFT(prefix, ::pelora::ProjectLook::Draft)    \
  PELORA_DETAIL_COMPILED_COLUMNS(prefix, ::pelora::LookComponentFields) \
  PELORA_DETAIL_COMPILED_TABLE(prefix, ::pelora::Project)               \
  PELORA_DETAIL_COMPILED_DRAFT(prefix, ::pelora::Project::Draft)        \
  PELORA_DETAIL_COMPILED_TABLE(prefix, ::pelora::ImportedLUT)           \
  PELORA_DETAIL_COMPILED_DRAFT(prefix, ::pelora::ImportedLUT::Draft)

#define PELORA_DETAIL_COMPILED_RECORD_CODINGS(prefix)                     \
  PELORA_DETAIL_COMPILED_CODING(prefix, ::pelora::ExtractedMetadata)      \
  PELORA_DETAIL_COMPILED_CODING(prefix, ::pelora::ImageRenderingMetadata) \
  PELORA_DETAIL_COMPILED_CODING(prefix, ::pelora::PipelineDocument)       \
  PELORA_DETAIL_COMPILED_CODING(prefix, ::pelora::AvailableColorMatrices) \
  PELORA_DETAIL_COMPILED_CODING(prefix, ::pelora::ImportRequest)          \
  PELORA_DETAIL_COMPILED_CODING(prefix, ::pelora::ProjectEdit)            \
  PELORA_DETAIL_COMPILED_CODING(prefix, ::pelora::ProjectLook)            \
  PELORA_DETAIL_COMPILED_CODING(prefix, ::pelora::ImportItem)

namespace pelora {
PELORA_DETAIL_COMPILED_EDIT_ROWS(extern)
PELORA_DETAIL_COMPILED_IMPORT_ROWS(extern)
PELORA_DETAIL_COMPILED_PROJECT_ROWS(extern)
PELORA_DETAIL_COMPILED_RECORD_CODINGS(extern)
}  // namespace pelora
