// What one copy and one free-ID scan cost, against the bare system calls of
// the same work measured in the same run. Prints the ratios last.
// ANIMIDX_BENCH_DIR names the folder for the test files (default: the
// system's temporary folder); they are removed at the end.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "AnimationIndex.h"
#include "CopyAnimationBlock.h"
#include "FreeIds.h"
#include "IndexFile.h"

namespace {

using namespace animidx;
namespace fs = std::filesystem;

constexpr std::int64_t kMiB = 1 << 20;

fs::path BenchDir() {
    const char* given = std::getenv("ANIMIDX_BENCH_DIR");
    return fs::path(given ? given : fs::temp_directory_path().string()) / "animidx-bench";
}

const std::vector<std::byte> kFF(IndexRecord::kMarkerSize, std::byte{0xFF});

void PutAt(int fd, std::int64_t offset, const std::vector<std::byte>& bytes) {
    if (::pwrite(fd, bytes.data(), bytes.size(), offset) != static_cast<ssize_t>(bytes.size())) std::abort();
}

// A sparse file of `size` bytes in which both IDs are marked empty, so a copy
// from one to the other leaves the target free for the next round.
std::string CopyFile(const std::string& name, std::int64_t size, AnimationId from, AnimationId to) {
    const std::string path = BenchDir() / name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::ftruncate(fd, size) != 0) std::abort();
    PutAt(fd, BlockOf(from).ByteOffset(), kFF);
    PutAt(fd, BlockOf(to).ByteOffset(), kFF);
    ::close(fd);
    return path;
}

// A file of `size` bytes written out in full, with no empty records.
std::string DataFile(const std::string& name, std::int64_t size) {
    const std::string path = BenchDir() / name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::byte> chunk(kMiB);
    for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = std::byte(static_cast<unsigned char>(i % 251));
    for (std::int64_t at = 0; at < size; at += kMiB) PutAt(fd, at, chunk);
    ::close(fd);
    return path;
}

class NullLog : public Log {
public:
    void Clear() override {}
    void Append(const std::string&) override {}
};

class FailingSink : public MessageSink {
public:
    void ErrorBox(const std::string& text, const std::string&) override { Fail(text); }
    void NoticeBox(const std::string& text) override { Fail(text); }

private:
    static void Fail(const std::string& text) {
        std::fprintf(stderr, "copy refused: %s\n", text.c_str());
        std::abort();
    }
};

void Copy(benchmark::State& state, const std::string& path, AnimationId from, AnimationId to) {
    char oldHex[16], newHex[16];
    std::snprintf(oldHex, sizeof oldHex, "%X", static_cast<unsigned>(from));
    std::snprintf(newHex, sizeof newHex, "%X", static_cast<unsigned>(to));
    NullLog log;
    FailingSink sink;
    for (auto _ : state) {
        try {
            CopyAnimationBlock(path, oldHex, newHex, log, sink);
        } catch (const FileOpenError& e) {
            state.SkipWithError(e.what());
            break;
        }
    }
}

// The same work as bare system calls: open, lock, test the marker, read the
// block, write it, flush, close. With `checked`, also the two checks the copy
// makes: that a regular file is at the path before the IDs are looked at, and
// that the file opened is still one.
void CopyFloor(benchmark::State& state, const std::string& path, AnimationId from, AnimationId to, bool checked) {
    const AnimationBlock source = BlockOf(from), target = BlockOf(to);
    std::vector<std::byte> block(source.ByteLength());
    std::byte marker[4];
    struct stat st {};
    for (auto _ : state) {
        if (checked) ::stat(path.c_str(), &st);
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (checked) ::fstat(fd, &st);
        ::flock(fd, LOCK_EX | LOCK_NB);
        benchmark::DoNotOptimize(::pread(fd, marker, sizeof marker, target.ByteOffset()));
        benchmark::DoNotOptimize(::pread(fd, block.data(), block.size(), source.ByteOffset()));
        benchmark::DoNotOptimize(::pwrite(fd, block.data(), block.size(), target.ByteOffset()));
        ::fsync(fd);
        ::close(fd);
    }
}

long PeakRssKiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// As `animidx-cli free` does: every band, front to back.
void Free(benchmark::State& state, const std::string& path) {
    const long rssBefore = PeakRssKiB();
    for (auto _ : state) {
        IndexFile file(path, IndexFile::Access::ReadOnly);
        std::vector<std::byte> buffer(kScanBufferBytes);
        for (AnimationBand band :
             {AnimationBand::HighDetailCritter, AnimationBand::LowDetailCritter, AnimationBand::HumanOrAccessoire}) {
            benchmark::DoNotOptimize(FreeRanges(file, band, buffer));
        }
    }
    state.counters["peak_rss_growth_KiB"] = static_cast<double>(PeakRssKiB() - rssBefore);
}

// Reading the whole file once, in 1 MiB pieces.
void ReadFloor(benchmark::State& state, const std::string& path) {
    std::vector<std::byte> chunk(kMiB);
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        std::int64_t at = 0;
        for (ssize_t n; (n = ::pread(fd, chunk.data(), chunk.size(), at)) > 0;) at += n;
        benchmark::DoNotOptimize(at);
        ::close(fd);
    }
}

// Keeps the median real time of every benchmark, by name.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.aggregate_name == "median") medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> medians;
};

void Ratio(const RatioReporter& reporter, const char* what, const char* measured, const char* floor, double goal) {
    const auto m = reporter.medians.find(measured), f = reporter.medians.find(floor);
    if (m == reporter.medians.end() || f == reporter.medians.end()) return;
    std::printf("  %-46s %6.3f   (goal <= %.1f)\n", what, m->second / f->second, goal);
}

}  // namespace

int main(int argc, char** argv) {
    fs::create_directories(BenchDir());
    const AnimationId nearTwoGiB = kLastAddressableId - 1;
    const std::string small = CopyFile("copy-1MiB.idx", kMiB, 400, 401);
    const std::string large = CopyFile("copy-4GiB.idx", 4 * 1024 * kMiB, nearTwoGiB - 1, nearTwoGiB);
    const std::string sparse = CopyFile(
        "free-2GiB-sparse.idx", static_cast<std::int64_t>(BlockOf(kLastAddressableId).ByteOffset()) + 2100, 0, 1);
    const std::string full = DataFile("free-256MiB-data.idx", 256 * kMiB);
    ::sync();  // so no write-back of the set-up competes with the flushes measured

    auto add = [](const char* name, auto fn, auto... args) {
        return benchmark::RegisterBenchmark(name, [=](benchmark::State& s) { fn(s, args...); })
            ->Unit(benchmark::kMicrosecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    };
    add("copy/1MiB", Copy, small, 400, 401);
    add("copy_floor/1MiB", CopyFloor, small, 400, 401, false);
    add("copy_checked_floor/1MiB", CopyFloor, small, 400, 401, true);
    add("copy/4GiB_sparse", Copy, large, nearTwoGiB - 1, nearTwoGiB);
    add("copy_floor/4GiB_sparse", CopyFloor, large, nearTwoGiB - 1, nearTwoGiB, false);
    add("free/2GiB_sparse", Free, sparse)->Iterations(3);
    add("read_floor/2GiB_sparse", ReadFloor, sparse)->Iterations(3);
    add("free/256MiB_data", Free, full);
    add("read_floor/256MiB_data", ReadFloor, full);

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nRatios of median real times:\n");
    Ratio(reporter, "copy / its floor, 1 MiB file", "copy/1MiB", "copy_floor/1MiB", 1.1);
    Ratio(reporter, "copy / floor with the same checks, 1 MiB", "copy/1MiB", "copy_checked_floor/1MiB", 1.1);
    Ratio(reporter, "copy / its floor, 4 GiB sparse file", "copy/4GiB_sparse", "copy_floor/4GiB_sparse", 1.1);
    Ratio(reporter, "copy on 4 GiB sparse / copy on 1 MiB", "copy/4GiB_sparse", "copy/1MiB", 1.1);
    Ratio(reporter, "free / sequential read, 2 GiB sparse file", "free/2GiB_sparse", "read_floor/2GiB_sparse", 1.5);
    Ratio(reporter, "free / sequential read, 256 MiB of data", "free/256MiB_data", "read_floor/256MiB_data", 1.5);
    fs::remove_all(BenchDir());
    return 0;
}
