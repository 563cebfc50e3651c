// The open error the user reads: "Cannot open file " and the path.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "IndexFile.h"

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

}  // namespace animidx::testing
