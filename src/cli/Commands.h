// The commands of animidx-cli. Each writes its results to `out` and its
// complaints to `err`, and returns the program's exit status.
#pragma once

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "AnimationIndex.h"
#include "CopyBatch.h"
#include "IndexFile.h"

namespace animidx::cli {

// kRefused: nothing was done, or what was done is undone; the file is as it
// was. kOutputLost: the command did what it was asked (a copy changed the
// file), but what it had to say could not be written to standard output.
// kStateUnknown: a write failed and putting the file back failed too.
enum ExitStatus { kDone = 0, kRefused = 1, kUsage = 2, kCannotOpen = 3, kOutputLost = 4, kStateUnknown = 5 };

// The bands as they are named on the command line and in the output.
inline constexpr std::array<std::pair<std::string_view, AnimationBand>, 3> kBandNames{{
    {"high", AnimationBand::HighDetailCritter},
    {"low", AnimationBand::LowDetailCritter},
    {"human", AnimationBand::HumanOrAccessoire},
}};

// The band of that name; none for any other text.
std::optional<AnimationBand> BandNamed(std::string_view name);

// Each command flushes `out` before it returns and reports output that was
// lost. `open` stands for the file layer: copy and clear open the file for
// writing, info and free for reading.
// One pair is the window's copy; several are one batch.
int Copy(const std::string& path, const std::vector<CopyPair>& pairs, bool dryRun, std::FILE* out, std::FILE* err,
         const IndexFileOpener& open = OpenForWriting);
int Clear(const std::string& path, const std::vector<std::string>& ids, bool dryRun, std::FILE* out, std::FILE* err,
          const IndexFileOpener& open = OpenForWriting);
int Info(const std::string& path, const std::vector<std::string>& ids, std::FILE* out, std::FILE* err,
         const IndexFileOpener& open = OpenForReading);
int Free(const std::string& path, std::optional<AnimationBand> band, std::FILE* out, std::FILE* err,
         const IndexFileOpener& open = OpenForReading);

}  // namespace animidx::cli
