#include "ProcessStart.h"

#include <windows.h>

namespace animidx {
namespace {

bool Missing(DWORD which) {
    const HANDLE handle = ::GetStdHandle(which);
    return handle == nullptr || handle == INVALID_HANDLE_VALUE;
}

}  // namespace

// Only tells which standard handles are missing. Windows gives a file opened
// later a handle of its own, never a standard stream's slot, so nothing has
// to be filled in; and a write cut short or into a closed pipe fails as a
// call, there being no SIGXFSZ or SIGPIPE to ignore.
ClosedStreams PrepareProcess() {
    return {Missing(STD_INPUT_HANDLE), Missing(STD_OUTPUT_HANDLE), Missing(STD_ERROR_HANDLE)};
}

}  // namespace animidx
