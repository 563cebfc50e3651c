#include "CopyAnimationBlock.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "AnimationIndex.h"
#include "IdStatus.h"
#include "Utf8Path.h"

namespace animidx {
namespace {

constexpr std::size_t kMarkerSize = IndexRecord::kMarkerSize;
constexpr std::array<std::byte, kMarkerSize> kEmptyMarker{std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF},
                                                          std::byte{0xFF}};
const std::string kChecking = "Checking if new Animation ID is in use";

struct Ids {
    AnimationId oldId;
    AnimationId newId;
};

// One copy that passed its checks: what goes where.
struct Planned {
    AnimationId newId;
    std::int64_t offset;
    std::vector<std::byte> block;  // already cut to the new ID's block
};

std::optional<Ids> ParseIds(const CopyPair& pair, MessageSink& sink) {
    const auto oldId = ParseAnimationId(pair.oldIdText);
    if (!oldId) {
        sink.NoticeBox("Enter a valid Animation ID");
        return std::nullopt;
    }
    const auto newId = ParseAnimationId(pair.newIdText);
    if (!newId) {
        sink.NoticeBox("Enter a valid new Animation ID");
        return std::nullopt;
    }
    return Ids{*oldId, *newId};
}

// The file as it will be once the copies planned so far are written, so that
// each copy of a batch is checked as if those before it were made.
class PlannedFile : public FileReader {
public:
    explicit PlannedFile(IndexFile& file) : file_(file), size_(file.Size()) {}

    Transfer ReadAt(std::int64_t offset, std::span<std::byte> buffer) override {
        Transfer read = file_.ReadAt(offset, buffer);
        if (read.Failed() || planned_.empty()) return read;
        // Up to where the writes will have extended the file, what it does
        // not hold yet reads as zeros, as a hole does.
        const auto inside = std::clamp<std::int64_t>(size_ - offset, 0, static_cast<std::int64_t>(buffer.size()));
        std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(std::min<std::int64_t>(read.count, inside)),
                  buffer.begin() + inside, std::byte{0});
        read.count = static_cast<std::size_t>(inside);
        for (const Planned& p : planned_) {
            const std::int64_t from = std::max(offset, p.offset);
            const std::int64_t to = std::min(offset + inside, p.offset + static_cast<std::int64_t>(p.block.size()));
            if (from < to) {
                std::copy(p.block.begin() + (from - p.offset), p.block.begin() + (to - p.offset),
                          buffer.begin() + (from - offset));
            }
        }
        return read;
    }

    void Add(Planned planned) {
        size_ = std::max(size_, planned.offset + static_cast<std::int64_t>(planned.block.size()));
        planned_.push_back(std::move(planned));
    }
    const std::vector<Planned>& Copies() const { return planned_; }

private:
    IndexFile& file_;
    std::int64_t size_;
    std::vector<Planned> planned_;
};

// The checks on the open file, with their log lines: the new ID must be
// free, the old block wholly inside the file. Shows the box of a refusal.
// Throws ReadError.
std::optional<Planned> Check(FileReader& file, Ids ids, Log& log, MessageSink& sink) {
    if (!FirstRecordEmpty(file, ids.newId)) {
        sink.ErrorBox("The new Animation ID is already in use!", "New Animation ID is in use!");
        return std::nullopt;
    }
    const AnimationBlock source = BlockOf(ids.oldId);
    log.Append(std::string(BandLogLine(BandOf(ids.oldId))));
    std::vector<std::byte> buffer(source.ByteLength());
    const Transfer read = file.ReadAt(source.ByteOffset(), buffer);
    if (read.Failed()) throw ReadError();
    // A block cut short by the end of the file would reach the new ID padded
    // with zeros: refuse it before anything is written.
    if (read.count < buffer.size()) {
        sink.ErrorBox("The old Animation ID lies beyond the end of anim.idx!", "Error");
        return std::nullopt;
    }
    log.Append("Read " + std::to_string(buffer.size()) + " bytes of index-data for cID " + std::to_string(ids.oldId));

    const AnimationBlock target = BlockOf(ids.newId);
    log.Append("Seeking to " + std::to_string(target.ByteOffset()) + " for writing");
    // A longer old block is cut to the new ID's own block, so the IDs after
    // it keep their records.
    buffer.resize(std::min(buffer.size(), target.ByteLength()));
    return Planned{ids.newId, target.ByteOffset(), std::move(buffer)};
}

std::string WroteLine(std::size_t count, AnimationId newId) {
    return "Wrote " + std::to_string(count) + " bytes of index-data to cID " + std::to_string(newId);
}

std::string DryRunLine(const Planned& planned) {
    return "Dry run: would write " + std::to_string(planned.block.size()) + " bytes of index-data to cID " +
           std::to_string(planned.newId) + "; nothing was written";
}

