// Exits 0 when the function imported from the DLL returns 7.
extern "C" __declspec(dllimport) int PecheckFixtureValue();

int main() { return PecheckFixtureValue() == 7 ? 0 : 1; }
