// The names of the descriptors the program already holds, the same on
// every platform, so that pipelines read alike everywhere.
#pragma once

namespace tab2fixed {

// The descriptor that `path` names: 0, 1 and 2 for "/dev/stdin",
// "/dev/stdout" and "/dev/stderr", N for "/dev/fd/N"; -1 for any other path.
int named_descriptor(const char* path);

}  // namespace tab2fixed
