// Linked into the programs that run the Qt backend: the font configuration library keeps a cache,
// and the D-Bus library a connection (on a real display), for the life of the process; neither is
// a leak of ours.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}
