// Threads that a library places on a NUMA node keep the cores the process
// was given.
//
// x265 (the HEVC encoder behind the proxies and the HEIF export) moves every
// thread of its pools onto its node's cores with libnuma's
// `numa_run_on_node_mask`, which sets the thread's affinity to all of the
// node's cores: on a machine of one node, every core, whatever the process
// was confined to (taskset, a CPU set of its slice, a batch scheduler). The
// program defines that function, which takes libnuma's place for every
// library loaded (the executable exports it, see the module's
// CMakeLists.txt): it runs libnuma's and then narrows the thread back to
// the cores it had before, of those the node has; where the node holds
// none of them, the thread keeps the ones it had.
#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>

namespace {

struct bitmask;
using RunOnNodeMask = int (*)(bitmask*);

RunOnNodeMask libnumaRunOnNodeMask() {
  static const RunOnNodeMask run = [] {
    // libnuma's current version of it, else whichever it has: among the
    // libraries the program was linked with, else in the libnuma a library
    // loaded for itself (a plugin's), which the program does not see.
    const auto find = [](void* in) {
      void* found = ::dlvsym(in, "numa_run_on_node_mask", "libnuma_1.2");
      return found != nullptr ? found : ::dlsym(in, "numa_run_on_node_mask");
    };
    void* found = find(RTLD_NEXT);
    if (found == nullptr)
      if (void* libnuma = ::dlopen("libnuma.so.1", RTLD_LAZY | RTLD_NOLOAD)) found = find(libnuma);
    return reinterpret_cast<RunOnNodeMask>(found);
  }();
  return run;
}

}  // namespace

extern "C" int numa_run_on_node_mask(bitmask* nodes) {
  cpu_set_t before;
  CPU_ZERO(&before);
  const bool known = ::pthread_getaffinity_np(::pthread_self(), sizeof before, &before) == 0;
  const RunOnNodeMask run = libnumaRunOnNodeMask();
  const int result = run != nullptr ? run(nodes) : 0;
  if (!known) return result;
  cpu_set_t after;
  CPU_ZERO(&after);
  if (::pthread_getaffinity_np(::pthread_self(), sizeof after, &after) != 0) after = before;
  cpu_set_t kept;
  CPU_AND(&kept, &before, &after);
  ::pthread_setaffinity_np(::pthread_self(), sizeof before, CPU_COUNT(&kept) > 0 ? &kept : &before);
  return result;
}
