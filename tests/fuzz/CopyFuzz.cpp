// The copy on small fuzzed index files and ID texts; the rules of
// CopyInvariants.h must hold after every run.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>

#include "CopyAnimationBlock.h"
#include "CopyInvariants.h"
#include "RecordingSink.h"
#include "TempIndex.h"

using namespace animidx;
using namespace animidx::testing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TempDir dir;
    static const std::string path = dir / "anim.idx";
    constexpr AnimationId kHighestMarked = 402;

    FuzzedDataProvider input(data, size);
    CopyRun run;
    run.oldText = input.ConsumeRandomLengthString(16);
    run.newText = input.ConsumeRandomLengthString(16);
    run.before = Pattern(input.ConsumeIntegralInRange<std::size_t>(0, EndOf(kHighestMarked) + 64));
    while (input.remaining_bytes() > 0) MarkEmpty(run.before, input.ConsumeIntegralInRange<AnimationId>(0, kHighestMarked));
    run.logBefore = {"earlier"};
    WriteFile(path, run.before);

    LineLog log;
    log.lines = run.logBefore;
    RecordingSink sink;
    CopyAnimationBlock(path, run.oldText, run.newText, log, sink);
    run.log = log.lines;
    run.boxes = sink.boxes;
    run.after = ReadFile(path);

    if (const std::string broken = BrokenRule(run); !broken.empty()) {
        std::fprintf(stderr, "broken rule: %s (old \"%s\", new \"%s\", %zu bytes)\n", broken.c_str(), run.oldText.c_str(),
                     run.newText.c_str(), run.before.size());
        std::abort();
    }
    return 0;
}
