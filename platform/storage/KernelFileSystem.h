// File systems of the kernel's own (proc, sysfs, devtmpfs, cgroup and the like): their "files" are
// the kernel's state, and what is written there acts on the machine or fails. Nothing saverhost
// writes belongs there, so a folder on one is refused before a run, not at its end.
#pragma once

// The file system's name ("proc") when the file or folder open as `fd` (O_PATH will do) lies on
// one of the kernel's file systems; nullptr otherwise, and when that cannot be found out.
const char* kernel_file_system(int fd);
