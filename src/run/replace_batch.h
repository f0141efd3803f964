// The batching of syncs and renames of --in-place: the files of a batch
// are written beside their originals, then each file system is synced
// once, then every file is renamed over its original.
#pragma once

#include <atomic>
#include <cstddef>

#include "run/tree_jobs.h"

namespace tab2fixed {

// Converts the convert_in_place jobs of jobs[first, end) as one batch:
// each written and named beside its original (convert_in_place()), then
// their file systems synced once each, then each renamed over its
// original if the original is still what was read. Where a sync fails,
// each file of that file system is synced by itself, and those that fail
// are left as they were. A job not begun when `interrupted` is set is not
// begun at all.
void replace_batch(TreeJob* jobs, std::size_t first, std::size_t end, JobContext& context,
                   const std::atomic<int>& interrupted);

}  // namespace tab2fixed
