// Linked into the second benchmark only: it stands in for the system's flush,
// so that binary measures the copy and its floor without the flush.
#include <unistd.h>

extern "C" int fsync(int) { return 0; }
