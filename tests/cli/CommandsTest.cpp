// The commands over a file layer that fails on cue.
#include "Commands.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "FaultyFile.h"
#include "TempIndex.h"

namespace animidx::cli {
namespace {

using namespace animidx::testing;

// A read the system refuses is no fact about the IDs: each command stops
// with status 1 and says so, and the file stays as it was.
TEST(CommandsTest, AReadErrorEndsEveryCommand) {
    TempDir dir;
    const std::string path = dir / "anim.idx";
    Bytes before = Pattern(EndOf(201));
    MarkEmpty(before, 201);
    WriteFile(path, before);
    const IndexFileOpener writer = FaultyOpener({.failRead = 1});
    const IndexFileOpener reader = FaultyOpener({.failRead = 1}, IndexFile::Access::ReadOnly);
    const std::pair<const char*, std::function<int(std::ostream&, std::ostream&)>> commands[] = {
        {"copy",
         [&](std::ostream& out, std::ostream& err) {
             return Copy(path, {{"C8", "C9"}}, false, out, err, writer);
         }},
        {"info", [&](std::ostream& out, std::ostream& err) { return Info(path, {"C9"}, out, err, reader); }},
        {"free", [&](std::ostream& out, std::ostream& err) { return Free(path, std::nullopt, out, err, reader); }},
    };
    for (const auto& [name, command] : commands) {
        SCOPED_TRACE(name);
        std::ostringstream out, err;
        EXPECT_EQ(command(out, err), kRefused);
        EXPECT_EQ(err.str(), "animidx-cli: Error: Could not read anim.idx!\n");
        EXPECT_EQ(out.str().find("free"), std::string::npos);
    }
    EXPECT_EQ(ReadFile(path), before);
}

}  // namespace
}  // namespace animidx::cli
