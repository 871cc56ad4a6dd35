// Ledgers for tests: one whose every operation is a test failure unless a
// test overrides it, and one that keeps what it was asked to write and can
// fail chosen writes.
#pragma once

#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "TransferCore/TransferLedger.h"

namespace pelora::testing {

class UnusedLedger : public TransferLedger {
 public:
  void open(const TransferOpened&) const override { unused("open"); }
  void record(const FileDelivery&) const override { unused("record"); }
  void close(const TransferDelivery&) const override { unused("close"); }
  std::optional<TransferDelivery> delivery(const TransferRunID&) const override { unused("delivery"); }
  std::vector<FileDelivery> deliveries(const FileIdentity&) const override { unused("deliveries(identity)"); }
  std::vector<FileDelivery> deliveries(const ContentHash&) const override { unused("deliveries(hash)"); }
  std::vector<PlacedCopy> placedCopies(const RootURL&) const override { unused("placedCopies"); }

 private:
  [[noreturn]] static void unused(const char* operation) {
    throw std::logic_error(std::string("This test does not expect the ledger's ") + operation);
  }
};

// Keeps every write in order, as "open", "record <file name>", "close
// <status>"; a write whose text is in `failing` throws "disk I/O error".
class RecordingLedger final : public UnusedLedger {
 public:
  explicit RecordingLedger(std::vector<std::string> failing = {}) : failing_(std::move(failing)) {}

  void open(const TransferOpened&) const override { write("open"); }
  void record(const FileDelivery& delivery) const override { write("record " + delivery.file.fileName()); }
  void close(const TransferDelivery& delivery) const override {
    write("close " + std::string(enumText(delivery.status)));
  }

  std::vector<std::string> writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
  }

 private:
  void write(std::string text) const {
    std::lock_guard lock(mutex_);
    writes_.push_back(text);
    for (const auto& failing : failing_)
      if (failing == text) throw std::runtime_error("disk I/O error");
  }
  std::vector<std::string> failing_;
  mutable std::mutex mutex_;
  mutable std::vector<std::string> writes_;
};

}  // namespace pelora::testing
