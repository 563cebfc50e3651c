// animidx-cli as a whole process, against system programs doing the same
// work, in alternating rounds of this one process (see Rounds.h); and the
// command line's start-up against a minimal C++ program linked the same way,
// and against true under each way of linking it. The programs measured
// are named at build time (see CMakeLists.txt). ANIMIDX_BENCH_ROUNDS sets the
// number of rounds.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "AnimationIndex.h"
#include "Files.h"
#include "Rounds.h"
#include "Spawn.h"

namespace {

using namespace animidx;
using namespace animidx::bench;
using Command = std::vector<std::string>;

// Runs every command in turn, `iterations` times.
Work Processes(std::vector<Command> commands) {
    return [=](int iterations) {
        return Timed(iterations, [&] {
            for (const Command& c : commands) Run(c);
        });
    };
}

Work Process(Command command) { return Processes({std::move(command)}); }

// dd copying `length` bytes of `path` from `from` to `to`, in one read and one
// write, then flushing the file.
Command Dd(const std::string& path, std::int64_t from, std::int64_t to, std::int64_t length) {
    const std::string n = std::to_string(length);
    return {"dd",
            "if=" + path,
            "of=" + path,
            "bs=" + n,
            "count=" + n,
            "skip=" + std::to_string(from),
            "seek=" + std::to_string(to),
            "iflag=skip_bytes,count_bytes",
            "oflag=seek_bytes",
            "conv=notrunc,fsync",
            "status=none"};
}

// The median page faults of one run of the command.
long Faults(const Command& command) {
    std::vector<double> faults;
    for (int i = 0; i < 21; ++i) faults.push_back(static_cast<double>(Run(command)));
    return static_cast<long>(Median(faults));
}

// What a file takes on the disk.
long long DiskKiB(const std::string& path) {
    struct stat held {};
    return ::stat(path.c_str(), &held) == 0 ? static_cast<long long>(held.st_blocks) / 2 : -1;
}

int RoundsFromEnvironment(int fallback) {
    const char* given = std::getenv("ANIMIDX_BENCH_ROUNDS");
    return given ? std::max(1, std::atoi(given)) : fallback;
}

}  // namespace

int main() {
    const std::string cli = ANIMIDX_CLI, runtimeInside = ANIMIDX_CLI_RUNTIME_INSIDE, staticCli = ANIMIDX_CLI_STATIC;
    const AnimationId from = 400, to = 401;
    const std::string file = CopyFile("process-copy.idx", kMiB, from, to);
    const std::string data = DataFile("process-free-256MiB.idx", 256 * kMiB);
    ::sync();

    const AnimationBlock source = BlockOf(from), target = BlockOf(to);
    const auto marker = static_cast<std::int64_t>(IndexRecord::kMarkerSize);
    const auto length = static_cast<std::int64_t>(source.ByteLength());
    // The copy's two writes and two flushes: everything after the marker, then the marker.
    const Work ddTwice =
        Processes({Dd(file, source.ByteOffset() + marker, target.ByteOffset() + marker, length - marker),
                   Dd(file, source.ByteOffset(), target.ByteOffset(), marker)});
    const Work ddOnce = Process(Dd(file, source.ByteOffset(), target.ByteOffset(), length));
    const Work floorProcess = Process({ANIMIDX_COPY_FLOOR, file, std::to_string(source.ByteOffset()),
                                       std::to_string(target.ByteOffset()), std::to_string(length)});
    // 400 and 401 in hexadecimal.
    const auto copy = [&](const std::string& program) { return Process({program, "copy", file, "190", "191"}); };
    const Work trueProcess = Process({"true"});

    const int rounds = RoundsFromEnvironment(15);
    Header("animidx-cli as a process, against system programs doing the same work", rounds);
    Report("copy / its system calls in one process (libc only)", Compare(copy(cli), floorProcess, rounds, 10), 1.15);
    Report("copy / dd twice: the same two writes and flushes", Compare(copy(cli), ddTwice, rounds, 10), 1.1);
    Report("copy / one dd of the whole block: one write and flush", Compare(copy(cli), ddOnce, rounds, 10), 1.1);
    Report("info FILE C8 / true", Compare(Process({cli, "info", file, "C8"}), trueProcess, rounds, 10), 1.15);
    Report("free over 256 MiB of data / cat of it",
           Compare(Process({cli, "free", data}), Process({"cat", data}), rounds, 3), 1.1);

    Header("animidx-cli's start-up (--version), against the least a C++ program does", rounds);
    Report("--version / a minimal C++ program linked the same way",
           Compare(Process({cli, "--version"}), Process({ANIMIDX_MINIMAL_PROGRAM}), rounds, 10), 1.1);

    Header("animidx-cli's start-up (--version) by the way it is linked, against true", rounds);
    const std::pair<const char*, std::string> builds[] = {
        {"C++ runtime shared (installed)", cli},
        {"C++ runtime linked in", runtimeInside},
        {"fully static", staticCli},
    };
    for (const auto& [what, program] : builds) {
        Report(std::string("--version, ") + what, Compare(Process({program, "--version"}), trueProcess, rounds, 10),
               1.15);
    }
    for (const auto& [what, program] : builds) {
        Report(std::string("copy / its system calls, ") + what, Compare(copy(program), floorProcess, rounds, 10), 1.15);
    }
    std::printf("page faults of one run: true %ld, a minimal C++ program %ld", Faults({"true"}),
                Faults({ANIMIDX_MINIMAL_PROGRAM}));
    for (const auto& [what, program] : builds) std::printf(", %s %ld", what, Faults({program, "--version"}));
    std::printf("\n");

    // The backup: a copy that keeps a simple backup, against cp making the
    // same copy of the file (flushed, as the backup is) and then the copy
    // without one. Each round writes the whole file twice: fewer rounds.
    const int backupRounds = std::min(rounds, 7);
    Header("a copy with a backup, against cp --reflink=auto --sparse=auto, the copy's flush and the copy",
           backupRounds);
    const std::string dense = DataFile("process-backup-256MiB.idx", 256 * kMiB);
    MarkEmpty(dense, from, to);
    const std::string sparse = CopyFile("process-backup-sparse-2GiB.idx", 2048 * kMiB, from, to);
    for (const auto& [what, path] : {std::pair{"256 MiB of data", dense}, std::pair{"2 GiB, sparse", sparse}}) {
        const std::string copied = path + ".cp";
        const Work withBackup = Process({cli, "copy", "--backup=simple", path, "190", "191"});
        const Work cpThenCopy = Processes({{"cp", "--reflink=auto", "--sparse=auto", path, copied},
                                           {"sync", copied, BenchDir().string()},
                                           {cli, "copy", path, "190", "191"}});
        Report(std::string("copy -b / cp, sync and copy, ") + what, Compare(withBackup, cpThenCopy, backupRounds, 1),
               1.1);
        std::printf("  on the disk: the file %lld KiB, its backup %lld KiB, cp's copy %lld KiB\n", DiskKiB(path),
                    DiskKiB(path + "~"), DiskKiB(copied));
    }
    std::filesystem::remove_all(BenchDir());
    return 0;
}
