// A script that goes wrong is the test's fault, not the program's: the in-memory window system
// ends the program from its own loop, through input, and the program ends as cleanly as ever.
#include "program_fixture.h"

namespace {

using headless_backend::AfterRepaint;
using headless_backend::At;
using headless_backend::Click;

using StalledScript = ProgramTest;

TEST_F(StalledScript, EndsTheProgramCleanlyAndSaysWhy) {
  struct Case {
    const char* what;
    void (*script)();
    const char* why;
  };
  const Case cases[] = {
      {"nothing left while idle", [] {},
       "the message loop is waiting and the script has nothing left"},
      {"a run nobody stops",
       [] {
         headless_backend::SetTimeLimit(1000);
         At(0, Click("Button1"));
       },
       "virtual time limit of 1000 ms passed"},
      {"nested runs nobody stops",
       [] {
         headless_backend::SetTimeLimit(1000);
         At(0, Click("Button1"));
         AfterRepaint(2, Click("Button1"));
         AfterRepaint(4, Click("Button1"));
       },
       "virtual time limit of 1000 ms passed"},
      {"a control that does not exist", [] { At(0, Click("Button9")); },
       "the script names a control that does not exist: Button9"},
      {"a control that does not exist, during a run",
       [] {
         At(0, Click("Button1"));
         AfterRepaint(3, headless_backend::Focus("Zoom2"));
       },
       "the script names a control that does not exist: Zoom2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    c.script();
    EXPECT_EQ(RunProgram(QuorvelMain), 0);
    EXPECT_EQ(headless_backend::Stalled(), c.why);
    EXPECT_TRUE(headless_backend::ErrorBoxes().empty());
    EXPECT_EQ(headless_backend::LiveBitmaps(), 0);
    EXPECT_LE(headless_backend::Now(), 1000 + 25);  // ended at once, not at some later limit
  }
}

}  // namespace
