// Linked into the second benchmark only: it stands in for the system's
// flushes, so that binary measures the copy and its floor without them.
#include <unistd.h>

extern "C" int fsync(int) { return 0; }
extern "C" int fdatasync(int) { return 0; }
