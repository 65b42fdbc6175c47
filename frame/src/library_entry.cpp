// The library entry point of a module's Windows build: there is no module-wide set-up, so every
// reason succeeds and nothing is done.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
