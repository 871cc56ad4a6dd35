#include "Concurrency/ReleasableMemory.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

namespace pelora {
namespace {

TEST(ReleasableMemoryTest, EveryHolderStillRegisteredLetsGoOnceARunEvenWhenAnotherThrows) {
  int first = 0, thrower = 0, withdrawn = 0, last = 0;
  auto a = registerReleasableMemory([&] { ++first; });
  auto b = registerReleasableMemory([&] {
    ++thrower;
    throw std::runtime_error("refused");
  });
  std::optional<ReleasableMemoryRegistration> c = registerReleasableMemory([&] { ++withdrawn; });
  auto d = registerReleasableMemory([&] { ++last; });
  c.reset();

  releaseReleasableMemory();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(thrower, 1);
  EXPECT_EQ(withdrawn, 0);
  EXPECT_EQ(last, 1);

  // A registration moved elsewhere stays; the one it replaces is withdrawn.
  a = std::move(d);
  releaseReleasableMemory();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 2);
}

TEST(ReleasableMemoryTest, AReleaseMayWithdrawItselfAndRegisterAnother) {
  int inner = 0;
  std::optional<ReleasableMemoryRegistration> self, added;
  self = registerReleasableMemory([&] {
    added = registerReleasableMemory([&] { ++inner; });
    self.reset();  // its function stays alive until it returns
  });
  releaseReleasableMemory();
  EXPECT_FALSE(self.has_value());
  EXPECT_EQ(inner, 0);  // registered during the run: the next one
  releaseReleasableMemory();
  EXPECT_EQ(inner, 1);
}

}  // namespace
}  // namespace pelora
