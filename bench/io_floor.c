/* What a full build of the list cannot avoid, in one process: the allfiles list read once
 * in 64 KiB blocks with its line feeds counted, a file of the new list's size written in
 * 32 KiB writes, put on the disk, renamed over the list and the rename put on the disk,
 * and a file of the screen lines' size written to standard output in 64 KiB writes.
 *
 *   io_floor ALLFILES LIST_BYTES SCREEN_BYTES WORK_DIRECTORY
 *
 * writes WORK_DIRECTORY/TEMP.BBS and renames it to WORK_DIRECTORY/RAVLIN.BBS. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kReadBlock = 64 * 1024, kWriteBlock = 32 * 1024, kScreenBlock = 64 * 1024 };

static void fail(const char *what) {
  fprintf(stderr, "io_floor: %s: %s\n", what, strerror(errno));
  exit(1);
}

static void writeAll(int fd, const char *bytes, size_t size) {
  while (size > 0) {
    const ssize_t taken = write(fd, bytes, size);
    if (taken < 0 && errno == EINTR) continue;
    if (taken <= 0) fail("write");
    bytes += taken;
    size -= (size_t)taken;
  }
}

/* `total` bytes of `block` (a line of 12 bytes and CR LF, repeated) in writes of `step`. */
static void writeBytes(int fd, const char *block, size_t step, unsigned long long total) {
  while (total > 0) {
    const size_t size = total < step ? (size_t)total : step;
    writeAll(fd, block, size);
    total -= size;
  }
}

int main(int argc, char **argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: io_floor ALLFILES LIST_BYTES SCREEN_BYTES WORK_DIRECTORY\n");
    return 2;
  }
  const unsigned long long listBytes = strtoull(argv[2], NULL, 10);
  const unsigned long long screenBytes = strtoull(argv[3], NULL, 10);
  static char in[kReadBlock];
  static char out[kScreenBlock];
  for (size_t i = 0; i < sizeof out; ++i) out[i] = i % 14 == 12 ? '\r' : i % 14 == 13 ? '\n' : 'A';

  const int allfiles = open(argv[1], O_RDONLY);
  if (allfiles < 0) fail(argv[1]);
  unsigned long long lines = 0;
  for (;;) {
    const ssize_t got = read(allfiles, in, sizeof in);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) fail("read");
    if (got == 0) break;
    for (const char *at = in, *end = in + got; (at = memchr(at, '\n', (size_t)(end - at)));
         ++at) {
      ++lines;
    }
  }
  close(allfiles);

  const int work = open(argv[4], O_RDONLY | O_DIRECTORY);
  if (work < 0) fail(argv[4]);
  const int list = openat(work, "TEMP.BBS", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (list < 0) fail("TEMP.BBS");
  writeBytes(list, out, kWriteBlock, listBytes);
  if (fsync(list) != 0) fail("fsync");
  if (close(list) != 0) fail("close");
  if (renameat(work, "TEMP.BBS", work, "RAVLIN.BBS") != 0) fail("rename");
  if (fsync(work) != 0) fail("fsync of the directory");
  close(work);

  writeBytes(STDOUT_FILENO, out, kScreenBlock, screenBytes);
  return lines == 0 ? 1 : 0;
}
