// Linked into the programs that run the Qt backend (QtLeakSuppressions.h says why).

#include "tests/support/QtLeakSuppressions.h"

extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
    return zr::test::kQtLeakSuppressions;
}
