// Runs the program its arguments name with the C library's own real-time
// signals at their default, as a shell started by fork and exec would leave
// them.
#include <unistd.h>

#include "LibrarySignals.h"

int main(int argc, char** argv) {
    if (argc < 2) return 127;
    animidx::testing::PutLibrarySignalsToDefault();
    ::execvp(argv[1], argv + 1);
    return 127;
}
