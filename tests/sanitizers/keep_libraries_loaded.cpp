// Linked into every program of the sanitizer build only (NEARSIGHT_KEEP_LIBRARIES_LOADED): a
// library that is closed stays mapped until the process ends.
//
// SDL unloads the OpenGL libraries when the game's window goes (Mesa's driver, swrast_dri.so,
// under Xvfb), and the driver's own globals are what point at the 240 bytes it keeps for its
// life. Unmapped, LeakSanitizer finds them pointed at by nothing and reports them, and their
// stacks name no module (what stood at the addresses is gone: google/sanitizers#89), so no
// suppression can name them. Kept mapped, they are reachable, as they are in a game that ends;
// and a leak of a library's own still has the library named in its stack, where a suppression
// can match it.

extern "C" int dlclose(void* /*library*/) { return 0; }
