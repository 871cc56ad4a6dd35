// A thread a library places on a NUMA node through libnuma keeps the cores
// it had.
#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace pelora {
namespace {

struct bitmask;

std::string cores(const cpu_set_t& set) {
  std::string text;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &set)) text += (text.empty() ? "" : ",") + std::to_string(cpu);
  return text;
}

// libnuma's placement on every node, which x265 asks for each thread of its
// pools, leaves a thread confined to one core on that core: called as a
// library calls it, through the symbol the process resolves, with libnuma
// loaded out of the program's sight as a plugin's libraries are. libnuma's
// own placement runs: its refusal of no node at all is answered.
TEST(NodeAffinity, AThreadPlacedOnItsNodeKeepsTheCoresItHad) {
  void* libnuma = ::dlopen("libnuma.so.1", RTLD_NOW | RTLD_LOCAL);
  if (libnuma == nullptr) GTEST_SKIP() << "libnuma is not installed";
  using Available = int (*)();
  const auto available = reinterpret_cast<Available>(::dlsym(libnuma, "numa_available"));
  auto* const* allNodes = static_cast<bitmask* const*>(::dlsym(libnuma, "numa_all_nodes_ptr"));
  auto* const* noNodes = static_cast<bitmask* const*>(::dlsym(libnuma, "numa_no_nodes_ptr"));
  using RunOnNodeMask = int (*)(bitmask*);
  const auto runOnNodes = reinterpret_cast<RunOnNodeMask>(::dlsym(RTLD_DEFAULT, "numa_run_on_node_mask"));
  ASSERT_TRUE(available && allNodes && noNodes && runOnNodes);
  if (available() < 0) GTEST_SKIP() << "the system offers no NUMA policy";
  cpu_set_t process;
  ASSERT_EQ(::sched_getaffinity(0, sizeof process, &process), 0);
  if (CPU_COUNT(&process) < 2) GTEST_SKIP() << "the process has a single core";
  int first = 0;
  while (!CPU_ISSET(first, &process)) ++first;

  cpu_set_t confined, refused, after;
  CPU_ZERO(&confined);
  CPU_SET(first, &confined);
  CPU_ZERO(&refused);
  CPU_ZERO(&after);
  std::thread([&] {
    ASSERT_EQ(::pthread_setaffinity_np(::pthread_self(), sizeof confined, &confined), 0);
    EXPECT_EQ(runOnNodes(*noNodes), -1);
    ::pthread_getaffinity_np(::pthread_self(), sizeof refused, &refused);
    EXPECT_EQ(runOnNodes(*allNodes), 0);
    ::pthread_getaffinity_np(::pthread_self(), sizeof after, &after);
  }).join();
  EXPECT_EQ(cores(refused), cores(confined));
  EXPECT_EQ(cores(after), cores(confined));
}

}  // namespace
}  // namespace pelora
