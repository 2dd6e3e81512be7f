// The Linux platform layer: the drive view (ZARVO_DRIVES and the mount
// table), uncached reads and durable writes on real files, and the backend
// that joins them.
#include "disk_faults.h"
#include "drive_fixture.h"
#include "drive_table.h"
#include "file_content.h"
#include "linux_backend.h"
#include "mount_table.h"
#include "native_file.h"
#include "platform.h"
#include "udev_devices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

using platform::DriveEntry;
using platform::DriveType;
using platform::kCannotOpen;

namespace {

QString typeName(DriveType type)
{
    switch (type) {
    case DriveType::Removable:
        return QStringLiteral("removable");
    case DriveType::Fixed:
        return QStringLiteral("fixed");
    case DriveType::CdRom:
        return QStringLiteral("cdrom");
    case DriveType::NoDrive:
        break;
    }
    return QStringLiteral("none");
}

// "F|removable|LABEL|/root": a whole table compares in one readable line.
QStringList describe(const std::vector<DriveEntry>& drives)
{
    QStringList out;
    for (const DriveEntry& d : drives)
        out << QStringLiteral("%1|%2|%3|%4")
                   .arg(QChar(d.letter), typeName(d.type), QString::fromStdString(d.label),
                        QString::fromStdString(d.root));
    return out;
}

QString letters(uint32_t mask)
{
    QString out;
    for (int i = 0; i < 26; ++i)
        if (mask & (1u << i))
            out += QChar('A' + i);
    return out;
}

// Bytes that differ between neighbouring blocks, so an off-by-a-block read
// cannot pass.
QByteArray pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + (i >> 9) * 7) & 0xff);
    return bytes;
}

// Pages of `path` held in the page cache, or -1 when that cannot be seen.
long residentPages(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    long count = -1;
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        const size_t size = size_t(st.st_size);
        void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
        if (map != MAP_FAILED) {
            const long page = ::sysconf(_SC_PAGESIZE);
            std::vector<unsigned char> vec((size + size_t(page) - 1) / size_t(page));
            if (::mincore(map, size, vec.data()) == 0) {
                count = 0;
                for (unsigned char v : vec)
                    count += v & 1;
            }
            ::munmap(map, size);
        }
    }
    ::close(fd);
    return count;
}

// The files this program synced, by inode, in order; filled by the fsync
// below.
struct SyncLog {
    std::mutex mutex;
    std::vector<ino_t> files;
};

// Never freed: an fsync may come as late as the program's exit.
SyncLog& syncLog()
{
    static SyncLog* const log = new SyncLog;
    return *log;
}

std::vector<ino_t> syncedFiles()
{
    std::lock_guard<std::mutex> lock(syncLog().mutex);
    return syncLog().files;
}

void forgetSyncs()
{
    std::lock_guard<std::mutex> lock(syncLog().mutex);
    syncLog().files.clear();
}

ino_t inodeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

// Every fsync of this program passes through here on its way to the
// system's, so that a test sees which files reached their device.
extern "C" int fsync(int fd)
{
    using Fsync = int (*)(int);
    static const auto system = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    if (!system) {
        errno = ENOSYS;
        return -1;
    }
    const int result = system(fd);
    struct stat st {};
    if (result == 0 && ::fstat(fd, &st) == 0) {
        std::lock_guard<std::mutex> lock(syncLog().mutex);
        syncLog().files.push_back(st.st_ino);
    }
    return result;
}

namespace {

// Whether the file system refuses a direct read off its block grid (EINVAL),
// as ext4 does; tmpfs and FUSE take any.
bool refusesUnalignedDirectRead(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_DIRECT);
    if (fd < 0)
        return false;
    void* buffer = nullptr;
    bool refused = false;
    if (::posix_memalign(&buffer, 4096, 4096) == 0) {
        refused = ::pread(fd, buffer, 700, 100) < 0 && errno == EINVAL;
        std::free(buffer);
    }
    ::close(fd);
    return refused;
}

// The device of "/", or where the root has none (a container's overlay),
// of the first mounted file system that has one.
bool someBlockDevice(platform::DriveSources& system, dev_t& device)
{
    struct stat st {};
    if (::stat("/", &st) == 0 && major(st.st_dev) != 0) {
        device = st.st_dev;
        return true;
    }
    std::vector<platform::Mount> mounts;
    if (!system.mounts(mounts))
        return false;
    for (const platform::Mount& m : mounts)
        if (major(m.device) != 0) {
            device = m.device;
            return true;
        }
    return false;
}

// The device of the whole file system that the mount table lists at "/",
// the one that becomes C:. False where the table lists none there (a
// chroot, whose root is a directory of a file system mounted outside it) or
// none with a device (a container's overlay).
bool rootMountDevice(platform::DriveSources& system, dev_t& device)
{
    std::vector<platform::Mount> mounts;
    if (!system.mounts(mounts))
        return false;
    for (const platform::Mount& m : mounts)
        if (m.target == "/" && m.root == "/" && major(m.device) != 0) {
            device = m.device;
            return true;
        }
    return false;
}

// The device number in a sysfs "dev" file ("8:16"); 0 when there is none.
dev_t sysfsDevice(const QString& node)
{
    const QList<QByteArray> parts = fileContent(node + "/dev").trimmed().split(':');
    return parts.size() == 2 ? makedev(parts[0].toUInt(), parts[1].toUInt()) : dev_t(0);
}

