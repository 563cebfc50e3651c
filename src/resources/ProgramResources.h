// The ids of the resources in ProgramResources.rc, for the code that loads them.
#pragma once

#define ANIMIDX_ICON 1
