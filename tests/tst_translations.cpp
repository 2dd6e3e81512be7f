// Which translation the program takes, and whether the translations cover
// every text the sources hold.
#include "SettingWSC.h"
#include "TabDialog.h"
#include "Translation.h"
#include "file_content.h"

#include <QComboBox>
#include <QProcess>
#include <QTabWidget>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

const QString kChineseAbout = QString::fromUtf8("关于");
const QString kJapaneseAbout = QString::fromUtf8("バージョン情報");

bool copyQm(const QString& name, const QString& toDir)
{
    return QFile::copy(QStringLiteral(ZARVO_QM_DIR "/") + name, toDir + "/" + name);
}

struct Message {
    QString context, source, translation, type;
};

// The text of the element just started, with the characters that lupdate
// writes as <byte value="xd"/> put back; a plain readElementText() stops the
// whole parse at the first of them.
QString elementText(QXmlStreamReader& xml)
{
    QString text;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isCharacters()) {
            text += xml.text();
        } else if (xml.isStartElement() && xml.name() == QLatin1String("byte")) {
            const QString value = xml.attributes().value("value").toString();
            bool ok = false;
            const uint code = value.startsWith('x') ? value.mid(1).toUInt(&ok, 16)
                                                    : value.toUInt(&ok, 10);
            if (!ok) {
                xml.raiseError("byte value " + value);
                break;
            }
            text += QChar(code);
        } else if (xml.isEndElement() && xml.name() != QLatin1String("byte")) {
            break;
        }
    }
    return text;
}

// Every message of a translation source; empty when the file is not
// well-formed to its end.
QList<Message> readTs(const QString& path)
{
    QList<Message> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    QXmlStreamReader xml(&f);
    QString context;
    Message m;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name"))
            context = elementText(xml);
        else if (xml.name() == QLatin1String("message"))
            m = Message{context, {}, {}, {}};
        else if (xml.name() == QLatin1String("source"))
            m.source = elementText(xml);
        else if (xml.name() == QLatin1String("translation")) {
            m.type = xml.attributes().value("type").toString();
            m.translation = elementText(xml);
            out << m;
        }
    }
    if (xml.hasError())
        return {};
    return out;
}

} // namespace

class TestTranslations : public QObject {
    Q_OBJECT
private slots:
    void choice_data();
    void choice();
    void everyTextIsTranslated_data();
    void everyTextIsTranslated();
};

void TestTranslations::choice_data()
{
    // Files beside the executable, files in the working directory, the file
    // chosen and the text "About" then shows.
    QTest::addColumn<QStringList>("besideExecutable");
    QTest::addColumn<QStringList>("inWorkingDir");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("about");

    const QString chs = "rombrik_chs.qm", jpn = "rombrik_jpn.qm";
    QTest::newRow("both: Chinese wins") << QStringList{chs, jpn} << QStringList{} << chs << kChineseAbout;
    QTest::newRow("only Japanese") << QStringList{jpn} << QStringList{} << jpn << kJapaneseAbout;
    QTest::newRow("none") << QStringList{} << QStringList{} << "" << "About";
    QTest::newRow("only in the working directory") << QStringList{} << QStringList{chs, jpn} << "" << "About";
    // An unreadable Chinese file is still the one chosen: the texts stay English.
    QTest::newRow("broken Chinese beside Japanese") << QStringList{"broken:" + chs, jpn} << QStringList{} << chs
                                                    << "About";
}

void TestTranslations::choice()
{
    QFETCH(QStringList, besideExecutable);
    QFETCH(QStringList, inWorkingDir);
    QFETCH(QString, chosen);
    QFETCH(QString, about);

    QTemporaryDir exeDir, workDir;
    for (const QString& f : besideExecutable) {
        if (f.startsWith("broken:"))
            QVERIFY(writeContent(exeDir.filePath(f.mid(7)), "not a translation"));
        else
            QVERIFY(copyQm(f, exeDir.path()));
    }
    for (const QString& f : inWorkingDir)
        QVERIFY(copyQm(f, workDir.path()));
    const QString oldDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(workDir.path()));

    QTranslator translator;
    const QString got = installTranslation(&translator, translationPaths(exeDir.path()));
    QDir::setCurrent(oldDir);
    QCOMPARE(got, chosen.isEmpty() ? QString() : exeDir.filePath(chosen));

    {
        TabDialog d(".");
        QCOMPARE(d.findChild<QTabWidget*>()->tabText(1), about);
        // The build date stays as the compiler wrote it.
        QVERIFY(d.windowTitle().endsWith(" - " + buildDate()) || d.windowTitle().endsWith(buildDate()));
        if (about != "About") {
            QVERIFY(!d.windowTitle().startsWith("Zarvo Driver 1.0 build - "));
            // Only the empty save size is a translated combo item.
            auto* s = d.findChild<SettingWSC*>();
            QCOMPARE(s->ramTypeBox->itemText(0), QString("NONE"));
            QVERIFY(s->ramSizeBox->itemText(0) != "NONE");
        }
    }
    QCoreApplication::removeTranslator(&translator);
}

void TestTranslations::everyTextIsTranslated_data()
{
    QTest::addColumn<QString>("ts");
    QTest::newRow("Chinese") << "rombrik_chs.ts";
    QTest::newRow("Japanese") << "rombrik_jpn.ts";
}

void TestTranslations::everyTextIsTranslated()
{
    // lupdate, run over the sources into a copy of the file, marks a text
    // that the file lacks as unfinished and one the sources lost as vanished.
    QFETCH(QString, ts);
    QTemporaryDir dir;
    const QString copy = dir.filePath(ts);
    QVERIFY(QFile::copy(QStringLiteral(ZARVO_TS_DIR "/") + ts, copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    QProcess lupdate;
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    lupdate.start(QStringLiteral(ZARVO_LUPDATE),
                  {"-silent", "-locations", "none", QStringLiteral(ZARVO_SOURCE_DIR "/src"), "-ts", copy});
    QVERIFY(lupdate.waitForFinished(60000));
    QVERIFY2(lupdate.exitCode() == 0, lupdate.readAll().constData());

    const QList<Message> messages = readTs(copy);
    QVERIFY(!messages.isEmpty());
    QStringList problems;
    for (const Message& m : messages) {
        const QString where = m.context + ": \"" + m.source + "\"";
        if (!m.type.isEmpty())
            problems << where + " is " + m.type;
        else if (m.translation.trimmed().isEmpty())
            problems << where + " has no translation";
        else if (m.source.count("%1") != m.translation.count("%1"))
            problems << where + " loses its %1";
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
}

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