void dropCachedPages(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// Sets (or, with a null value, unsets) an environment variable for one test
// and puts the old state back.
class EnvOverride {
public:
    EnvOverride(const char* name, const QByteArray& value)
        : name_(name), wasSet_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvOverride()
    {
        if (wasSet_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool wasSet_;
    QByteArray old_;
};

// A directory standing in for the reader as drive F:, next to a file that
// must stay out of its reach.
struct ReaderDrive {
    QTemporaryDir outer;
    QString root;
    QString secret;
    QByteArray driverAnswer = pattern(1024);
    QByteArray rom = pattern(4096).toHex().left(4096);
    std::unique_ptr<EnvOverride> env;

    bool setUp()
    {
        root = outer.filePath(QStringLiteral("reader"));
        secret = outer.filePath(QStringLiteral("secret"));
        if (!outer.isValid() || !QDir().mkpath(root))
            return false;
        env = std::make_unique<EnvOverride>(
            "ZARVO_DRIVES", "F:removable:WSC_READER:" + QFile::encodeName(root));
        return writeContent(secret, "keep out")
               && writeContent(root + "/CMD.CMD", QByteArray(512, 0))
               && writeContent(root + "/Z-DRIVER.DMP", driverAnswer)
               && writeContent(root + "/DUMP.ROM", rom);
    }
};

} // namespace

class TestLinuxBackend : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void driveList_data();
    void driveList();
    void mountTableFile();
    void udevName_data();
    void udevName();
    void label_data();
    void label();
    void mountTableDrives();
    void removableFromTheDisk_data();
    void removableFromTheDisk();
    void rootNotMounted();
    void systemBlockDevice();
    void driveSource_data();
    void driveSource();
    void splitDrivePath_data();
    void splitDrivePath();

    void read_data();
    void read();
    void readRefusesWhatIsNoRegularFile_data();
    void readRefusesWhatIsNoRegularFile();
    void uncachedReadBypassesPageCache_data();
    void uncachedReadBypassesPageCache();
    void writeWholeFile_data();
    void writeWholeFile();
    void sequentialWrites();
    void cannotCreateInMissingDirectory();

    void backendOnDirectoryDrive();
    void commandFileWrite_data();
    void commandFileWrite();
    void backendRefusesPath_data();
    void backendRefusesPath();
    void driveGoneWhileDirectoryStays_data();
    void driveGoneWhileDirectoryStays();
    void unmountedWhileOpening_data();
    void unmountedWhileOpening();

private:
    void buildMountFixture();

    QTemporaryDir files_;
    FixtureSources sources_;
    QByteArray small_ = pattern(3000);
    // Larger than one bounce slice (1 MiB), and not a whole number of blocks.
    QByteArray big_ = pattern((5 << 19) + 123);
};

void TestLinuxBackend::initTestCase()
{
    QVERIFY(files_.isValid());
    QVERIFY(writeContent(files_.filePath("small"), small_));
    QVERIFY(writeContent(files_.filePath("big"), big_));
    buildMountFixture();
}

// A desktop: a root disk (sda, two partitions), a USB stick partition
// mounted twice under a name with a space after a bind mount of one of its
// directories, a USB card reader used without a
// partition table, a device-mapper volume, a DVD (removable to the kernel,
// as every optical drive is), and, ahead of them all, images and
// memory (a snap's squashfs, a partitioned loop image, a RAM disk, zram),
// mounts that are no block devices and one of a device udev does not know.
void TestLinuxBackend::buildMountFixture()
{
    QVERIFY(sources_.setMountInfo(
        "21 1 8:2 / / rw,relatime shared:1 - ext4 /dev/root rw\n"
        "22 21 0:5 / /dev rw,nosuid shared:2 - devtmpfs udev rw,mode=755\n"
        "23 21 0:25 / /tmp rw shared:3 - tmpfs tmpfs rw\n"
        "30 21 7:0 / /snap/core/1 ro shared:8 - squashfs /dev/loop0 ro\n"
        "31 21 259:1 / /mnt/image ro - vfat /dev/loop1p1 ro\n"
        "32 21 1:0 / /mnt/ram rw - ext2 /dev/ram0 rw\n"
        "33 21 252:0 / /mnt/zram rw - ext4 /dev/zram0 rw\n"
        "34 21 8:99 / /mnt/unknown rw - ext4 /dev/sdz9 rw\n"
        "24 21 8:1 / /boot/efi rw shared:4 - vfat /dev/sda1 rw\n"
        "36 21 8:17 /saves /home/me/saves rw shared:5 - vfat /dev/sdb1 rw\n"
        "25 21 8:17 / /media/me/WSC\\040DRIVE rw,nosuid shared:5 - vfat "
        "/dev/sdb1 rw,uid=1000,flush\n"
        "26 21 8:17 / /mnt/again rw shared:5 - vfat /dev/sdb1 rw\n"
        "27 21 8:32 / /media/me/card rw shared:6 - vfat /dev/sdc rw\n"
        "28 21 0:40 / /run/user/1000/gvfs rw - fuse.gvfsd-fuse gvfsd-fuse rw\n"
        "29 21 253:0 / /srv rw shared:7 - ext4 /dev/mapper/data rw\n"
        "35 21 11:0 / /media/me/HOLIDAY ro,nosuid shared:9 - iso9660 /dev/sr0 ro\n"));
    sources_.addDevice(8, 0, "sda", false);
    sources_.addPartition(8, 2, "sda2", 8, 0, "rootfs");
    sources_.addPartition(8, 1, "sda1", 8, 0);
    sources_.addDevice(8, 16, "sdb", true);
    sources_.addPartition(8, 17, "sdb1", 8, 16, "WSC DRIVE");
    sources_.addDevice(8, 32, "sdc", true);
    sources_.addDevice(253, 0, "dm-0", false, "DATA");
    sources_.addDevice(11, 0, "sr0", true, "HOLIDAY");
    sources_.addDevice(7, 0, "loop0", false);
    sources_.addDevice(7, 1, "loop1", true);
    sources_.addPartition(259, 1, "loop1p1", 7, 1, "WSC");
    sources_.addDevice(1, 0, "ram0", false);
    sources_.addDevice(252, 0, "zram0", false);
}

void TestLinuxBackend::driveList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("removable drive") << "F:removable:WSC_READER:/media/me/WSC"
                                     << QStringList{"F|removable|WSC_READER|/media/me/WSC"};
    QTest::newRow("two drives") << "F:removable:A:/a;G:fixed:B B:/b"
                                << QStringList{"F|removable|A|/a", "G|fixed|B B|/b"};
    QTest::newRow("empty label") << "F:removable::/media/x"
                                 << QStringList{"F|removable||/media/x"};
    QTest::newRow("path containing colons") << "F:fixed:L:/mnt/a:b:"
                                            << QStringList{"F|fixed|L|/mnt/a:b:"};
    QTest::newRow("lower-case letter and type") << "f:Removable:L:/x"
                                                << QStringList{"F|removable|L|/x"};
    QTest::newRow("empty entries ignored") << ";F:fixed::/x;;"
                                           << QStringList{"F|fixed||/x"};
    QTest::newRow("empty text") << "" << QStringList{};
    QTest::newRow("empty path") << "F:removable:L:" << QStringList{};
    QTest::newRow("label field missing") << "F:removable:/x" << QStringList{};
    QTest::newRow("unknown type") << "F:floppy:L:/x" << QStringList{};
    QTest::newRow("two-character letter") << "FF:removable:L:/x" << QStringList{};
    QTest::newRow("digit as letter") << "1:removable:L:/x" << QStringList{};
    QTest::newRow("leading space not trimmed") << " F:fixed::/x" << QStringList{};
    QTest::newRow("malformed entry skipped, next kept")
        << "garbage;G:fixed::/g" << QStringList{"G|fixed||/g"};
    QTest::newRow("repeated letter keeps the first")
        << "F:fixed:A:/a;f:removable:B:/b;F:broken" << QStringList{"F|fixed|A|/a"};
    QTest::newRow("malformed first entry does not claim its letter")
        << "F:floppy:A:/a;F:removable:B:/b" << QStringList{"F|removable|B|/b"};
}

