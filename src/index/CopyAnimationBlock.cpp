#include "CopyAnimationBlock.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "AnimationIndex.h"
#include "FreeIds.h"
#include "Utf8Path.h"

namespace animidx {
namespace {

constexpr std::array<std::byte, IndexRecord::kMarkerSize> kEmptyMarker{std::byte{0xFF}, std::byte{0xFF},
                                                                      std::byte{0xFF}, std::byte{0xFF}};

struct Written {
    std::size_t count;  // by both writes together
    bool stored;        // the whole block reached the disk
};

// Writes the block so that a failure or a crash at any point leaves the new
// ID free or wholly copied: first everything after the marker, flushed, then
// the marker, flushed. Only the marker makes the ID "in use", and it is four
// bytes at a multiple of twelve, so it never straddles a disk sector: it
// reaches the disk whole or not at all.
Written WriteBlock(IndexFile& file, std::int64_t offset, std::span<const std::byte> block) {
    const std::size_t markerSize = IndexRecord::kMarkerSize;
    const Transfer body = file.WriteAt(offset + static_cast<std::int64_t>(markerSize), block.subspan(markerSize));
    if (body.Failed() || !file.Sync()) return {body.count, false};
    const Transfer marker = file.WriteAt(offset, block.first(markerSize));
    if (!marker.Failed() && file.Sync()) return {body.count + marker.count, true};
    // The marker may be half written or not yet on the disk: make the ID
    // free again, so that the copy can simply be tried once more.
    file.WriteAt(offset, kEmptyMarker);
    file.Sync();
    return {body.count + marker.count, false};
}

}  // namespace

void CopyAnimationBlock(const std::string& path, const std::string& oldIdText, const std::string& newIdText, Log& log,
                        MessageSink& sink, CopyMode mode, const IndexFileOpener& open) {
    if (!IsExistingFile(PathFromUtf8(path))) {
        sink.ErrorBox("Could not open anim.idx!", "Error");
        return;
    }
    const auto oldId = ParseAnimationId(oldIdText);
    if (!oldId) {
        sink.NoticeBox("Enter a valid Animation ID");
        return;
    }
    const auto newId = ParseAnimationId(newIdText);
    if (!newId) {
        sink.NoticeBox("Enter a valid new Animation ID");
        return;
    }

    log.Clear();
    log.Append("Checking if new Animation ID is in use");
    const std::unique_ptr<IndexFile> file = open(path);
    try {
        if (!FirstRecordEmpty(*file, *newId)) {
            sink.ErrorBox("The new Animation ID is already in use!", "New Animation ID is in use!");
            return;
        }

        const AnimationBlock source = BlockOf(*oldId);
        log.Append(std::string(BandLogLine(BandOf(*oldId))));
        std::vector<std::byte> buffer(source.ByteLength());
        const Transfer read = file->ReadAt(source.ByteOffset(), buffer);
        if (read.Failed()) throw ReadError();
        // A block cut short by the end of the file would reach the new ID
        // padded with zeros: refuse it before anything is written.
        if (read.count < buffer.size()) {
            sink.ErrorBox("The old Animation ID lies beyond the end of anim.idx!", "Error");
            return;
        }
        log.Append("Read " + std::to_string(buffer.size()) + " bytes of index-data for cID " +
                   std::to_string(*oldId));

        const AnimationBlock target = BlockOf(*newId);
        log.Append("Seeking to " + std::to_string(target.ByteOffset()) + " for writing");
        // A longer old block is cut to the new ID's own block, so the IDs
        // after it keep their records.
        const std::size_t wanted = std::min(buffer.size(), target.ByteLength());
        if (mode == CopyMode::DryRun) {
            log.Append("Dry run: would write " + std::to_string(wanted) + " bytes of index-data to cID " +
                       std::to_string(*newId) + "; nothing was written");
            return;
        }
        Written written = WriteBlock(*file, target.ByteOffset(), std::span(buffer).first(wanted));
        written.stored = file->Close() && written.stored;
        log.Append("Wrote " + std::to_string(written.count) + " bytes of index-data to cID " +
                   std::to_string(*newId));
        if (!written.stored) sink.ErrorBox("Could not write to anim.idx!", "Error");
    } catch (const ReadError& e) {
        sink.ErrorBox(e.what(), "Error");
    }
}

}  // namespace animidx
