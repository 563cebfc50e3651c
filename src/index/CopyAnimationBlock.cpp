#include "CopyAnimationBlock.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "AnimationIndex.h"
#include "FreeIds.h"
#include "IndexFile.h"

namespace animidx {

void CopyAnimationBlock(const std::string& path, const std::string& oldIdText, const std::string& newIdText, Log& log,
                        MessageSink& sink, CopyMode mode) {
    if (!IsExistingFile(path)) {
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
    IndexFile file(path);
    if (!FirstRecordEmpty(file, *newId)) {
        sink.ErrorBox("The new Animation ID is already in use!", "New Animation ID is in use!");
        return;
    }

    const AnimationBlock source = BlockOf(*oldId);
    log.Append(std::string(BandLogLine(BandOf(*oldId))));
    std::vector<std::byte> buffer(source.ByteLength());
    // A block cut short by the end of the file would reach the new ID padded
    // with zeros: refuse it before anything is written.
    if (file.ReadAt(source.ByteOffset(), buffer) < buffer.size()) {
        sink.ErrorBox("The old Animation ID lies beyond the end of anim.idx!", "Error");
        return;
    }
    log.Append("Read " + std::to_string(buffer.size()) + " bytes of index-data for cID " + std::to_string(*oldId));

    const AnimationBlock target = BlockOf(*newId);
    log.Append("Seeking to " + std::to_string(target.ByteOffset()) + " for writing");
    // A longer old block is cut to the new ID's own block, so the IDs after
    // it keep their records.
    const std::size_t wanted = std::min(buffer.size(), target.ByteLength());
    if (mode == CopyMode::DryRun) {
        log.Append("Dry run: would write " + std::to_string(wanted) + " bytes of index-data to cID " +
                   std::to_string(*newId) + "; nothing was written");
        return;
    }
    const std::size_t written = file.WriteAt(target.ByteOffset(), std::span(buffer).first(wanted));
    bool stored = written == wanted;
    stored = file.Sync() && stored;
    stored = file.Close() && stored;
    log.Append("Wrote " + std::to_string(written) + " bytes of index-data to cID " + std::to_string(*newId));
    if (!stored) sink.ErrorBox("Could not write to anim.idx!", "Error");
}

}  // namespace animidx