void TestLinuxBackend::driveList()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(describe(platform::parseDriveList(text.toStdString())), expected);
}

// The mount table as libmount hands it over: in its order, octal escapes
// undone, lines of another shape left out.
void TestLinuxBackend::mountTableFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("mountinfo");
    QVERIFY(writeContent(path,
                      "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
                      "not a mount line\n"
                      "36 25 8:17 / /media/me/WSC\\040DRIVE rw,nosuid shared:1 master:2 - vfat "
                      "/dev/sdb1 rw,uid=1000\n"
                      "39 25 8:17 /saves/my\\040game /home/me/game rw - vfat /dev/sdb1 rw\n"
                      "37 25 8:18 / /mnt/a\\011b\\134c rw - vfat /dev/my\\040disk rw\n"
                      "38 25 0:40 / /run/user/1000/doc rw - fuse.portal portal rw\n"));
    std::vector<platform::Mount> mounts;
    QVERIFY(platform::readMountTable(path.toStdString(), mounts));
    QStringList got;
    for (const platform::Mount& m : mounts)
        got << QStringLiteral("%1:%2|%3|%4|%5|%6")
                   .arg(major(m.device))
                   .arg(minor(m.device))
                   .arg(QString::fromStdString(m.root), QString::fromStdString(m.target),
                        QString::fromStdString(m.fsType), QString::fromStdString(m.source));
    QCOMPARE(got, (QStringList{"254:0|/|/|ext4|/dev/vda",
                               "8:17|/|/media/me/WSC DRIVE|vfat|/dev/sdb1",
                               "8:17|/saves/my game|/home/me/game|vfat|/dev/sdb1",
                               "8:18|/|/mnt/a\tb\\c|vfat|/dev/my disk",
                               "0:40|/|/run/user/1000/doc|fuse.portal|portal"}));

    QVERIFY(!platform::readMountTable(dir.filePath("missing").toStdString(), mounts));
}

void TestLinuxBackend::udevName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("escaped space") << "WSC\\x20DRIVE" << "WSC DRIVE";
    QTest::newRow("escaped backslash and slash") << "a\\x5cb\\x2Fc" << "a\\b/c";
    QTest::newRow("plain name") << "WSC_READER" << "WSC_READER";
    QTest::newRow("not hex stays literal") << "bad\\xZZ" << "bad\\xZZ";
    QTest::newRow("cut-off escape stays literal") << "end\\x2" << "end\\x2";
}

void TestLinuxBackend::udevName()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(platform::decodeUdevName(name.toStdString())), expected);
}

void TestLinuxBackend::label_data()
{
    QTest::addColumn<QByteArray>("encoded");  // ID_FS_LABEL_ENC, "-" = not set
    QTest::addColumn<QByteArray>("plain");    // ID_FS_LABEL, "-" = not set
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("blank kept, not the underscore") << QByteArray("WSC\\x20DRIVE")
                                                    << QByteArray("WSC_DRIVE")
                                                    << QByteArray("WSC DRIVE");
    QTest::newRow("non-ASCII bytes escaped") << QByteArray("WSC\\xe3\\x83\\xaa")
                                             << QByteArray("WSC___") << QByteArray("WSC\xe3\x83\xaa");
    QTest::newRow("non-ASCII bytes as they are") << QByteArray("caf\xc3\xa9 1")
                                                 << QByteArray("caf\xc3\xa9_1")
                                                 << QByteArray("caf\xc3\xa9 1");
    QTest::newRow("only the plain label") << QByteArray("-") << QByteArray("WSC_READER")
                                          << QByteArray("WSC_READER");
    QTest::newRow("empty encoded label") << QByteArray("") << QByteArray("WSC")
                                         << QByteArray("WSC");
    QTest::newRow("no label") << QByteArray("-") << QByteArray("-") << QByteArray();
}

