// The nesting of holds, the same on every system: only the outermost hold
// talks to the system.
#include "SignalHold.h"

namespace animidx {
namespace {

int holds = 0;

}  // namespace

SignalHold::SignalHold() {
    if (holds++ == 0) Hold();
}

SignalHold::~SignalHold() {
    if (--holds == 0) Release();
}

}  // namespace animidx
