// GoogleTest's main for the Windows build, run under Wine.
//
// On Windows GoogleTest gives each thread that first uses one of its thread-local values
// (SCOPED_TRACE's trace stack, say) a watcher thread, which waits for that thread's end. A test
// takes milliseconds, and on a busy machine the watcher may still be starting when the process
// ends: Wine 8 then kills it in the middle of its start-up, before the thread has its own state,
// the signal handler it runs faults there, and Wine's Unix process dies of SIGSEGV after every
// test passed. So the main thread's watcher is started here, before any test, and the tests wait
// until it runs Windows code; from then on ending the process finds it waiting, as Wine expects.
#include <gtest/gtest.h>
#include <windows.h>

namespace {

// Set by the first thread the loader starts after main began: by then Wine has set that thread
// up in full.
HANDLE threadRuns = CreateEventW(nullptr, TRUE, FALSE, nullptr);

void NTAPI OnThreadAttach(PVOID, DWORD reason, PVOID) {
  if (reason == DLL_THREAD_ATTACH && threadRuns) SetEvent(threadRuns);
}

}  // namespace

// The loader calls the executable's TLS callbacks (the .CRT$XL* sections, between the C
// runtime's own first and last) in each new thread before its start routine.
extern "C" __attribute__((section(".CRT$XLQ"), used))
const PIMAGE_TLS_CALLBACK quorvelOnThreadAttach = OnThreadAttach;

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  {
    // The first thread-local value of this thread: GoogleTest starts its watcher.
    const testing::ScopedTrace first(__FILE__, __LINE__, "");
  }
  // Only a hang would take this long; the tests then run, and may still be lucky.
  WaitForSingleObject(threadRuns, 60000);
  return RUN_ALL_TESTS();
}