void TestLinuxBackend::label()
{
    QFETCH(QByteArray, encoded);
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, expected);
    const char* enc = encoded == "-" ? nullptr : encoded.constData();
    const char* pl = plain == "-" ? nullptr : plain.constData();
    QCOMPARE(QByteArray::fromStdString(platform::labelFromProperties(enc, pl)), expected);
}

void TestLinuxBackend::mountTableDrives()
{
    std::vector<platform::Mount> mounts;
    QVERIFY(sources_.mounts(mounts));
    const auto drives = platform::drivesFromMounts(mounts, sources_);
    const QStringList expected{
        "C|fixed|rootfs|/",
        "D|fixed||/boot/efi",
        "E|removable|WSC DRIVE|/media/me/WSC DRIVE",
        "F|removable||/media/me/card",
        "G|fixed|DATA|/srv",
        "H|cdrom|HOLIDAY|/media/me/HOLIDAY",
    };
    QCOMPARE(describe(drives), expected);
}

void TestLinuxBackend::removableFromTheDisk_data()
{
    QTest::addColumn<QByteArray>("device");  // major:minor of the mounted file system
    QTest::addColumn<QString>("expected");

    QTest::newRow("partition of a removable disk") << QByteArray("8:17") << "removable";
    QTest::newRow("partition of a fixed disk") << QByteArray("8:33") << "fixed";
    QTest::newRow("partition of a disk the system does not know") << QByteArray("8:49")
                                                                  << "fixed";
    QTest::newRow("removable disk without partitions") << QByteArray("8:16") << "removable";
    QTest::newRow("fixed disk without partitions") << QByteArray("8:32") << "fixed";
}

// The kernel keeps the removable flag on the disk: a partitioned reader is
// removable through its disk, never through a flag of its partition.
void TestLinuxBackend::removableFromTheDisk()
{
    QFETCH(QByteArray, device);
    QFETCH(QString, expected);
    FixtureSources sources;
    QVERIFY(sources.setMountInfo("21 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
                                 "25 21 " + device + " / /media/me/x rw - vfat /dev/x rw\n"));
    sources.addDevice(8, 0, "sda", false);
    sources.addPartition(8, 2, "sda2", 8, 0);
    sources.addDevice(8, 16, "sdb", true);
    sources.addPartition(8, 17, "sdb1", 8, 16);
    sources.addDevice(8, 32, "sdc", false);
    sources.addPartition(8, 33, "sdc1", 8, 32);
    sources.addPartition(8, 49, "sdd1", 8, 48);

    std::vector<platform::Mount> mounts;
    QVERIFY(sources.mounts(mounts));
    QCOMPARE(describe(platform::drivesFromMounts(mounts, sources)),
             (QStringList{"C|fixed||/", "D|" + expected + "||/media/me/x"}));
}

// Inside a chroot the table shows what was mounted into it, but not "/":
// there is no C:, and the drives keep their letters from D: on.
void TestLinuxBackend::rootNotMounted()
{
    FixtureSources sources;
    QVERIFY(sources.setMountInfo("40 39 0:22 / /proc rw - proc proc rw\n"
                                 "41 39 0:5 / /dev rw - devtmpfs udev rw\n"
                                 "42 39 0:21 / /sys rw - sysfs sysfs rw\n"
                                 "43 39 8:17 / /media/WSC rw - vfat /dev/sdb1 rw\n"));
    sources.addDevice(8, 16, "sdb", true);
    sources.addPartition(8, 17, "sdb1", 8, 16, "WSC");

    std::vector<platform::Mount> mounts;
    QVERIFY(sources.mounts(mounts));
    QCOMPARE(describe(platform::drivesFromMounts(mounts, sources)),
             QStringList{"D|removable|WSC|/media/WSC"});
}

// This machine's own block device through libudev, checked against sysfs.
// No udev daemon is needed (CI machines and containers have none): then
// only the label, which comes from udev's database, is empty.
void TestLinuxBackend::systemBlockDevice()
{
    platform::DriveSources& system = platform::systemDriveSources();
    dev_t device = 0;
    if (!someBlockDevice(system, device))
        QSKIP("no file system here is on a block device");
    const QString node = QFileInfo(QStringLiteral("/sys/dev/block/%1:%2")
                                       .arg(major(device))
                                       .arg(minor(device)))
                             .canonicalFilePath();
    if (node.isEmpty())
        QSKIP("sysfs does not show the device here");
    platform::BlockDevice d;
    QVERIFY(system.blockDevice(device, d));
    QCOMPARE(QString::fromStdString(d.name), QFileInfo(node).fileName());
    const bool partition = QFile::exists(node + "/partition");
    QCOMPARE(d.partition, partition);
    const QString disk = partition ? QFileInfo(node).path() : node;
    QCOMPARE(d.disk, partition ? sysfsDevice(disk) : dev_t(0));
    QCOMPARE(d.removable, !partition && fileContent(node + "/removable").trimmed() == "1");
    QCOMPARE(platform::logicalBlockSize(device),
             fileContent(disk + "/queue/logical_block_size").trimmed().toULongLong());
    if (!QFileInfo::exists(QStringLiteral("/run/udev/data")))
        QCOMPARE(d.label, std::string());

    // C: is what the mount table lists at "/", not what "/" is: inside a
    // chroot the two differ.
    const platform::DriveTable table = platform::loadDriveTable(system, nullptr);
    const DriveEntry* c = table.find('C');
    dev_t root = 0;
    platform::BlockDevice rootDevice;
    if (!rootMountDevice(system, root) || !system.blockDevice(root, rootDevice)
        || platform::isImageOrMemoryDevice(rootDevice.name)) {
        QVERIFY(!c);
        return;
    }
    QVERIFY(c);
    QCOMPARE(c->root, std::string("/"));
    QCOMPARE(c->device, root);
}

