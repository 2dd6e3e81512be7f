// The workers' output files on this system's own disk: written beside the
// chosen name, put in its place only when kept, refused where a file of ours
// must not go.
#include "disk_faults.h"
#include "file_content.h"
#include "output_file.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string local(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

mode_t permissionsOf(const QString& path)
{
    struct stat st {};
    return ::lstat(local(path).c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Writes `data` through an output file for `path` and keeps it.
bool writeAndKeep(const QString& path, const QByteArray& data)
{
    platform::OutputFile* out = platform::createOutput(local(path));
    if (!out)
        return false;
    if (platform::writeOutput(out, data.constData(), size_t(data.size())) != data.size()) {
        platform::dropOutput(out);
        return false;
    }
    return platform::keepOutput(out);
}

} // namespace

class TestOutputFile : public QObject {
    Q_OBJECT
private slots:
    void kept_data();
    void kept();
    void keptThroughALink();
    void dropped();
    void refused_data();
    void refused();
};

void TestOutputFile::kept_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("earlierMode");  // 0: no earlier file

    QTest::newRow("new file") << "game.sav" << 0;
    QTest::newRow("earlier file, its permissions kept") << "game.sav" << 0600;
    // 83 characters of three bytes: no room left in the name for a suffix.
    QTest::newRow("name of 253 bytes") << QString(83, QChar(0x30BB)) + ".sav" << 0640;
}

void TestOutputFile::kept()
{
    QFETCH(QString, name);
    QFETCH(int, earlierMode);

    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    if (earlierMode) {
        QVERIFY(writeContent(path, QByteArray(100000, 'o')));
        QCOMPARE(::chmod(local(path).c_str(), mode_t(earlierMode)), 0);
    }
    const QByteArray data(5000, 'n');
    QVERIFY(writeAndKeep(path, data));

    QCOMPARE(fileContent(path), data);
    QCOMPARE(namesIn(dir.path()), QStringList{name});
    if (earlierMode)
        QCOMPARE(int(permissionsOf(path)), earlierMode);
}

// A link keeps pointing at the file it names, which takes the new contents;
// nothing is left in either folder.
void TestOutputFile::keptThroughALink()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("saves"));
    const QString real = dir.filePath("saves/game.sav");
    const QString link = dir.filePath("game.sav");
    QVERIFY(writeContent(real, "earlier"));
    QVERIFY(QFile::link(real, link));

    QVERIFY(writeAndKeep(link, "new"));

    QCOMPARE(QFileInfo(link).symLinkTarget(), real);
    QCOMPARE(fileContent(real), QByteArray("new"));
    QCOMPARE(namesIn(dir.path()), (QStringList{"game.sav", "saves"}));
    QCOMPARE(namesIn(dir.filePath("saves")), QStringList{"game.sav"});
}

void TestOutputFile::dropped()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("game.sav");
    QVERIFY(writeContent(path, "earlier"));
    platform::OutputFile* out = platform::createOutput(local(path));
    QVERIFY(out);
    QCOMPARE(platform::writeOutput(out, "new", 3), int64_t(3));
    QCOMPARE(namesIn(dir.path()).size(), 2);  // the new file lies beside the earlier one
    platform::dropOutput(out);

    QCOMPARE(fileContent(path), QByteArray("earlier"));
    QCOMPARE(namesIn(dir.path()), QStringList{"game.sav"});
}

void TestOutputFile::refused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("make");  // what stands at the name

    QTest::newRow("a FIFO") << "game.sav" << "fifo";
    QTest::newRow("a file that may not be written") << "game.sav" << "read-only";
    QTest::newRow("a folder") << "game.sav" << "folder";
    QTest::newRow("a folder's name ending in a slash") << "saves/" << "folder";
    QTest::newRow("a folder that is not there") << "missing/game.sav" << "";
    QTest::newRow("no name") << "" << "";
}

// Nothing is made, and what stood at the name stays.
void TestOutputFile::refused()
{
    QFETCH(QString, name);
    QFETCH(QString, make);

    QTemporaryDir dir;
    const QString path = name.isEmpty() ? QString() : dir.filePath(name);
    if (make == "fifo")
        QCOMPARE(::mkfifo(local(path).c_str(), 0644), 0);
    if (make == "read-only") {
        if (::geteuid() == 0)
            QSKIP("root may write any file");
        QVERIFY(writeContent(path, "earlier"));
        QCOMPARE(::chmod(local(path).c_str(), 0444), 0);
    }
    if (make == "folder")
        QVERIFY(QDir().mkpath(path));
    const QStringList before = namesIn(dir.path());

    QVERIFY(!platform::createOutput(local(path)));

    QCOMPARE(namesIn(dir.path()), before);
    if (make == "fifo") {
        struct stat st {};
        QVERIFY(::lstat(local(path).c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
    }
    if (make == "folder")
        QVERIFY(namesIn(path).isEmpty());
    if (make == "read-only")
        QCOMPARE(fileContent(path), QByteArray("earlier"));
}

QTEST_GUILESS_MAIN(TestOutputFile)
#include "tst_output_file.moc"
