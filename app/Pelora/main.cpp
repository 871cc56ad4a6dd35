#include <oneapi/tbb/global_control.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "Concurrency/TaskPool.h"
#include "ExifTool/ExifToolStayOpen.h"
#include "FeatureStore/Store.h"
#include "Logging/Logger.h"
#include "ProjectApp/Application.h"

int main(int argc, char** argv) {
  // Held from the start so that oneTBB's worker threads can be joined once
  // the application is gone, instead of racing with the runtime's teardown.
  oneapi::tbb::task_scheduler_handle workers{oneapi::tbb::attach{}};
  const int status = pelora::runPeloraApplication(argc, argv);
  pelora::Logger logger("ProjectApp");
  // Effects cancelled at quit may still be finishing; they must end before
  // the statics they read are torn down.
  if (!pelora::waitForCancelledEffects(std::chrono::seconds(5)))
    logger.error("Cancelled effects were still running at exit");
  // So must the databases' last reads and writes (an observation's fetch
  // that a closing window's commit scheduled), which run on the task pool.
  // ExifTool's idle release would keep a task asleep for a minute.
  pelora::ExifToolStayOpen::quitAll();
  const bool quiet = pelora::TaskPool::shared().waitUntilQuiet(std::chrono::seconds(5));
  if (!quiet) logger.error("Tasks were still running at exit");
  if (!oneapi::tbb::finalize(workers, std::nothrow)) logger.error("Worker threads were still in use at exit");
  logger.info("Application terminated with status %d", status);
  if (!quiet) {
    // Tearing down the statics under running tasks would crash in them: the
    // process ends without it. What the databases committed is on disk.
    std::fflush(nullptr);
    std::_Exit(status);
  }
  return status;
}
