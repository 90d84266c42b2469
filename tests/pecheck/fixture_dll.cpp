// A DLL that is not part of Windows, for an executable to depend on.
extern "C" __declspec(dllexport) int PecheckFixtureValue() { return 7; }
