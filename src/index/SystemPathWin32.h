// How a path reaches the Windows calls that open or look at a file.
#pragma once

#include <string>
#include <string_view>

namespace animidx {

// A full path (as GetFullPathNameW gives it) in a form the system takes at
// any length. One that fits MAX_PATH stays as it is; a longer one takes the
// \\?\ form (\\?\UNC\server\share\... for a share's), which the system takes
// up to 32,767 characters whether or not long paths are enabled. One already
// in a device's form (\\?\, \\.\) stays as it is.
std::wstring LongPathForm(std::wstring_view full);

// `name` as the system is given it: made full first, since the \\?\ form
// resolves neither a relative path nor "." and "..", then in its long form
// where it needs one. Where it cannot be made full, as it is, so that the
// call that takes it reports why.
std::wstring SystemPath(const std::wstring& name);

}  // namespace animidx
