// Exists only to own the test programs' shared precompiled header.
int main() { return 0; }
