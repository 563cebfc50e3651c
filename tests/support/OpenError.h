// The open error the user reads: "Cannot open file " and the path.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <system_error>

#include <functional>
#include <utility>

#include "CopyAnimationBlock.h"
#include "IndexFile.h"
#include "RecordingSink.h"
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

// Copies C8 to C9: the copy must end with the open error, after the first
// log line.
inline void ExpectOpenErrorFromCopy(const std::string& path, LineLog& log) {
    EXPECT_TRUE(IsOpenError(CopyAnimationBlock(path, "C8", "C9", log), path));
    EXPECT_EQ(log.lines, Lines{kChecking});
}

// A log that changes the file at the moment the first log line is written:
// after the file was found, before it is opened.
class SwappingLog : public LineLog {
public:
    SwappingLog(std::string path, std::function<void(const std::string&)> swap)
        : path_(std::move(path)), swap_(std::move(swap)) {}
    void Append(const std::string& line) override {
        if (lines.empty()) swap_(path_);
        LineLog::Append(line);
    }

private:
    std::string path_;
    std::function<void(const std::string&)> swap_;
};

}  // namespace animidx::testing
