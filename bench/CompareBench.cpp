// Two index files past 2 GiB compared ID by ID, as a whole process
// (CompareFiles.cpp) and as animidx-cli diff, against cmp -s of the same files, in alternating rounds
// of this one process (see Rounds.h): files written out in full that differ in
// three records, and sparse files that hold a few blocks of data. The
// differences lie in the last IDs, so that cmp, which stops at the first,
// reads as far as the comparison does. The files end where the last
// addressable ID's block does: no byte past it belongs to an ID.
// ANIMIDX_BENCH_ROUNDS sets the number of rounds; the files need some 4.3 GB
// in ANIMIDX_BENCH_DIR (see Files.h), which is checked first.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "AnimationIndex.h"
#include "Files.h"
#include "Rounds.h"
#include "Spawn.h"

namespace {

using namespace animidx;
using namespace animidx::bench;

// Where the second file differs from the first: a record in each of three
// blocks near the end.
const std::int64_t kChanged[] = {BlockOf(kLastAddressableId - 2000).ByteOffset() + 600,
                                 BlockOf(kLastAddressableId - 20).ByteOffset() + 12,
                                 BlockOf(kLastAddressableId).ByteOffset() + 2088};

void Change(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY);
    if (fd < 0) std::abort();
    for (const std::int64_t at : kChanged) PutAt(fd, at, std::vector<std::byte>(12, std::byte{0x42}));
    ::close(fd);
}

// A sparse file as long as the addressable range, data in a few places.
std::string SparseFile(const std::string& name) {
    std::filesystem::create_directories(BenchDir());
    const std::string path = BenchDir() / name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::ftruncate(fd, kAddressableEnd) != 0) std::abort();
    const std::vector<std::byte> data(32 * 1024, std::byte{0x17});
    for (const AnimationId id : {400, 100000, 600000, kLastAddressableId - 2000, kLastAddressableId - 30})
        PutAt(fd, BlockOf(id).ByteOffset(), data);
    ::close(fd);
    return path;
}

Work Process(std::vector<std::string> command, int status) {
    return [=](int iterations) { return Timed(iterations, [&] { Await(Start(command), command[0], status); }); };
}

int RoundsFromEnvironment(int fallback) {
    const char* given = std::getenv("ANIMIDX_BENCH_ROUNDS");
    return given ? std::max(1, std::atoi(given)) : fallback;
}

}  // namespace

int main() {
    std::filesystem::create_directories(BenchDir());
    const std::uintmax_t needed = 2 * static_cast<std::uintmax_t>(kAddressableEnd) + 512 * kMiB;
    if (std::filesystem::space(BenchDir()).available < needed) {
        std::fprintf(stderr, "compare_bench: %s has less than %ju MiB free\n", BenchDir().c_str(), needed / kMiB);
        return EXIT_FAILURE;
    }
    const std::string dense1 = DataFile("compare-dense-1.idx", kAddressableEnd);
    const std::string dense2 = DataFile("compare-dense-2.idx", kAddressableEnd);
    const std::string sparse1 = SparseFile("compare-sparse-1.idx"), sparse2 = SparseFile("compare-sparse-2.idx");
    // DataFile writes whole MiB.
    for (const std::string& dense : {dense1, dense2}) std::filesystem::resize_file(dense, kAddressableEnd);
    for (const std::string& second : {dense2, sparse2}) Change(second);
    ::sync();

    const int rounds = RoundsFromEnvironment(15);
    Header("two files past 2 GiB compared ID by ID, as a process, against cmp -s", rounds);
    const auto compare = [](const std::string& a, const std::string& b) {
        return Process({ANIMIDX_COMPARE_FILES, a, b}, 1);
    };
    const auto cmp = [](const std::string& a, const std::string& b) { return Process({"cmp", "-s", a, b}, 1); };
    Report("written out, three records differ / cmp -s",
           Compare(compare(dense1, dense2), cmp(dense1, dense2), rounds, 1), 1.1);
    Report("sparse, three records differ / cmp -s",
           Compare(compare(sparse1, sparse2), cmp(sparse1, sparse2), rounds, 1), 1.1);
    // The command line's diff, which prints the three IDs' lines as well.
    const auto diff = [](const std::string& a, const std::string& b) {
        return Process({ANIMIDX_CLI, "diff", a, b}, 1);
    };
    Report("animidx-cli diff, written out / cmp -s", Compare(diff(dense1, dense2), cmp(dense1, dense2), rounds, 1),
           1.1);
    Report("animidx-cli diff, sparse / cmp -s", Compare(diff(sparse1, sparse2), cmp(sparse1, sparse2), rounds, 1),
           1.1);
    std::filesystem::remove_all(BenchDir());
    return 0;
}
