// The open error the user reads: "Cannot open file " and the path.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <system_error>

#include <functional>
#include <utility>

#include "CopyAnimationBlock.h"
#include "IndexFile.h"
#include "StandardIndex.h"

namespace animidx::testing {

// Whether `action` ends with the open error for `path`.
template <typename Action>
::testing::AssertionResult FailsToOpen(const std::string& path, Action action) {
    try {
        action();
    } catch (const FileOpenError& e) {
        if (std::string(e.what()) == "Cannot open file " + path) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the open error reads \"" << e.what() << "\"";
    }
    return ::testing::AssertionFailure() << "no open error for " << path;
}

// Opens `path`, which must fail with the open error; its cause, or none when
// the file opened. The error's text is a C string: a NUL in the path ends it.
inline std::error_code ExpectOpenError(const std::string& path,
                                       IndexFile::Access access = IndexFile::Access::ReadWrite) {
    try {
        IndexFile file(path, access);
        ADD_FAILURE() << "opened " << path;
    } catch (const FileOpenError& e) {
        EXPECT_EQ(std::string(e.what()), std::string(("Cannot open file " + path).c_str()));
        return e.Cause();
    }
    return {};
}

// Whether `outcome` is the open error for `path`, which the window leaves
// to the program's report of an error nobody handled.
inline ::testing::AssertionResult IsOpenError(const Outcome& outcome, const std::string& path) {
    if (outcome.reason != Outcome::Reason::CannotOpen) return ::testing::AssertionFailure() << "no open error";
    if (outcome.text != "Cannot open file " + path)
        return ::testing::AssertionFailure() << "the open error reads \"" << outcome.text << "\"";
    if (outcome.box != Outcome::Box::None) return ::testing::AssertionFailure() << "the open error has a box";
    return ::testing::AssertionSuccess();
}

// Copies C8 to C9, opening with `open`: the copy must end with the open
// error, with the first log line.
inline void ExpectOpenErrorFromCopy(const std::string& path, const IndexFileOpener& open = OpenForWriting) {
    const Outcome outcome = CopyAnimationBlock(path, "C8", "C9", BatchMode::Write, open);
    EXPECT_TRUE(IsOpenError(outcome, path));
    EXPECT_EQ(outcome.log, Lines{kChecking});
}

// An opener that changes the file just before it opens it: after the copy
// found the file, as another program might.
inline IndexFileOpener SwappingOpener(std::function<void(const std::string&)> swap) {
    return [swap = std::move(swap)](const std::string& path) {
        swap(path);
        return OpenForWriting(path);
    };
}

}  // namespace animidx::testing
