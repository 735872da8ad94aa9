#include "storage/KernelFileSystem.h"

#include <cstdio>
#include <cstring>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

namespace {

struct Kind {
    unsigned long magic;
    const char* name;
};

// Those that a mount table lists on every Linux machine, or nearly.
constexpr Kind kKernelKinds[] = {
    { PROC_SUPER_MAGIC, "proc" },
    { SYSFS_MAGIC, "sysfs" },
    { DEVPTS_SUPER_MAGIC, "devpts" },
    { CGROUP_SUPER_MAGIC, "cgroup" },
    { CGROUP2_SUPER_MAGIC, "cgroup2" },
    { DEBUGFS_MAGIC, "debugfs" },
    { TRACEFS_MAGIC, "tracefs" },
    { SECURITYFS_MAGIC, "securityfs" },
    { SELINUX_MAGIC, "selinuxfs" },
    { SMACK_MAGIC, "smackfs" },
    { BPF_FS_MAGIC, "bpf" },
    { PSTOREFS_MAGIC, "pstore" },
    { EFIVARFS_MAGIC, "efivarfs" },
    { BINFMTFS_MAGIC, "binfmt_misc" },
    { NSFS_MAGIC, "nsfs" },
    { 0x62656570, "configfs" },
    { 0x65735543, "fusectl" },
    { 0x19800202, "mqueue" },
};

// devtmpfs reports tmpfs's magic (it is one), like the tmpfs of /dev/shm, which is for files:
// only the mount table tells them apart, by the device number of the mount.
bool is_devtmpfs(dev_t device)
{
    FILE* table = std::fopen("/proc/self/mountinfo", "re");
    if (table == nullptr)
        return false;
    bool found = false;
    char line[4096];
    // "28 32 0:9 / /dev rw,relatime - devtmpfs devtmpfs rw,size=..."
    while (!found && std::fgets(line, sizeof(line), table) != nullptr) {
        unsigned int major = 0, minor = 0;
        const char* type = std::strstr(line, " - ");
        found = std::sscanf(line, "%*s %*s %u:%u", &major, &minor) == 2
            && makedev(major, minor) == device && type != nullptr
            && std::strncmp(type + 3, "devtmpfs ", 9) == 0;
    }
    std::fclose(table);
    return found;
}

} // namespace

const char* kernel_file_system(int fd)
{
    struct statfs fs;
    if (fstatfs(fd, &fs) != 0)
        return nullptr;
    for (const Kind& kind : kKernelKinds) {
        if (static_cast<unsigned long>(fs.f_type) == kind.magic)
            return kind.name;
    }
    struct stat st;
    if ((fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC) && fstat(fd, &st) == 0
        && is_devtmpfs(st.st_dev))
        return "devtmpfs";
    return nullptr;
}
