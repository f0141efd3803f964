#include "run/tree_jobs.h"

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "run/change_report.h"
#include "run/file_conversion.h"
#include "run/tree_report.h"
#include "textio/directory_descriptors.h"

namespace tab2fixed {
namespace {

// The size from which a file replaced in place has its writeback begun as
// soon as it is written, rather than by the sync of its batch.
constexpr std::int64_t WRITE_OUT_AT_ONCE = 64 * 1024;

// Copies the bytes of `from` into `to` as they stand; returns 0, or -1 with
// *read_error or *write_error set.
int copy_bytes(int from, int to, int* read_error, int* write_error) {
  char8_t block[64 * 1024];
  for (;;) {
    const std::ptrdiff_t got = read_file(from, block, sizeof block);
    if (got < 0) {
      *read_error = errno;
      return -1;
    }
    if (got == 0) return 0;
    for (std::ptrdiff_t done = 0; done < got;) {
      const std::ptrdiff_t stored = write_file(to, block + done, static_cast<std::size_t>(got - done));
      if (stored <= 0) {
        *write_error = stored < 0 ? errno : ENOSPC;
        return -1;
      }
      done += stored;
    }
  }
}

// Opens the job's file with `open_in(folder)` through its folder, held in
// *folder, which is seen to lie where the walk found it once the file is
// open; when it lies there no more, the file is opened again through the
// folder now there, as it would have been first. Returns the descriptor,
// or -1 with errno set.
template <typename OpenIn>
int open_where_walked(TreeJob* job, JobContext& context, int* folder, OpenIn open_in) {
  *folder = context.cursor->open_to_confirm(job->root, job->folder);
  if (*folder < 0) return -1;
  int fd = open_in(*folder);
  const int error = errno;
  const int confirmed = context.cursor->confirm();
  if (confirmed == *folder) {
    errno = error;
    return fd;
  }
  if (fd >= 0) close_file(fd);
  *folder = confirmed;
  return confirmed < 0 ? -1 : open_in(confirmed);
}

// Opens the job's file through its folder, held in *folder; returns the
// descriptor, with its status in *status, or -1 with the job failed. The
// file opened must be the one planned: a name given a new file since is
// another file, which the plan knows nothing of.
int open_planned(TreeJob* job, JobContext& context, int* folder, FileStatus* status) {
  const int fd = open_where_walked(job, context, folder, [&](int in) {
    return open_regular_in(in, job->name.c_str(), status);
  });
  if (fd < 0) {
    fail(job, failure("cannot open", job->shown, errno));
    return -1;
  }
  if (status->identity.device != job->status.identity.device || status->identity.inode != job->status.identity.inode) {
    close_file(fd);
    fail(job, quoted(job->shown) + " changed while it was converted: left as it is");
    return -1;
  }
  return fd;
}

// The message of a file whose conversion would drop text.
std::string refusal(const TreeJob& job, FileVerdict verdict) {
  return quoted(job.shown) + (verdict == FileVerdict::binary
                                  ? ": holds NUL bytes inside its text (a binary file?): left as it is"
                                  : ": text follows the Ctrl-Z that ends it, which the conversion would drop: "
                                    "left as it is");
}

// Sorts the verdict of a conversion: a file whose conversion would drop
// text fails the job, with `fd` closed and `pending` (when made)
// discarded, and false returned; a failed read or write sets its error.
bool sort_verdict(TreeJob* job, const FileResult& result, int fd, TemporaryFile* pending, int* read_error,
                  int* write_error) {
  switch (result.verdict) {
    case FileVerdict::converted:
    case FileVerdict::unchanged:
      return true;
    case FileVerdict::text_after_end:
    case FileVerdict::binary:
      close_file(fd);
      if (pending != nullptr) discard_temporary(pending);
      fail(job, refusal(*job, result.verdict));
      return false;
    case FileVerdict::read_failed:
      *read_error = result.error;
      return true;
    case FileVerdict::write_failed:
      *write_error = result.error;
      return true;
  }
  return true;
}

// Gives `pending` the mode, owner, group (and with `times` the times) of
// `status` and the extended attributes of the file open on `fd`, which it
// closes; in place the owner must be kept, a copy keeps it where it may,
// as cp -p does. Returns false, with `pending` discarded and the job
// failed, when that fails.
bool keep_attributes(TreeJob* job, JobContext& context, int fd, TemporaryFile* pending, const FileStatus& status,
                     bool in_place, bool times) {
  int kept = set_temporary_attributes(*pending, status, true, times);
  if (kept < 0 && !in_place && errno == EPERM) kept = set_temporary_attributes(*pending, status, false, times);
  if (kept < 0) {
    const int error = errno;
    close_file(fd);
    discard_temporary(pending);
    fail(job, failure("cannot keep the mode, owner and group of", job->shown, error));
    return false;
  }
  // The extended attributes, the ACL among them, after the mode: the ACL
  // then sets the group bits from its mask, as the original has them.
  const int attributes = copy_extended_attributes(fd, pending->fd);
  const int attributes_error = errno;
  close_file(fd);
  if (attributes < 0 && attributes_error != ENOTSUP && attributes_error != EPERM) {
    discard_temporary(pending);
    fail(job, failure("cannot keep the extended attributes of", job->shown, attributes_error));
    return false;
  }
  if (attributes < 0 && !context.attributes_refused->exchange(true)) {
    job->message = failure("cannot keep the extended attributes (the ACL among them) of", job->shown,
                           attributes_error) + ", nor of any further file that has them";
  }
  return true;
}

// Ends a job whose output is written, or failed: closes `fd`, discards
// `pending`, fails the job on a read or write error and returns false.
bool written(TreeJob* job, int fd, TemporaryFile* pending, int read_error, int write_error, const std::string& output) {
  if (read_error == 0 && write_error == 0) return true;
  close_file(fd);
  discard_temporary(pending);
  if (read_error != 0) {
    fail(job, failure("cannot read", job->shown, read_error));
  } else {
    fail(job, failure("cannot write", output, write_error));
  }
  return false;
}

// Gives the written `pending`, made in the folder open on `folder`, the
// job's destination `name` there and makes the further destinations hard
// links to it; returns false with the job failed.
bool commit_copy(TreeJob* job, JobContext& context, TemporaryFile* pending, int folder, const std::string& name) {
  const std::string& destination = job->destinations[0];
  if (commit_temporary(pending, name.c_str()) < 0) {
    fail(job, failure("cannot create", destination, errno));
    return false;
  }
  for (std::size_t i = 1; i < job->destinations.size(); ++i) {
    // The further folder is held by a cursor of its own while both are open.
    FolderCursor other;
    std::string other_name;
    const int other_folder = open_destination_folder(other, *context.destination, job->destinations[i], &other_name);
    if (other_folder < 0 || make_hard_link_in(folder, name.c_str(), other_folder, other_name.c_str()) < 0) {
      fail(job, failure("cannot create", job->destinations[i], errno));
      return false;
    }
  }
  return true;
}

// Writes the job's file into its destination under DEST: converted, or
// as its bytes stand when `convert` is false or its conversion is its own
// bytes.
void write_into(TreeJob* job, JobContext& context, bool convert) {
  const std::string& destination = job->destinations[0];
  FileStatus status;
  int folder = -1;
  const int fd = open_planned(job, context, &folder, &status);
  if (fd < 0) return;
  TemporaryFile pending;
  bool created = false;
  int create_error = 0;
  int output_folder = -1;
  std::string output_name;
  auto make_output = [&]() -> int {
    output_folder =
        open_destination_folder(*context.destination_cursor, *context.destination, destination, &output_name);
    const FileStatus* folder_status = output_folder < 0 ? nullptr : context.destination_cursor->status();
    if (folder_status == nullptr || create_temporary_in(output_folder, *folder_status, 0600, &pending) < 0) {
      create_error = errno;
      return -1;
    }
    created = true;
    return pending.fd;
  };
  int read_error = 0, write_error = 0;
  if (convert) {
    const FileResult result =
        convert_file(fd, status.size, *context.conversion, context.line_end, true, make_output);
    if (!sort_verdict(job, result, fd, created ? &pending : nullptr, &read_error, &write_error)) return;
    if (result.verdict == FileVerdict::unchanged) {
      job->outcome = Outcome::skipped;
      job->note = quoted(job->shown) + ": already converted, copied as it is";
    }
  } else if (make_output() >= 0) {
    copy_bytes(fd, pending.fd, &read_error, &write_error);
  }
  if (!created && create_error != 0) {
    close_file(fd);
    return fail(job, failure("cannot create", destination, create_error));
  }
  if (!written(job, fd, &pending, read_error, write_error, destination)) return;
  if (!keep_attributes(job, context, fd, &pending, status, false, true)) return;
  if (!commit_copy(job, context, &pending, output_folder, output_name)) return;
  if (job->outcome == Outcome::skipped) return;
  job->outcome = convert ? Outcome::converted : Outcome::copied;
  job->note = quoted(job->shown) + (convert ? ": converted" : ": copied");
}

}  // namespace

int open_destination_folder(FolderCursor& cursor, const std::string& destination, const std::string& path,
                            std::string* name) {
  const std::string prefix = destination.ends_with('/') ? destination : destination + '/';
  if (!path.starts_with(prefix) || path.size() == prefix.size()) {
    errno = EINVAL;
    return -1;
  }
  const std::string rest = path.substr(prefix.size());
  const std::size_t slash = rest.rfind('/');
  *name = slash == std::string::npos ? rest : rest.substr(slash + 1);
  return cursor.open(destination, slash == std::string::npos ? std::string() : rest.substr(0, slash));
}

void make_directory(TreeJob* job, const TreeJob* parent, FolderCursor& cursor, const std::string& destination) {
  const std::string& path = job->destinations[0];
  int error = 0;
  std::string name;
  int folder = -1;
  if (parent != nullptr && parent->error != 0) {
    error = parent->error;
  } else if ((folder = open_destination_folder(cursor, destination, path, &name)) < 0) {
    error = errno;
  } else if (make_directory_in(folder, name.c_str(), 0700) < 0) {
    error = errno;
    FileStatus there;
    // A folder of an earlier run is used again; a link is never followed.
    if (error == EEXIST && status_in(folder, name.c_str(), false, &there) == 0 &&
        there.identity.kind == FileKind::directory) {
      error = 0;
    }
  }
  job->error = error;
  if (error != 0) {
    // A folder is no file: it fails the run without being counted as one.
    job->message = failure("cannot create folder", path, error);
    job->failed_folder = true;
  }
}

void convert_in_place(TreeJob* job, JobContext& context) {
  // The status is the walk's, asked for no second time: a file changed
  // or put in its place since then is caught before the rename, where
  // the name is looked at again (see rename_temporary_over()); the bytes
  // read from any other file are then never installed.
  const FileStatus status = job->status;
  int folder = -1;
  const int fd = open_where_walked(job, context, &folder, [&](int in) { return open_known_in(in, job->name.c_str()); });
  if (fd < 0) return fail(job, failure("cannot open", job->shown, errno));
  TemporaryFile pending;
  bool created = false;
  int create_error = 0;
  auto make_output = [&]() -> int {
    const FileStatus* folder_status = context.cursor->status();
    if (folder_status == nullptr || create_temporary_in(folder, *folder_status, status.mode, &pending) < 0) {
      create_error = errno;
      return -1;
    }
    created = true;
    return pending.fd;
  };
  const FileResult result = convert_file(fd, status.size, *context.conversion, context.line_end, false, make_output);
  int read_error = 0, write_error = 0;
  if (!sort_verdict(job, result, fd, created ? &pending : nullptr, &read_error, &write_error)) return;
  if (result.verdict == FileVerdict::unchanged) {
    close_file(fd);
    job->outcome = Outcome::skipped;
    job->note = quoted(job->shown) + ": already converted, left as it is";
    return;
  }
  if (!created && create_error != 0) {
    close_file(fd);
    return fail(job, failure("cannot create a new file beside", job->source, create_error));
  }
  if (!written(job, fd, &pending, read_error, write_error, job->source)) return;
  if (!keep_attributes(job, context, fd, &pending, status, true, context.keep_date)) return;
  // Where no call syncs a whole file system, each file is synced before
  // it is named. Else the writeback of a large file is begun at once, so
  // that the device works while the batch goes on; a small one is stored
  // by the batch's sync alone, for which one call a file would cost more
  // than it saves.
  const bool whole = syncs_whole_file_systems();
  if ((whole ? (status.size < WRITE_OUT_AT_ONCE ? 0 : start_write_out(pending)) : sync_temporary(pending)) < 0 ||
      name_and_close_temporary(&pending) < 0) {
    const int error = errno;
    discard_temporary(&pending);
    return fail(job, failure("cannot write", job->shown, error));
  }
  job->pending = pending;
}

void convert_into(TreeJob* job, JobContext& context) { write_into(job, context, true); }

void copy_file(TreeJob* job, JobContext& context) { write_into(job, context, false); }

void copy_link(TreeJob* job, JobContext& context) {
  const std::string& destination = job->destinations[0];
  std::string name;
  const int folder = open_destination_folder(*context.destination_cursor, *context.destination, destination, &name);
  if (folder < 0 || make_symbolic_link_in(job->link_text.c_str(), folder, name.c_str()) < 0) {
    return fail(job, failure("cannot create", destination, errno));
  }
  // Only the times of a link can be kept; its mode means nothing.
  if (set_times_in(folder, name.c_str(), job->status.accessed, job->status.modified) < 0) {
    return fail(job, failure("cannot set the times of", destination, errno));
  }
  job->outcome = context.copy_others ? Outcome::copied : Outcome::none;
  job->note = quoted(job->shown) + ": link copied";
}

void report_change(TreeJob* job, JobContext& context) {
  FileStatus status;
  int fd = -1;
  if (directory_descriptors_supported()) {
    int folder = -1;
    fd = open_planned(job, context, &folder, &status);
    if (fd < 0) return;
  } else {
    // Where no folder is held by descriptor, the file is read by its path,
    // as the two-path form reads it.
    bool inherited = false;
    fd = open_for_reading(job->source.c_str(), &inherited);
    if (fd < 0 || status_of(fd, &status) < 0) {
      const int error = errno;
      if (fd >= 0) close_file(fd);
      return fail(job, failure("cannot open", job->shown, error));
    }
  }
  ChangeReport change;
  const FileResult result = convert_to_memory(fd, status.size, *context.conversion, context.line_end,
                                              [&](std::string_view bytes, std::string_view converted) {
                                                change = tab2fixed::report_change(job->shown, bytes, converted,
                                                                                  context.diff);
                                              });
  close_file(fd);
  switch (result.verdict) {
    case FileVerdict::converted:
    case FileVerdict::unchanged:
      break;
    case FileVerdict::text_after_end:
    case FileVerdict::binary:
      return fail(job, refusal(*job, result.verdict));
    case FileVerdict::read_failed:
    case FileVerdict::write_failed:
      return fail(job, failure("cannot read", job->shown, result.error));
  }
  if (!change.differs) return;
  job->outcome = Outcome::converted;
  job->report = std::move(change.text);
}

void perform(TreeJob* job, JobContext& context) {
  switch (job->kind) {
    case TreeJob::Kind::say:
    case TreeJob::Kind::make_directory:
      return;
    case TreeJob::Kind::convert_in_place:
      return convert_in_place(job, context);
    case TreeJob::Kind::convert_into:
      return convert_into(job, context);
    case TreeJob::Kind::copy_file:
      return copy_file(job, context);
    case TreeJob::Kind::copy_link:
      return copy_link(job, context);
    case TreeJob::Kind::report_change:
      return report_change(job, context);
  }
}

}  // namespace tab2fixed
