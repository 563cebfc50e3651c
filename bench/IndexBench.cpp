// What one copy and one free-ID scan cost, against the bare system calls of
// the same work, in alternating rounds of this one process (see Rounds.h).
// Built twice: index_bench_noflush has the flush made a no-op (NoFlush.cpp)
// and measures the copy only.
// ANIMIDX_BENCH_ROUNDS sets the number of rounds.
#include <fcntl.h>
#include <malloc.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "AnimationIndex.h"
#include "CopyAnimationBlock.h"
#include "Files.h"
#include "FreeIds.h"
#include "IndexFile.h"
#include "Rounds.h"

namespace {

using namespace animidx;
using namespace animidx::bench;

// Ends the benchmark at a copy that did not happen.
void MustBeDone(const Outcome& outcome) {
    if (outcome.state == Outcome::State::Done) return;
    std::fprintf(stderr, "copy refused: %s\n", outcome.text.c_str());
    std::exit(EXIT_FAILURE);
}

Work Copy(const std::string& path, AnimationId from, AnimationId to) {
    return [=](int iterations) {
        const std::string oldHex = FormatAnimationId(from), newHex = FormatAnimationId(to);
        return Timed(iterations, [&] { MustBeDone(CopyAnimationBlock(path, oldHex, newHex)); });
    };
}

// One batch copying `from` to each of the `count` IDs after it.
Work Batch(const std::string& path, AnimationId from, int count, BatchMode mode = BatchMode::Write) {
    return [=](int iterations) {
        std::vector<CopyPair> pairs;
        for (AnimationId to = from + 1; to <= from + count; ++to) {
            pairs.push_back({FormatAnimationId(from), FormatAnimationId(to)});
        }
        // Each batch starts with no memory held, as in the process that runs
        // it: otherwise a small batch reuses pages a large one must first
        // have the system fill, some 10 us a page on this virtual machine.
        ::malloc_trim(0);
        return Timed(iterations, [&] { MustBeDone(CopyAnimationBlocks(path, pairs, mode)); });
    };
}

void MustSucceed(bool ok, const char* what) {
    if (ok) return;
    std::perror(what);
    std::exit(EXIT_FAILURE);
}

// The same work as bare system calls: open, lock, read the marker, read the
// block, write all but its first four bytes, flush, write those four, flush,
// close. With `checked`, also the checks the copy makes: a regular file at the
// path before the IDs are looked at, the file opened still one, and the lease
// test that nobody else has it open.
Work CopyFloor(const std::string& path, AnimationId from, AnimationId to, bool checked) {
    return [=](int iterations) {
        const AnimationBlock source = BlockOf(from), target = BlockOf(to);
        const std::size_t marker = IndexRecord::kMarkerSize;
        std::vector<std::byte> block(source.ByteLength());
        std::byte first[IndexRecord::kMarkerSize];
        struct statx st {};
        return Timed(iterations, [&] {
            if (checked) MustSucceed(::statx(AT_FDCWD, path.c_str(), 0, STATX_TYPE, &st) == 0, "statx");
            const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
            MustSucceed(fd >= 0, "open");
            if (checked) MustSucceed(::statx(fd, "", AT_EMPTY_PATH, STATX_TYPE, &st) == 0, "statx");
            MustSucceed(::flock(fd, LOCK_EX | LOCK_NB) == 0, "flock");
            if (checked) {
                MustSucceed(::fcntl(fd, F_SETLEASE, F_WRLCK) == 0, "lease");
                ::fcntl(fd, F_SETLEASE, F_UNLCK);
            }
            MustSucceed(::pread(fd, first, marker, target.ByteOffset()) == static_cast<ssize_t>(marker), "read");
            MustSucceed(
                ::pread(fd, block.data(), block.size(), source.ByteOffset()) == static_cast<ssize_t>(block.size()),
                "read");
            const std::size_t rest = block.size() - marker;
            MustSucceed(::pwrite(fd, block.data() + marker, rest, target.ByteOffset() + static_cast<off_t>(marker)) ==
                            static_cast<ssize_t>(rest),
                        "write");
            MustSucceed(::fdatasync(fd) == 0, "fdatasync");
            MustSucceed(::pwrite(fd, block.data(), marker, target.ByteOffset()) == static_cast<ssize_t>(marker),
                        "write");
            MustSucceed(::fdatasync(fd) == 0, "fdatasync");
            ::close(fd);
        });
    };
}

// As `animidx-cli free` does: every band, front to back.
Work Free(const std::string& path) {
    return [=](int iterations) {
        return Timed(iterations, [&] {
            IndexFile file(path, IndexFile::Access::ReadOnly);
            std::vector<std::byte> buffer(kScanBufferBytes);
            for (AnimationBand band : {AnimationBand::HighDetailCritter, AnimationBand::LowDetailCritter,
                                       AnimationBand::HumanOrAccessoire}) {
                FreeRanges(file, band, buffer);
            }
        });
    };
}

// Reading the whole file once, in 1 MiB pieces.
Work ReadFloor(const std::string& path) {
    return [=](int iterations) {
        std::vector<std::byte> chunk(kMiB);
        return Timed(iterations, [&] {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            MustSucceed(fd >= 0, "open");
            std::int64_t at = 0;
            for (ssize_t n; (n = ::pread(fd, chunk.data(), chunk.size(), at)) > 0;) at += n;
            if (at == 0) std::abort();
            ::close(fd);
        });
    };
}

int RoundsFromEnvironment(int fallback) {
    const char* given = std::getenv("ANIMIDX_BENCH_ROUNDS");
    return given ? std::max(1, std::atoi(given)) : fallback;
}

}  // namespace

