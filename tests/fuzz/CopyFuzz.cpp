// The copy on small fuzzed index files and ID texts; the rules of
// CopyInvariants.h must hold after every run.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>

#include "CopyInvariants.h"
#include "TempIndex.h"

using namespace animidx;
using namespace animidx::testing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TempDir dir;
    // Both objects are static, so every input of the process works on the same path in one folder.
    static const std::string path = dir / "anim.idx";
    constexpr AnimationId kHighestMarked = 402;

    FuzzedDataProvider input(data, size);
    // Sixteen bytes leave room for long runs of leading zeros, and the bytes may be anything, so
    // refused texts come up too.
    std::string oldText = input.ConsumeRandomLengthString(16);
    std::string newText = input.ConsumeRandomLengthString(16);
    Bytes before = Pattern(input.ConsumeIntegralInRange<std::size_t>(0, EndOf(kHighestMarked) + 64));
    while (input.remaining_bytes() > 0) MarkEmpty(before, input.ConsumeIntegralInRange<AnimationId>(0, kHighestMarked));
    // The buffers are moved away here, so the report below reads them from run.
    const CopyRun run = RunCopyOn(path, std::move(before), std::move(oldText), std::move(newText));

    if (const std::string broken = BrokenRule(run); !broken.empty()) {
        std::fprintf(stderr, "broken rule: %s (old \"%s\", new \"%s\", %zu bytes)\n", broken.c_str(),
                     run.oldText.c_str(), run.newText.c_str(), run.before.size());
        // The abort is what makes the fuzzer count the input as a crash and keep it.
        std::abort();
    }
    return 0;
}
