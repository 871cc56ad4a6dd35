// The driver of the page-by-page reader of database files, which the
// carry-over of a damaged database runs on whatever bytes the damage left:
// its input is read as a file whose header may be gone (its first byte
// chooses the page size taken then), every page is looked at, every tree
// its schema names is walked, and the rows are placed into tables of the
// shapes a project's own tables have. Nothing it reads may reach outside
// the input or take memory out of proportion to it; a failure is fine.
#include <cstdint>
#include <string>
#include <vector>

#include "DatabasePages/DatabasePages.h"

namespace {

std::vector<pelora::TableShape> shapes() {
  using Column = pelora::TableShape::Column;
  pelora::TableShape items{"items",
                           {Column{"id", "INTEGER", false}, Column{"name", "TEXT", true}, Column{"rating", "INTEGER", true},
                            Column{"data", "BLOB", false}},
                           0};
  items.rootPage = 2;
  pelora::TableShape links{"links", {Column{"id", "INTEGER", false}, Column{"item", "INTEGER", true}, Column{"path", "TEXT", false}}, 0};
  links.strict = true;
  pelora::TableShape loose{"loose", {Column{"a", "", false}, Column{"b", "REAL", false}, Column{"c", "ANY", false}}, -1};
  loose.rootPage = 3;
  return {items, links, loose};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint32_t fallback = size > 0 ? 512u << (data[0] % 8) : 4096;
  const auto pages = pelora::DatabasePages::fromBytes(std::string(reinterpret_cast<const char*>(data), size), fallback);
  std::size_t unread = 0;
  for (std::uint32_t page = 1; page <= pages.pageCount(); ++page) {
    (void)pages.kindOf(page);
    (void)pages.rowsOf(page, &unread);
  }
  (void)pages.freePages();
  (void)pages.unreadRowids(1);
  for (const auto& entry : pages.schema()) {
    (void)pages.tableTree(entry.rootPage);
    (void)pages.unreadRowids(entry.rootPage);
  }
  (void)pelora::salvageRows(pages, shapes());
  std::vector<pelora::DatabaseValue> values;
  (void)pelora::decodeRecord(std::string(reinterpret_cast<const char*>(data), size), values);
  return 0;
}