void TestLinuxBackend::driveSource_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("unset: mount table") << false << QByteArray() << "CDEFGH";
    QTest::newRow("set but empty: no drives") << true << QByteArray("") << "";
    QTest::newRow("set: only the listed drives") << true << QByteArray("Q:fixed::/q") << "Q";
    QTest::newRow("set but all malformed: no drives") << true << QByteArray("nonsense") << "";
}

void TestLinuxBackend::driveSource()
{
    QFETCH(bool, set);
    QFETCH(QByteArray, value);
    QFETCH(QString, expected);
    const platform::DriveTable table =
        platform::loadDriveTable(sources_, set ? value.constData() : nullptr);
    QCOMPARE(letters(table.mask()), expected);
}

void TestLinuxBackend::splitDrivePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("rest");

    QTest::newRow("drive root") << "F:" << true << "F" << "";
    QTest::newRow("drive root with backslash") << "F:\\" << true << "F" << "";
    QTest::newRow("file in root") << "F:\\CMD.CMD" << true << "F" << "CMD.CMD";
    QTest::newRow("lower-case letter") << "f:\\DUMP.ROM" << true << "F" << "DUMP.ROM";
    QTest::newRow("nested path") << "F:\\a\\b.sav" << true << "F" << "a/b.sav";
    QTest::newRow("slash after colon") << "F:/x" << false << "" << "";
    QTest::newRow("digit") << "1:\\x" << false << "" << "";
    QTest::newRow("native path") << "/tmp/x" << false << "" << "";
    QTest::newRow("letter only") << "F" << false << "" << "";
    QTest::newRow("empty") << "" << false << "" << "";
}

void TestLinuxBackend::splitDrivePath()
{
    QFETCH(QString, path);
    QFETCH(bool, ok);
    QFETCH(QString, letter);
    QFETCH(QString, rest);
    char gotLetter = 0;
    std::string gotRest;
    QCOMPARE(platform::splitDrivePath(path.toStdString(), gotLetter, gotRest), ok);
    if (ok) {
        QCOMPARE(QString(QChar(gotLetter)), letter);
        QCOMPARE(QString::fromStdString(gotRest), rest);
    }
}

void TestLinuxBackend::read_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<quint64>("offset");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("uncached");
    QTest::addColumn<qint64>("expected");

    struct Case {
        const char* name;
        const char* file;
        quint64 offset;
        int length;
        qint64 expected;
    };
    const int bigSize = big_.size();
    const Case cases[] = {
        {"whole file", "small", 0, 3000, 3000},
        {"off the block grid", "small", 100, 700, 700},
        {"across one block edge", "small", 511, 2, 2},
        {"one aligned block", "small", 512, 512, 512},
        {"past end of file", "small", 2900, 500, 100},
        {"buffer larger than file", "small", 0, 10000, 3000},
        {"length 0", "small", 10, 0, 0},
        {"offset at end of file", "small", 3000, 10, 0},
        {"offset beyond end of file", "small", 10000, 10, 0},
        {"largest possible offset", "small", std::numeric_limits<quint64>::max(), 10, 0},
        {"largest file position", "small", quint64(std::numeric_limits<qint64>::max()), 10, 0},
        {"across a bounce slice", "big", (1 << 20) - 100, 300, 300},
        {"nearly all of a large file", "big", 1, bigSize + 100, bigSize - 1},
        {"missing file", "missing", 0, 16, kCannotOpen},
        {"missing file, length 0", "missing", 0, 0, kCannotOpen},
    };
    for (const Case& c : cases)
        for (bool uncached : {true, false})
            QTest::addRow("%s (%s)", c.name, uncached ? "uncached" : "cached")
                << QString(c.file) << c.offset << c.length << uncached << c.expected;
}

void TestLinuxBackend::read()
{
    QFETCH(QString, file);
    QFETCH(quint64, offset);
    QFETCH(int, length);
    QFETCH(bool, uncached);
    QFETCH(qint64, expected);

    const QByteArray content = file == "big" ? big_ : small_;
    const int guard = 64;
    QByteArray buffer(length + guard, '\xEE');
    const int64_t got = platform::native::readFile(files_.filePath(file).toStdString(), offset,
                                                   buffer.data(), size_t(length), uncached);
    QCOMPARE(qint64(got), expected);

    const int delivered = int(qMax<qint64>(got, 0));
    QCOMPARE(buffer.left(delivered), content.mid(int(offset), delivered));
    // Nothing beyond what was delivered may be touched, least of all past `length`.
    QCOMPARE(buffer.mid(delivered), QByteArray(buffer.size() - delivered, '\xEE'));
}

void TestLinuxBackend::readRefusesWhatIsNoRegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("uncached");
    for (const char* kind : {"FIFO", "directory", "device"})
        for (bool uncached : {true, false})
            QTest::addRow("%s (%s)", kind, uncached ? "uncached" : "cached") << kind << uncached;
}

