// The hold on signals, the same on every system: only the outermost hold
// talks to the system. Both programs hold from one thread only.
#include "ProcessStart.h"

namespace animidx {
namespace {

int holds = 0;

}  // namespace

SignalHold::SignalHold() {
    if (holds++ == 0) HoldSignals();
}

SignalHold::~SignalHold() {
    if (--holds == 0) ReleaseSignals();
}

}  // namespace animidx
