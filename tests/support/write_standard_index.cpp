// Writes the standard index file for tests that are not C++, and what
// copying C8 to C9 makes of it.
// Usage: write_standard_index FILE [COPIED]
#include <cstdio>
#include <string>

#include "StandardIndex.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fputs("usage: write_standard_index FILE [COPIED]\n", stderr);
        return 2;
    }
    const animidx::testing::StandardIndex index(argv[1]);
    if (argc == 3) animidx::testing::WriteFile(std::string(argv[2]), index.CopiedC8ToC9());
    return 0;
}
