#include "Commands.h"

#include <algorithm>
#include <ostream>

#include "CopyAnimationBlock.h"
#include "FreeIds.h"
#include "IdStatus.h"
#include "IndexFile.h"

namespace animidx::cli {
namespace {

constexpr std::string_view kProgram = "animidx-cli: ";

// Log lines go to standard output as they come.
class StreamLog : public Log {
public:
    explicit StreamLog(std::ostream& out) : out_(out) {}
    void Clear() override {}
    void Append(const std::string& line) override { out_ << line << '\n' << std::flush; }

private:
    std::ostream& out_;
};

// A box becomes one line on standard error, once the copy has told which
// pair of a batch it concerns.
class StreamSink : public MessageSink {
public:
    void ErrorBox(const std::string& text, const std::string& caption) override { message = caption + ": " + text; }
    void NoticeBox(const std::string& text) override { message = text; }
    std::optional<std::string> message;
};

// Runs `command`; a file it cannot open ends it with status 3, a file it
// cannot read with status 1.
template <typename Command>
int ReportingFileErrors(std::ostream& err, Command command) {
    try {
        return command();
    } catch (const FileOpenError& e) {
        err << kProgram << e.what() << '\n';
        return kCannotOpen;
    } catch (const ReadError& e) {
        err << kProgram << "Error: " << e.what() << '\n';
        return kRefused;
    }
}

// What a command that did its work ends with when its output was lost, for
// example to a closed pipe or a full disk. A command that failed keeps its
// own status.
int CheckedOutput(int status, std::ostream& out, std::ostream& err, int lostStatus) {
    if (out.flush() || status != kDone) return status;
    err << kProgram << "could not write to standard output\n";
    return lostStatus;
}

std::string_view BandName(AnimationBand band) {
    return std::find_if(kBandNames.begin(), kBandNames.end(),
                        [band](const auto& named) { return named.second == band; })
        ->first;
}

std::string_view StatusName(IdStatus status) {
    switch (status) {
        case IdStatus::Free: return "free";
        case IdStatus::InUse: return "in-use";
        case IdStatus::BeyondEnd: return "beyond-end";
    }
    return "?";
}

}  // namespace

std::optional<AnimationBand> BandNamed(std::string_view name) {
    const auto named =
        std::find_if(kBandNames.begin(), kBandNames.end(), [name](const auto& n) { return n.first == name; });
    if (named == kBandNames.end()) return std::nullopt;
    return named->second;
}

int Copy(const std::string& path, const std::vector<CopyPair>& pairs, bool dryRun, std::ostream& out, std::ostream& err,
         const IndexFileOpener& open) {
    // A lost log does not stop the copy: once it has begun, the file's
    // state is what the status must tell.
    const int status = ReportingFileErrors(err, [&] {
        StreamLog log(out);
        StreamSink sink;
        const CopyMode mode = dryRun ? CopyMode::DryRun : CopyMode::Write;
        std::optional<std::size_t> refused;
        if (pairs.size() == 1) {
            CopyAnimationBlock(path, pairs.front().oldIdText, pairs.front().newIdText, log, sink, mode, open);
        } else {
            refused = CopyAnimationBlocks(path, pairs, log, sink, mode, open);
        }
        if (!sink.message) return kDone;
        err << kProgram;
        if (refused) {
            const CopyPair& pair = pairs[*refused];
            err << "pair " << *refused + 1 << " (" << pair.oldIdText << " -> " << pair.newIdText << "): ";
        }
        err << *sink.message << '\n';
        return kRefused;
    });
    return CheckedOutput(status, out, err, kOutputLost);
}

int Info(const std::string& path, const std::vector<std::string>& ids, std::ostream& out, std::ostream& err,
         const IndexFileOpener& open) {
    std::vector<AnimationId> parsed;
    for (const std::string& text : ids) {
        const auto id = ParseAnimationId(text);
        if (!id) {
            err << kProgram << "not a valid animation ID: '" << text << "' (hexadecimal, 0 to "
                << FormatAnimationId(kLastAddressableId) << ")\n";
            return kUsage;
        }
        parsed.push_back(*id);
    }
    const int status = ReportingFileErrors(err, [&] {
        const std::unique_ptr<IndexFile> file = open(path);
        for (AnimationId id : parsed) {
            const AnimationBlock block = BlockOf(id);
            out << FormatAnimationId(id) << '\t' << id << '\t' << BandName(BandOf(id)) << '\t' << block.firstRecord
                << '\t' << block.ByteOffset() << '\t' << block.ByteLength() << '\t' << StatusName(StatusOf(*file, id))
                << '\n';
        }
        return kDone;
    });
    return CheckedOutput(status, out, err, kRefused);
}

int Free(const std::string& path, std::optional<AnimationBand> band, std::ostream& out, std::ostream& err,
         const IndexFileOpener& open) {
    const int status = ReportingFileErrors(err, [&] {
        const std::unique_ptr<IndexFile> file = open(path);
        std::vector<std::byte> buffer(kScanBufferBytes);
        for (const auto& [name, each] : kBandNames) {
            if (band && *band != each) continue;
            const std::vector<IdRange> ranges = FreeRanges(*file, each, buffer);
            std::int64_t count = 0;
            std::string list;
            for (const IdRange& r : ranges) {
                count += r.last - r.first + 1;
                if (!list.empty()) list += ',';
                list += FormatAnimationId(r.first);
                if (r.last != r.first) list += '-' + FormatAnimationId(r.last);
            }
            out << name << '\t' << count << '\t' << (list.empty() ? "-" : list) << '\n';
        }
        return kDone;
    });
    return CheckedOutput(status, out, err, kRefused);
}

}  // namespace animidx::cli
