// Two index files compared ID by ID as a process of its own, for the
// comparison's benchmark against cmp: one line per ID whose block differs
// (the ID, its two statuses as numbers, the records that differ) and the exit
// status cmp gives: 0 when no block differs, 1 when some do, 2 for trouble.
#include <cstdio>
#include <exception>
#include <vector>

#include "BlockDiff.h"
#include "IndexFile.h"

int main(int argc, char** argv) {
    using namespace animidx;
    if (argc != 3) {
        std::fputs("usage: compare_files FILE1 FILE2\n", stderr);
        return 2;
    }
    try {
        IndexFile first(argv[1], IndexFile::Access::ReadOnly), second(argv[2], IndexFile::Access::ReadOnly);
        std::vector<std::byte> buffer(2 * kCompareBufferBytes);
        bool differ = false;
        CompareAll(first, second, buffer, [&](const BlockDifference& d) {
            differ = true;
            std::printf("%X\t%d\t%d\t%lld\n", static_cast<unsigned>(d.id), static_cast<int>(d.first),
                        static_cast<int>(d.second), static_cast<long long>(d.records));
        });
        return std::fflush(stdout) == 0 ? (differ ? 1 : 0) : 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "compare_files: %s\n", e.what());
        return 2;
    }
}
