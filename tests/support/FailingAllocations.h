// Memory that runs out on demand: while failing, every allocation of the
// program through operator new throws std::bad_alloc, as when the address
// space is used up. Only a test program that links FailingAllocations.cpp
// has it.
#pragma once

namespace animidx::testing {

void FailAllocations(bool fail);

}  // namespace animidx::testing
