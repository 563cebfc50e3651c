#include <cstdio>
#include <string_view>

#include "Commands.h"

namespace animidx::cli {

// A terminal takes the bytes as they are: its locale decides how they show.
void Write(std::FILE* to, std::string_view text) { std::fwrite(text.data(), 1, text.size(), to); }

}  // namespace animidx::cli