int main() {
#ifdef ANIMIDX_NO_FLUSH
    const bool copyOnly = true;  // the scan has nothing to flush
    const char* copyTitle = "one copy in the process with the flush made a no-op, against its system calls";
#else
    const bool copyOnly = false;
    const char* copyTitle = "one copy in the process, against its system calls";
#endif
    const AnimationId nearTwoGiB = kLastAddressableId - 1;
    const std::string small = CopyFile("copy-1MiB.idx", kMiB, 400, 500);
    const std::string large = CopyFile("copy-4GiB.idx", 4 * 1024 * kMiB, nearTwoGiB - 1, nearTwoGiB);
    ::sync();  // so no write-back of the set-up competes with the flushes measured

    const int rounds = RoundsFromEnvironment(15);
    Header(copyTitle, rounds);
    const Work copySmall = Copy(small, 400, 401), copyLarge = Copy(large, nearTwoGiB - 1, nearTwoGiB);
    Report("copy, 1 MiB file / bare floor", Compare(copySmall, CopyFloor(small, 400, 401, false), rounds), 1.1);
    Report("copy, 1 MiB file / floor with the open checks",
           Compare(copySmall, CopyFloor(small, 400, 401, true), rounds), 1.1);
    Report("copy, 4 GiB sparse file / floor with the open checks",
           Compare(copyLarge, CopyFloor(large, nearTwoGiB - 1, nearTwoGiB, true), rounds), 1.1);
    Report("copy on the 4 GiB sparse file / copy on the 1 MiB file", Compare(copyLarge, copySmall, rounds), 1.1);
    Report("a batch of 100 copies / one copy", Compare(Batch(small, 400, 100), copySmall, rounds), 2.0);
    // Eight times the pairs: 8 is linear, and the checks may add a logarithm.
    const std::string wide = CopyFile("batch-67MiB-sparse.idx", BlockOf(400 + 32000).ByteEnd(), 400, 400 + 32000);
    Report("dry run of a batch of 32,000 pairs / of 4,000 pairs",
           Compare(Batch(wide, 400, 32000, BatchMode::DryRun), Batch(wide, 400, 4000, BatchMode::DryRun), rounds, 1),
           10.0);

    if (!copyOnly) {
        const std::string sparse = CopyFile(
            "free-2GiB-sparse.idx", static_cast<std::int64_t>(BlockOf(kLastAddressableId).ByteOffset()) + 2100, 0, 1);
        const std::string full = DataFile("free-256MiB-data.idx", 256 * kMiB);
        Header("free-ID scan, against one sequential read of the file", rounds);
        Report("free over 256 MiB of data / read", Compare(Free(full), ReadFloor(full), rounds, 4), 1.1);
        Report("free over the 2 GiB sparse range / read", Compare(Free(sparse), ReadFloor(sparse), (rounds + 1) / 2, 1),
               1.5);
    }
    std::filesystem::remove_all(BenchDir());
    return 0;
}
