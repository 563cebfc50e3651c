#include "Reports.h"

#include <cerrno>
#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "Endings.h"
#include "FreeIds.h"
#include "GivenIds.h"
#include "IdStatus.h"
#include "Output.h"
#include "ProcessStart.h"
#include "System.h"
#include "Texts.h"
#include "Utf8Path.h"

namespace animidx::cli {
namespace {

using text::WithCause;

// Runs `report`; a file it cannot open, cannot read, or too little memory
// ends it as the status table says.
template <typename Report>
int ReportingFileErrors(std::FILE* err, Report report) {
    try {
        return report();
    } catch (const FileOpenError& e) {
        Complain(err, WithCause(e.what(), e.Cause()));
        return StatusOf(Ending::CannotOpen);
    } catch (const ReadError& e) {
        Complain(err, "Error: " + WithCause(e.what(), e.Cause()));
        return StatusOf(Ending::Unreadable);
    } catch (const std::bad_alloc&) {
        Complain(err, kNoMemory);
        return StatusOf(Ending::Refused);
    }
}

// Whether a report's output still goes somewhere, after a write to `out`.
// Once nobody reads the pipe, the report ends as cat does there.
bool ReportGoesOn(std::FILE* out) {
    if (!std::ferror(out)) return true;
    if (errno == EPIPE) EndAsAClosedPipeDoes();
    return false;
}

// CheckedOutput for a report, whose output is all it does.
int CheckedReport(int status, std::FILE* out, std::FILE* err) {
    if (std::fflush(out) != 0) ReportGoesOn(out);
    return CheckedOutput(status, out, err, StatusOf(Ending::ResultLost));
}

// Opens the file a report reads, in the order a copy checks: a regular file
// must be at the path, then what the report was given is told if it was
// refused, then the file is opened. Runs `read` on the file, or says why
// not; the status either way.
template <typename Read>
int ReadingFile(const Request& request, const Io& io, const std::optional<Outcome>& refused, Read read) {
    const std::string& path = request.operands.front();
    if (!IsExistingFile(PathFromUtf8(path))) {
        Complain(io.err, WithCause(std::string(text::kCannotOpen) + path, NoFileCause(path)));
        return StatusOf(Ending::NoFile);
    }
    if (refused) {
        Complain(io.err, refused->text);
        return StatusOf(EndingOf(*refused));
    }
    const int status = ReportingFileErrors(io.err, [&] {
        const std::unique_ptr<IndexFile> file = (io.open ? io.open : OpenForReading)(path);
        read(*file);
        return StatusOf(Ending::Done);
    });
    return CheckedReport(status, io.out, io.err);
}

// Runs `each` for every ID of a report on the file it opens.
template <typename Each>
int ForEachId(const Request& request, const Io& io, Each each) {
    const TypedItems<TypedId> ids = IdsGiven(request);
    return ReadingFile(request, io, ids.refused, [&](IndexFile& file) {
        for (const TypedId& id : ids.items) {
            each(file, id.Value());
            if (!ReportGoesOn(io.out)) break;
        }
    });
}

std::string_view StatusName(IdStatus status) {
    switch (status) {
        case IdStatus::Free: return "free";
        case IdStatus::FreePartial: return "free-partial";
        case IdStatus::InUse: return "in-use";
        case IdStatus::InUsePartial: return "in-use-partial";
        case IdStatus::BeyondEnd: return "beyond-end";
    }
    return "?";
}

// A band's line of free: its name, how many IDs are free, and their ranges.
std::string BandLine(std::string_view name, const std::vector<IdRange>& ranges) {
    std::int64_t count = 0;
    std::string list;
    for (const IdRange& r : ranges) {
        count += r.last - r.first + 1;
        if (!list.empty()) list += ',';
        list += FormatAnimationId(r.first);
        if (r.last != r.first) list += '-' + FormatAnimationId(r.last);
    }
    return std::string(name) + '\t' + std::to_string(count) + '\t' + (list.empty() ? "-" : list) + '\n';
}

// free --list: each free ID on a line of its own.
std::string IdLines(const std::vector<IdRange>& ranges) {
    std::string lines;
    for (const IdRange& r : ranges) {
        for (AnimationId id = r.first; id <= r.last; ++id) lines += FormatAnimationId(id) + '\n';
    }
    return lines;
}

}  // namespace

int Info(const Request& request, const Io& io) {
    std::FILE* const out = io.out;
    return ForEachId(request, io, [out](IndexFile& file, AnimationId id) {
        const AnimationBlock block = BlockOf(id);
        std::string line = FormatAnimationId(id);
        for (const std::string& field :
             {std::to_string(id), std::string(BandName(BandOf(id))), std::to_string(block.firstRecord),
              std::to_string(block.ByteOffset()), std::to_string(block.ByteLength()),
              std::string(StatusName(StatusOf(file, id)))}) {
            line += '\t' + field;
        }
        Write(out, line + '\n');
    });
}

int Records(const Request& request, const Io& io) {
    std::FILE* const out = io.out;
    std::vector<std::byte> bytes;
    return ForEachId(request, io, [out, &bytes](IndexFile& file, AnimationId id) {
        const AnimationBlock block = BlockOf(id);
        bytes.resize(block.ByteLength());
        const Transfer read = FileAsOpened(file).ReadAt(block.ByteOffset(), bytes);
        if (read.Failed()) throw ReadError(read.error);
        // The records wholly inside the file; the rest lie beyond its end.
        for (std::size_t number = 0; number < read.count / IndexRecord::kSize; ++number) {
            const std::size_t at = number * IndexRecord::kSize;
            Write(out, FormatAnimationId(id) + '\t' + std::to_string(number) + '\t' +
                           std::to_string(block.ByteOffset() + static_cast<std::int64_t>(at)) + '\t' +
                           text::HexBytes(std::span(bytes).subspan(at, IndexRecord::kSize)) + '\n');
        }
    });
}

int Free(const Request& request, const Io& io) {
    return ReadingFile(request, io, std::nullopt, [&](IndexFile& file) {
        std::vector<std::byte> buffer(kScanBufferBytes);
        for (const BandLayout& layout : kBands) {
            if (request.band && *request.band != layout.band) continue;
            const std::vector<IdRange> ranges = FreeRanges(file, layout.band, buffer);
            Write(io.out, request.given & kList ? IdLines(ranges) : BandLine(layout.name, ranges));
            if (!ReportGoesOn(io.out)) break;
        }
    });
}

}  // namespace animidx::cli
