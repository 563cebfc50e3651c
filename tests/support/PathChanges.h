// What another program may do to the path of a file held open for a copy, as
// shell scripts ($1 is the file's path), and whether the path then names
// another file or none.
#pragma once

#include <string>
#include <vector>

namespace animidx::testing {

// `text` as one word of the shell.
inline std::string ShellWord(const std::string& text) {
    std::string word = "'";
    for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

struct PathChange {
    const char* name;
    const char* script;
    bool replaced;
};

inline const std::vector<PathChange> kPathChanges = {
    {"left alone", "true", false},
    {"renamed away and back", "mv \"$1\" \"$1.away\" && mv \"$1.away\" \"$1\"", false},
    {"renamed away", "mv \"$1\" \"$1.away\"", true},
    {"removed", "rm \"$1\"", true},
    {"saved over by rename", "cp \"$1\" \"$1.new\" && mv \"$1.new\" \"$1\"", true},
    {"saved over by a link to another folder's file",
     "mkdir \"$1.dir\" && cp \"$1\" \"$1.dir/anim.idx\" && ln -sf \"$1.dir/anim.idx\" \"$1\"", true},
};

}  // namespace animidx::testing
