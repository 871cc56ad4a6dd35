#include <oneapi/tbb/global_control.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "Concurrency/ReservedThreads.h"
#include "ExifTool/ExifToolStayOpen.h"
#include "ParallelLoops/ParallelLoops.h"
#include "ProjectApp/Application.h"
#include "ProjectApp/LaunchArguments.h"
#include "ProjectApp/ProcessExit.h"

int main(int argc, char** argv) {
  // Help and version need no display, start nothing and log nothing.
  if (auto answered = pelora::answerProgramOptions({argv + (argc > 0 ? 1 : 0), argv + argc}, stdout))
    return *answered;
  // Held from the start so that oneTBB's worker threads can be joined once
  // the application is gone, instead of racing with the runtime's teardown.
  oneapi::tbb::task_scheduler_handle workers{oneapi::tbb::attach{}};
  // Before any parallel work: oneTBB's workers come from threads reserved
  // for it (at its first loop), and it asks for no more than were reserved,
  // so that a worker the system refuses to start cannot end the program.
  pelora::prepareParallelWorkers();
  // Qt loses the work it queued for a thread the system refused (a painting
  // that waits for it never ends), GLib ends the program: their thread
  // starts wait out a refusal instead.
  pelora::ThreadReserve::waitOutRefusalsOf("libQt6Core.so");
  pelora::ThreadReserve::waitOutRefusalsOf("libglib-2.0.so");
  // ExifTool takes a tenth of a second to compile itself: started now, in
  // the background, it is ready when the first photo's details are read
  // (the first import, export or photo shown need not wait for it).
  pelora::ExifToolStayOpen::shared()->startInBackground();
  // A quit ends within its bound from the moment the event loop takes it up.
  pelora::boundQuitsByTheirDeadline();
  const int status = pelora::runPeloraApplication(argc, argv, [](pelora::AppDelegate&) {
    // Once the windows have closed, what is left of the quit's bound holds
    // for everything that follows, whatever runs: the waits below take their
    // share of it and the teardown the rest.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
      pelora::armExitDeadline(pelora::quitTimeLeft(pelora::kQuitDeadline), EXIT_FAILURE);
    });
  });
  const auto joinWorkers = [&workers] { return oneapi::tbb::finalize(workers, std::nothrow); };
  return pelora::leaveApplication(
      status, pelora::liveExitSteps(pelora::kExitWorkBound, pelora::kQuitDeadline, joinWorkers));
}