// A FIFO named like a reader file (left in a stale mount directory) must not
// hold the read until someone writes to it, nor may a device or directory of
// that name pass for the file.
void TestLinuxBackend::readRefusesWhatIsNoRegularFile()
{
    QFETCH(QString, kind);
    QFETCH(bool, uncached);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString path = dir.filePath("DUMP.ROM");
    if (kind == "FIFO")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == "directory")
        QVERIFY(QDir().mkpath(path));
    else
        path = QStringLiteral("/dev/zero");

    QByteArray buffer(1024, '\xEE');
    std::future<int64_t> read = std::async(std::launch::async, [&] {
        return platform::native::readFile(path.toStdString(), 0, buffer.data(),
                                          size_t(buffer.size()), uncached);
    });
    if (read.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // A writer lets each open of the FIFO go on, so the read can end.
        for (int tries = 0; tries < 100; ++tries) {
            const int writer =
                ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0)
                ::close(writer);
            if (read.wait_for(std::chrono::milliseconds(100)) == std::future_status::ready)
                break;
        }
        QFAIL("the read waited for a writer of the FIFO");
    }
    QCOMPARE(read.get(), kCannotOpen);
    QCOMPARE(buffer, QByteArray(1024, '\xEE'));
}

void TestLinuxBackend::uncachedReadBypassesPageCache_data()
{
    QTest::addColumn<quint64>("offsetAlignment");  // 0: learnt from the file

    QTest::newRow("direct read") << quint64(0);
    // An alignment the file system does not keep makes the direct read fail
    // with EINVAL, as a device whose alignment was misjudged does.
    QTest::newRow("direct read refused: buffered read") << quint64(1);
}

// The reader changes its files behind the system's back, so a read that
// goes through the page cache can return stale answers. Reading must leave
// no pages of the file cached, also for a span off the block grid (answers
// come in lengths that are no multiple of a sector).
void TestLinuxBackend::uncachedReadBypassesPageCache()
{
    QFETCH(quint64, offsetAlignment);
    const QString path = files_.filePath("cache-probe");
    const QByteArray content = pattern(64 * 1024);
    QCOMPARE(platform::native::writeWholeFile(path.toStdString(), content.constData(),
                                              size_t(content.size())),
             int64_t(content.size()));
    QByteArray buffer(content.size(), '\0');

    dropCachedPages(path);
    platform::native::readFile(path.toStdString(), 0, buffer.data(), size_t(buffer.size()), false);
    if (residentPages(path) <= 0)
        QSKIP("page-cache residency of this file is not visible here");
    dropCachedPages(path);
    if (residentPages(path) != 0)
        QSKIP("this file system keeps the file's pages cached");

    if (offsetAlignment && !refusesUnalignedDirectRead(path))
        QSKIP("this file system takes direct reads off its block grid");

    const int offset = 100;
    const int length = content.size() - 300;
    platform::native::DirectAlignment alignment{offsetAlignment, 4096};
    QCOMPARE(platform::native::readFile(path.toStdString(), offset, buffer.data(),
                                        size_t(length), true, &alignment),
             int64_t(length));
    QCOMPARE(buffer.left(length), content.mid(offset, length));
    QCOMPARE(residentPages(path), 0L);
}

void TestLinuxBackend::writeWholeFile_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<QByteArray>("data");

    QTest::newRow("new file") << false << QByteArray() << QByteArray("hello");
    QTest::newRow("truncates a longer file") << true << QByteArray("0123456789ABCDEF")
                                             << QByteArray("abc");
    QTest::newRow("command sector") << true << QByteArray(512, 'x') << pattern(512);
    QTest::newRow("length 0 empties a file") << true << QByteArray("xyz") << QByteArray();
    QTest::newRow("length 0 creates a file") << false << QByteArray() << QByteArray();
}

void TestLinuxBackend::writeWholeFile()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, old);
    QFETCH(QByteArray, data);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("CMD.CMD");
    if (exists)
        QVERIFY(writeContent(path, old));
    QCOMPARE(platform::native::writeWholeFile(path.toStdString(), data.constData(),
                                              size_t(data.size())),
             int64_t(data.size()));
    QVERIFY(QFile::exists(path));
    QCOMPARE(fileContent(path), data);
}

void TestLinuxBackend::sequentialWrites()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("game.sav");
    QVERIFY(writeContent(path, QByteArray(100, 'o')));

    {
        const platform::native::FdGuard f(platform::native::createFile(path.toStdString()));
        QVERIFY(f.get() >= 0);
        QCOMPARE(platform::native::writeFile(f.get(), "abc", 3), int64_t(3));
        QCOMPARE(platform::native::writeFile(f.get(), "defg", 4), int64_t(4));
        QCOMPARE(platform::native::writeFile(f.get(), nullptr, 0), int64_t(0));
    }
    QCOMPARE(fileContent(path), QByteArray("abcdefg"));
}

void TestLinuxBackend::cannotCreateInMissingDirectory()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string path = dir.filePath("missing/CMD.CMD").toStdString();
    QCOMPARE(platform::native::writeWholeFile(path, "x", 1), kCannotOpen);
    QCOMPARE(platform::native::writeWholeFile(path, nullptr, 0), kCannotOpen);
    QCOMPARE(platform::native::createFile(path), -1);
    QCOMPARE(platform::native::writeFile(-1, "x", 1), int64_t(0));
}

