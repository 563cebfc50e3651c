#include "Reports.h"

#include <cerrno>
#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "BlockDiff.h"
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
        return StatusOf(Ending::ResultLost);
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

// Whether a regular file is at `path`; says why not.
bool FileIsThere(const std::string& path, const Io& io) {
    if (IsExistingFile(PathFromUtf8(path))) return true;
    Complain(io.err, WithCause(std::string(text::kCannotOpen) + path, NoFileCause(path)));
    return false;
}

// Opens the file a report reads, in the order a copy checks: a regular file
// must be at the path, then what the report was given is told if it was
// refused, then the file is opened. Runs `read` on the file, or says why
// not; the status either way.
template <typename Read>
int ReadingFile(const Request& request, const Io& io, const std::optional<Outcome>& refused, Read read) {
    const std::string& path = request.operands.front();
    if (!FileIsThere(path, io)) return StatusOf(Ending::NoFile);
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

std::string_view StatusName(IdStatus status) { return kStatusWords[static_cast<std::size_t>(status)].word; }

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

// A comparison's line: the ID, its status in each file, how many records differ.
std::string DifferenceLine(const BlockDifference& difference) {
    return FormatAnimationId(difference.id) + '\t' + std::string(StatusName(difference.first)) + '\t' +
           std::string(StatusName(difference.second)) + '\t' + std::to_string(difference.records) + '\n';
}

// Thrown by a comparison's sink once its output goes nowhere.
struct OutputLost {};

// Compares the two files, writing a line per ID whose block differs; whether
// any does.
bool Compare(IndexFile& first, IndexFile& second, const TypedItems<TypedId>& ids, std::FILE* out) {
    bool differ = false;
    const DifferenceSink report = [&](const BlockDifference& difference) {
        differ = true;
        Write(out, DifferenceLine(difference));
        if (!ReportGoesOn(out)) throw OutputLost();
    };
    if (ids.items.empty()) {
        std::vector<std::byte> buffer(2 * kCompareBufferBytes);
        CompareAll(first, second, buffer, report);
    } else {
        std::vector<AnimationId> values;
        values.reserve(ids.items.size());
        for (const TypedId& id : ids.items) values.push_back(id.Value());
        CompareIds(first, second, values, report);
    }
    return differ;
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

// As cmp ends: 0 when no block differs, 1 when some do, and any trouble
// with a status of its own, so that 1 means only that.
int Diff(const Request& request, const Io& io) {
    const std::string& firstPath = request.operands[0];
    const std::string& secondPath = request.operands[1];
    if (!FileIsThere(firstPath, io) || !FileIsThere(secondPath, io)) return StatusOf(Ending::NoFile);
    const TypedItems<TypedId> ids = IdsGiven(request, 2);
    if (ids.refused) {
        Complain(io.err, ids.refused->text);
        return StatusOf(EndingOf(*ids.refused));
    }
    const IndexFileOpener open = io.open ? io.open : OpenForReading;
    int status = StatusOf(Ending::CompareFailed);
    try {
        const std::unique_ptr<IndexFile> first = open(firstPath);
        const std::unique_ptr<IndexFile> second = open(secondPath);
        status = StatusOf(Compare(*first, *second, ids, io.out) ? Ending::Differ : Ending::Same);
    } catch (const FileOpenError& e) {
        Complain(io.err, WithCause(e.what(), e.Cause()));
        return StatusOf(Ending::CannotOpen);
    } catch (const CompareReadError& e) {
        const std::string& path = e.File() == ComparedFile::First ? firstPath : secondPath;
        Complain(io.err, "Error: " + std::string(e.what()) + " (" + Quoted(path) + ": " + e.Cause().message() + ")");
    } catch (const OutputLost&) {
        // told below
    } catch (const std::bad_alloc&) {
        Complain(io.err, kNoMemory);
    }
    if (std::fflush(io.out) != 0) ReportGoesOn(io.out);
    if (!std::ferror(io.out)) return status;
    Complain(io.err, "could not write to standard output");
    return StatusOf(Ending::CompareFailed);
}

}  // namespace animidx::cli
