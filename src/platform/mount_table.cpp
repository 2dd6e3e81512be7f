/*
 * Parses a mountinfo-style file through libmount into Mount records; the table and iterator are
 * freed by their deleters on every return path.
 */
#include "mount_table.h"

#include <libmount/libmount.h>

#include <memory>

namespace platform {

namespace {

struct TableDeleter {
    void operator()(libmnt_table* t) const { mnt_unref_table(t); }
};
struct IterDeleter {
    void operator()(libmnt_iter* i) const { mnt_free_iter(i); }
};

std::string textOrEmpty(const char* text)
{
    // libmount gives null for a field a line lacks; it becomes an empty string.
    return text ? std::string(text) : std::string();
}

} // namespace

bool readMountTable(const std::string& path, std::vector<Mount>& out)
{
    std::unique_ptr<libmnt_table, TableDeleter> table(mnt_new_table());
    std::unique_ptr<libmnt_iter, IterDeleter> iter(mnt_new_iter(MNT_ITER_FORWARD));
    if (!table || !iter || mnt_table_parse_file(table.get(), path.c_str()) != 0)
        return false;
    // Cleared only after a successful parse, so a failed read leaves `out` as it was.
    out.clear();
    libmnt_fs* fs = nullptr;
    while (mnt_table_next_fs(table.get(), iter.get(), &fs) == 0) {
        Mount m;
        m.device = mnt_fs_get_devno(fs);
        m.root = textOrEmpty(mnt_fs_get_root(fs));
        m.target = textOrEmpty(mnt_fs_get_target(fs));
        m.fsType = textOrEmpty(mnt_fs_get_fstype(fs));
        m.source = textOrEmpty(mnt_fs_get_source(fs));
        // An entry without a mount point is dropped.
        if (!m.target.empty())
            out.push_back(std::move(m));
    }
    return true;
}

} // namespace platform
