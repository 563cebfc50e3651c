// The commands that only read files and report on them: info, records, free
// and diff. Their output is all they do: one that cannot write it fails, and one
// whose reader has gone ends as cat does there.
#pragma once

#include <algorithm>
#include <array>
#include <string_view>

#include "Command.h"
#include "IdStatus.h"
#include "Options.h"

namespace animidx::cli {

// The word info and diff print for each status, and what it tells: what
// copy takes the ID for. Info's help lists them in this order.
struct StatusWord {
    IdStatus status;
    std::string_view word;
    std::string_view meaning;
};

inline constexpr std::array<StatusWord, 5> kStatusWords{{
    {IdStatus::Free, "free", "first record empty and the block wholly inside the file: NEW or OLD"},
    {IdStatus::FreePartial, "free-partial",
     "first record empty, the block runs past the end of the file: NEW only (the copy extends the file)"},
    {IdStatus::InUse, "in-use", "first record not empty, the block wholly inside the file: OLD only"},
    {IdStatus::InUsePartial, "in-use-partial",
     "first record not empty, the block runs past the end of the file: neither"},
    {IdStatus::BeyondEnd, "beyond-end", "the first record does not lie inside the file: neither"},
}};

static_assert(std::ranges::all_of(kStatusWords,
                                  [](const StatusWord& s) {
                                      return &s == &kStatusWords[static_cast<std::size_t>(s.status)];
                                  }),
              "a word for every status, in the enum's order");

// Each writes its lines to `io.out`, its complaints to `io.err`, flushes
// `io.out` before it returns, and returns the program's exit status.
int Info(const Request& request, const Io& io = {});
// One line per record of each ID's block that lies inside the file.
int Records(const Request& request, const Io& io = {});
// One line per band, or with --list each free ID on a line of its own.
int Free(const Request& request, const Io& io = {});

// One line per ID whose block differs between FILE1 and FILE2: among the IDs
// given, or among every ID either file addresses.
int Diff(const Request& request, const Io& io = {});

}  // namespace animidx::cli
