// Runs the real animidx-cli against a small real index file: what the tests
// of every system share.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IndexFile.h"
#include "StandardIndex.h"
#include "TempIndex.h"

namespace animidx::testing {

struct Result {
    std::string out;
    std::string err;
    int status = -1;
};

// The system's own words for a file that is not there, as the command line
// adds them to the open error: they differ from system to system.
inline std::string NoSuchFile() { return NoSuchFileCause().message(); }

// Replaces @FILE@ and @MISSING@ by real paths, and @NOFILE@ by the system's
// words for a missing file.
inline std::string Resolve(std::string text, const std::string& file, const std::string& missing) {
    for (const auto& [word, path] :
         {std::pair{std::string("@FILE@"), file}, std::pair{std::string("@MISSING@"), missing},
          std::pair{std::string("@NOFILE@"), NoSuchFile()}}) {
        for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + path.size())) {
            text.replace(at, word.size(), path);
        }
    }
    return text;
}

// One argument list, with what the program ends with and prints, and
// whether it copies C8 to C9.
struct CliCase {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
    bool changesFile = false;
};

// What follows every usage error.
inline const std::string kTry = "Try 'animidx-cli --help' for more information.\n";
// An expected text that ends so is what the actual one begins with.
inline const std::string kMore = "@MORE@";

class CliTest : public ::testing::Test {
protected:
    TempDir dir;
    StandardIndex index{dir / "anim.idx"};
    const std::string& file = index.path;
    const Bytes& before = index.before;
    std::string missing = dir / "missing.idx";
};

}  // namespace animidx::testing

// RunCli(dir, args) and the argument lists that only one system takes as
// they are (kSystemCommandLines), each system's own: the build puts the
// folder of this system's helpers on the include path.
#include "CliRunPlatform.h"