void TestLinuxBackend::backendOnDirectoryDrive()
{
    ReaderDrive drive;
    QVERIFY(drive.setUp());
    platform::Backend& b = platform::linuxBackend();

    QCOMPARE(letters(b.logicalDrives()), QString("F"));
    QCOMPARE(b.driveType('F'), DriveType::Removable);
    QCOMPARE(b.driveType('G'), DriveType::NoDrive);
    std::string label;
    QVERIFY(b.volumeLabel('F', label));
    QCOMPARE(label, std::string("WSC_READER"));
    QVERIFY(!b.volumeLabel('G', label));

    QByteArray answer(200, '\0');
    QCOMPARE(b.readFile("F:\\Z-DRIVER.DMP", 100, answer.data(), 200, true), int64_t(200));
    QCOMPARE(answer, drive.driverAnswer.mid(100, 200));
    QByteArray rom(8192, '\0');
    QCOMPARE(b.readFile("f:\\DUMP.ROM", 0, rom.data(), size_t(rom.size()), true),
             int64_t(drive.rom.size()));
    QCOMPARE(rom.left(drive.rom.size()), drive.rom);

    const QByteArray sector = pattern(512);
    QCOMPARE(b.writeWholeFile("F:\\CMD.CMD", sector.constData(), 512), int64_t(512));
    QByteArray back(512, '\0');
    QCOMPARE(b.readFile("F:\\CMD.CMD", 0, back.data(), 512, true), int64_t(512));
    QCOMPARE(back, sector);

    // Paths that are not drive paths reach the file system as they are.
    QByteArray secret(8, '\0');
    QCOMPARE(b.readFile(drive.secret.toStdString(), 0, secret.data(), 8, false), int64_t(8));
    QCOMPARE(secret, QByteArray("keep out"));

    // The reader is unplugged: the letter still stands, its files are gone.
    QVERIFY(QDir(drive.root).removeRecursively());
    QCOMPARE(letters(b.logicalDrives()), QString("F"));
    for (const char* name : {"F:\\CMD.CMD", "F:\\Z-DRIVER.DMP", "F:\\DUMP.ROM"})
        for (bool uncached : {true, false})
            QCOMPARE(b.readFile(name, 0, back.data(), 512, uncached), kCannotOpen);
    QCOMPARE(b.writeWholeFile("F:\\CMD.CMD", sector.constData(), 512), kCannotOpen);
}

void TestLinuxBackend::commandFileWrite_data()
{
    QTest::addColumn<QByteArray>("batch");
    QTest::addColumn<int>("sizeLimit");  // how far a file may grow; 0 for no limit
    QTest::addColumn<int>("written");

    QTest::newRow("one sector") << pattern(512) << 0 << 512;
    QTest::newRow("three sectors") << pattern(1536) << 0 << 1536;
    QTest::newRow("three sectors, the disk full after 1000 bytes") << pattern(1536) << 1000 << 1000;
}

// The reader sees a command only once it is on the device: the command file
// is synced, once, before the call returns. A batch the disk cut short is
// reported as the bytes that reached the file, never as sent whole.
void TestLinuxBackend::commandFileWrite()
{
    QFETCH(QByteArray, batch);
    QFETCH(int, sizeLimit);
    QFETCH(int, written);
    ReaderDrive drive;
    QVERIFY(drive.setUp());
    platform::Backend& b = platform::linuxBackend();
    QCOMPARE(letters(b.logicalDrives()), QString("F"));
    const QString path = drive.root + "/CMD.CMD";
    forgetSyncs();

    int64_t result = 0;
    {
        std::unique_ptr<FileSizeLimit> limit;
        if (sizeLimit) {
            limit = std::make_unique<FileSizeLimit>(rlim_t(sizeLimit));
            QVERIFY(limit->set());
        }
        result = b.writeWholeFile("F:\\CMD.CMD", batch.constData(), size_t(batch.size()));
    }
    QCOMPARE(result, int64_t(written));
    QCOMPARE(fileContent(path), batch.left(written));
    if (written == batch.size())
        QCOMPARE(syncedFiles(), std::vector<ino_t>{inodeOf(path)});
}

void TestLinuxBackend::backendRefusesPath_data()
{
    QTest::addColumn<QString>("path");

    QTest::newRow("parent of the drive root") << "F:\\..\\secret";
    QTest::newRow("parent further down") << "F:\\sub\\..\\..\\secret";
    QTest::newRow("drive root itself as parent") << "F:\\..";
    QTest::newRow("letter without a drive") << "G:\\CMD.CMD";
    QTest::newRow("link to a file off the drive") << "F:\\link";
    // An empty first segment makes the rest an absolute path of this system.
    QTest::newRow("absolute name") << "F:\\<secret>";
    QTest::newRow("empty segment further down") << "F:\\sub\\<secret>";
    QTest::newRow("empty last segment") << "F:\\CMD.CMD\\";
    // Only the last name is opened without following links.
    QTest::newRow("folder that links off the drive") << "F:\\folderlink\\<secret name>";
}

void TestLinuxBackend::backendRefusesPath()
{
    QFETCH(QString, path);
    ReaderDrive drive;
    QVERIFY(drive.setUp());
    QVERIFY(QDir().mkpath(drive.root + "/sub"));
    QVERIFY(QFile::link(drive.secret, drive.root + "/link"));
    const QFileInfo secretFile(drive.secret);
    QVERIFY(QFile::link(secretFile.absolutePath(), drive.root + "/folderlink"));
    platform::Backend& b = platform::linuxBackend();
    QCOMPARE(letters(b.logicalDrives()), QString("F"));

    // The file off the drive, named as the device link names its files.
    QString secret = drive.secret;
    path.replace("<secret name>", secretFile.fileName());
    path.replace("<secret>", secret.replace('/', '\\'));
    const std::string p = path.toStdString();
    QByteArray buffer(16, '\0');
    QCOMPARE(b.readFile(p, 0, buffer.data(), size_t(buffer.size()), true), kCannotOpen);
    QCOMPARE(b.writeWholeFile(p, "overwritten", 11), kCannotOpen);
    QCOMPARE(fileContent(drive.secret), QByteArray("keep out"));
}