struct Written {
    std::vector<std::size_t> counts;  // per copy, by both its writes together
    bool stored = false;              // every block reached the disk whole
};

// Writes the blocks so that a failure or a crash at any point leaves each new
// ID free or wholly copied: first everything after the markers, flushed, then
// the markers, flushed. Only its marker makes an ID "in use", and a marker is
// four bytes at a multiple of twelve, so it never straddles a disk sector: it
// reaches the disk whole or not at all.
Written WriteBlocks(IndexFile& file, const std::vector<Planned>& planned) {
    Written written{std::vector<std::size_t>(planned.size()), false};
    for (std::size_t i = 0; i < planned.size(); ++i) {
        const Planned& p = planned[i];
        const Transfer body =
            file.WriteAt(p.offset + static_cast<std::int64_t>(kMarkerSize), std::span(p.block).subspan(kMarkerSize));
        written.counts[i] += body.count;
        if (body.Failed()) return written;
    }
    if (!file.Sync()) return written;
    bool marked = true;
    for (std::size_t i = 0; i < planned.size() && marked; ++i) {
        const Transfer marker = file.WriteAt(planned[i].offset, std::span(planned[i].block).first(kMarkerSize));
        written.counts[i] += marker.count;
        marked = !marker.Failed();
    }
    if (marked && file.Sync()) {
        written.stored = true;
        return written;
    }
    // A marker may be half written or not yet on the disk: make every new ID
    // free again, so that the copy can simply be tried once more.
    for (const Planned& p : planned) file.WriteAt(p.offset, kEmptyMarker);
    file.Sync();
    return written;
}

// Writes and closes; false when anything did not reach the disk.
Written WriteAndClose(IndexFile& file, const std::vector<Planned>& planned) {
    Written written = WriteBlocks(file, planned);
    written.stored = file.Close() && written.stored;
    return written;
}

void ReportWriteFailure(const Written& written, MessageSink& sink) {
    if (!written.stored) sink.ErrorBox("Could not write to anim.idx!", "Error");
}

bool NoFileAt(const std::string& path, MessageSink& sink) {
    if (IsExistingFile(PathFromUtf8(path))) return false;
    sink.ErrorBox("Could not open anim.idx!", "Error");
    return true;
}

}  // namespace

void CopyAnimationBlock(const std::string& path, const std::string& oldIdText, const std::string& newIdText, Log& log,
                        MessageSink& sink, CopyMode mode, const IndexFileOpener& open) {
    if (NoFileAt(path, sink)) return;
    const std::optional<Ids> ids = ParseIds({oldIdText, newIdText}, sink);
    if (!ids) return;

    log.Clear();
    log.Append(kChecking);
    const std::unique_ptr<IndexFile> file = open(path);
    std::optional<Planned> planned;
    try {
        planned = Check(*file, *ids, log, sink);
    } catch (const ReadError& e) {
        sink.ErrorBox(e.what(), "Error");
    }
    if (!planned) return;
    if (mode == CopyMode::DryRun) {
        log.Append(DryRunLine(*planned));
        return;
    }
    const Written written = WriteAndClose(*file, {*planned});
    log.Append(WroteLine(written.counts.front(), planned->newId));
    ReportWriteFailure(written, sink);
}

std::optional<std::size_t> CopyAnimationBlocks(const std::string& path, const std::vector<CopyPair>& pairs, Log& log,
                                               MessageSink& sink, CopyMode mode, const IndexFileOpener& open) {
    if (NoFileAt(path, sink)) return std::nullopt;
    std::unique_ptr<IndexFile> file;
    std::optional<PlannedFile> planned;
    std::vector<LineLog> lines(pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const std::optional<Ids> ids = ParseIds(pairs[i], sink);
        if (!ids) return i;
        lines[i].Append(kChecking);
        if (!file) {
            file = open(path);
            planned.emplace(*file);
        }
        std::optional<Planned> copy;
        try {
            copy = Check(*planned, *ids, lines[i], sink);
        } catch (const ReadError& e) {
            sink.ErrorBox(e.what(), "Error");
        }
        if (!copy) return i;
        planned->Add(std::move(*copy));
    }

    log.Clear();
    const std::vector<Planned>& copies = planned->Copies();
    const Written written = mode == CopyMode::DryRun ? Written{{}, true} : WriteAndClose(*file, copies);
    for (std::size_t i = 0; i < copies.size(); ++i) {
        for (const std::string& line : lines[i].lines) log.Append(line);
        log.Append(mode == CopyMode::DryRun ? DryRunLine(copies[i]) : WroteLine(written.counts[i], copies[i].newId));
    }
    ReportWriteFailure(written, sink);
    return std::nullopt;
}

}  // namespace animidx