void TestLinuxBackend::driveGoneWhileDirectoryStays_data()
{
    QTest::addColumn<bool>("fromVariable");
    QTest::newRow("drive from the mount table") << false;
    QTest::newRow("drive from ZARVO_DRIVES") << true;
}

// The reader is unmounted while its mount point stays, as an fstab entry's
// does: the directory now shows the computer's own disk, and nothing may be
// written or read there in the reader's name.
void TestLinuxBackend::driveGoneWhileDirectoryStays()
{
    QFETCH(bool, fromVariable);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.path();
    FixtureSources sources;
    QVERIFY(sources.setMountInfo("21 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
                                 "25 21 8:17 / " + QFile::encodeName(root)
                                 + " rw - vfat /dev/sdb1 rw\n"));
    sources.addDevice(8, 2, "sda2", false);
    sources.addDevice(8, 17, "sdb1", true, "WSC");
    QVERIFY(sources.setDeviceOf(root, 8, 17));
    EnvOverride env("ZARVO_DRIVES", fromVariable ? "F:removable:WSC:" + QFile::encodeName(root)
                                                 : QByteArray());
    const std::unique_ptr<platform::Backend> b = platform::makeLinuxBackend(sources);
    QCOMPARE(letters(b->logicalDrives()), QString(fromVariable ? "F" : "CD"));
    const std::string drive = fromVariable ? "F:\\" : "D:\\";

    const QByteArray sector = pattern(512);
    QCOMPARE(b->writeWholeFile(drive + "CMD.CMD", sector.constData(), 512), int64_t(512));
    QVERIFY(QFile::remove(root + "/CMD.CMD"));
    QVERIFY(writeContent(root + "/DUMP.ROM", "the computer's own file"));
    QVERIFY(sources.setDeviceOf(root, 8, 2));

    QCOMPARE(b->writeWholeFile(drive + "CMD.CMD", sector.constData(), 512), kCannotOpen);
    QByteArray buffer(64, '\0');
    for (bool uncached : {true, false})
        QCOMPARE(b->readFile(drive + "DUMP.ROM", 0, buffer.data(), size_t(buffer.size()), uncached),
                 kCannotOpen);
    QCOMPARE(QDir(root).entryList(QDir::Files), QStringList{"DUMP.ROM"});
}

void TestLinuxBackend::unmountedWhileOpening_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("beforeTheCheck");
    for (bool before : {true, false}) {
        const char* moment = before ? "between the open and the check" : "right after the check";
        QTest::addRow("command file written, %s", moment) << "write" << before;
        QTest::addRow("uncached read, %s", moment) << "uncached" << before;
        QTest::addRow("cached read, %s", moment) << "cached" << before;
    }
}

// The reader is unmounted (lazily, as a desktop does when it is pulled)
// while a file of it is being opened: after the open of its directory or
// file but before the check that it is the reader's, or between that check
// and the use of what was opened. The mount point then shows the
// computer's own disk, which holds a file of the same name; the file used
// must be the reader's or none, never one on that disk.
void TestLinuxBackend::unmountedWhileOpening()
{
    QFETCH(QString, operation);
    QFETCH(bool, beforeTheCheck);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString mountPoint = dir.filePath("mnt");
    const QString detached = dir.filePath("detached");
    const QString disk = dir.filePath("disk");
    QVERIFY(QDir().mkpath(mountPoint) && QDir().mkpath(disk));
    QVERIFY(writeContent(mountPoint + "/DUMP.ROM", "the reader's memory"));
    QVERIFY(writeContent(disk + "/DUMP.ROM", "the computer's own file"));
    FixtureSources sources;
    QVERIFY(sources.setMountInfo("21 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
                                 "25 21 8:17 / " + QFile::encodeName(mountPoint)
                                 + " rw - vfat /dev/sdb1 rw\n"));
    sources.addDevice(8, 2, "sda2", false);
    sources.addDevice(8, 17, "sdb1", true, "WSC");
    QVERIFY(sources.setDeviceOf(mountPoint, 8, 17));
    EnvOverride env("ZARVO_DRIVES", QByteArray());
    const std::unique_ptr<platform::Backend> b = platform::makeLinuxBackend(sources);
    QCOMPARE(letters(b->logicalDrives()), QString("CD"));

    bool unmounted = false;
    (beforeTheCheck ? sources.beforeLook : sources.afterLook) = [&] {
        if (unmounted)
            return;
        unmounted = QDir().rename(mountPoint, detached) && QDir().rename(disk, mountPoint)
                    && sources.setDeviceOf(mountPoint, 8, 2);
    };

    const QByteArray sector = pattern(512);
    QByteArray buffer(64, '\0');
    int64_t got = 0;
    if (operation == "write") {
        got = b->writeWholeFile("D:\\CMD.CMD", sector.constData(), 512);
    } else {
        got = b->readFile("D:\\DUMP.ROM", 0, buffer.data(), size_t(buffer.size()),
                          operation == "uncached");
    }
    QVERIFY(unmounted);

    QCOMPARE(QDir(mountPoint).entryList(QDir::Files), QStringList{"DUMP.ROM"});
    QCOMPARE(fileContent(mountPoint + "/DUMP.ROM"), QByteArray("the computer's own file"));
    if (got <= 0)
        return;
    if (operation == "write") {
        QCOMPARE(got, int64_t(512));
        QCOMPARE(fileContent(detached + "/CMD.CMD"), sector);
    } else {
        QCOMPARE(buffer.left(int(got)), QByteArray("the reader's memory"));
    }
}

QTEST_GUILESS_MAIN(TestLinuxBackend)

#include "tst_linux_backend.moc"
