// The window: its title, tabs and About page, and what closing it does
// while an operation runs.
#include "Console.h"
#include "ReadROMThread.h"
#include "TabDialog.h"
#include "TabWSC.h"
#include "build_config.h"
#include "devicelink.h"
#include "gate.h"
#include "log_view.h"
#include "sim_backend.h"

#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QtTest>

namespace {

// First TabWSC below the dialog, or nullptr when there is none.
TabWSC* wscOf(TabDialog& d) { return d.findChild<TabWSC*>(); }

} // namespace

class TestTabDialog : public QObject {
    Q_OBJECT
private slots:
    void titleEndsWithTheBuildDate();
    void tabs_data();
    void tabs();
    void aboutPage();
    void escapeClosesAnIdleWindow();
    void closeWhileADumpRuns();
    void embeddedImages_data();
    void embeddedImages();
};

void TestTabDialog::titleEndsWithTheBuildDate()
{
    TabDialog d(".");
    const QString prefix = "Zarvo Driver 1.0 build - ";
    QVERIFY(d.windowTitle().startsWith(prefix));
    // Everything after the fixed prefix must be the build date.
    const QString date = d.windowTitle().mid(prefix.size());
    QCOMPARE(date, buildDate());
    // "Mmm dd yyyy", a day below 10 padded with a blank.
    QVERIFY2(QRegularExpression("^(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) ( [1-9]|[12][0-9]|3[01]) [0-9]{4}$")
                 .match(date).hasMatch(),
             qPrintable(date));
}

void TestTabDialog::tabs_data()
{
    QTest::addColumn<QString>("fileName");
    // The tab set must not depend on the argument, even when it is empty.
    QTest::newRow("no argument") << ".";
    QTest::newRow("a file") << "game.wsc";
    QTest::newRow("empty") << "";
}

void TestTabDialog::tabs()
{
    QFETCH(QString, fileName);
    TabDialog d(fileName);
    auto* tabs = d.findChild<QTabWidget*>();
    QVERIFY(tabs);
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(0), QString("WSC"));
    QCOMPARE(tabs->tabText(1), QString("About"));
    QCOMPARE(tabs->currentIndex(), 0);
    QVERIFY(qobject_cast<TabWSC*>(tabs->widget(0)));
    // The About page is checked by class name through its meta-object rather than by a cast.
    QCOMPARE(tabs->widget(1)->metaObject()->className(), "TabAbout");
}

void TestTabDialog::aboutPage()
{
    TabDialog d("game.wsc");
    QWidget* about = d.findChild<QTabWidget*>()->widget(1);
    auto* group = about->findChild<QGroupBox*>();
    QVERIFY(group);
    QCOMPARE(group->title(), QString("Zarvo Cartridge Driver/Dumper"));
    // Direct children only, so labels nested deeper inside the group are not counted.
    const QList<QLabel*> labels = group->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(labels.size(), 3);
    // Top to bottom: title, link, description.
    auto* layout = group->layout();
    QCOMPARE(static_cast<QLabel*>(layout->itemAt(0)->widget())->text(), QString("Wonderswan Cartridge Dumper"));
    auto* link = static_cast<QLabel*>(layout->itemAt(1)->widget());
    QVERIFY(link->openExternalLinks());
    // The link label opens links itself, points at ZARVO_DOC_URL, and that URL must be a local
    // file URL.
    QVERIFY(link->text().contains(QString("<a href=\"%1\">").arg(ZARVO_DOC_URL)));
    QVERIFY(QString(ZARVO_DOC_URL).startsWith("file:///"));
    auto* description = static_cast<QLabel*>(layout->itemAt(2)->widget());
    // Plain text keeps the line breaks and indents exactly as they are in the string.
    QCOMPARE(description->textFormat(), Qt::PlainText);
    QCOMPARE(description->text(),
             QString("This program and device, called set, enables to:\n"
                     "- make game backups from owned cartridges and play them on PC,\n"
                     "- transfer game saves between cartridge and PC,\n"
                     "- test written by yourself games directly on console \n"
                     "  (rewritable cartridge required).\n"));
}

void TestTabDialog::escapeClosesAnIdleWindow()
{
    TabDialog d(".");
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // With nothing running, Escape hides the window.
    QTest::keyClick(&d, Qt::Key_Escape);
    QVERIFY(!d.isVisible());
}

void TestTabDialog::closeWhileADumpRuns()
{
    sim::ReaderOnDrive r;
    // An eight-bank ROM, matching romSize 8 × 65536 below.
    r.reader.setRom(sim::Reader::patternRom(8));
    r.reader.setFirmwareName("WSC_FIRMWARE");
    Gate firstBank;
    // Runs on every command the reader gets. A write to the ROM bank port passes the gate, and the
    // dump is held there until firstBank.open().
    r.reader.onCommand = [&](const sim::Command& c) {
        if (c.cmd == proto::kCmdWritePort && c.address == proto::kRomBankAddress)
            firstBank.pass();
    };
    QTemporaryDir dir;

    TabDialog d(".");
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    TabWSC* t = wscOf(d);
    t->romThread->fileName = dir.filePath("game.wsc");
    t->romThread->romSize = 8 * 65536;
    // The buttons go busy before the start, as for a run begun from the tab.
    t->setEnabledButtons(false);
    t->romThread->start();
    // From here the dump is running and held, so the close attempts below meet a live operation.
    QVERIFY(firstBank.waitReached());

    // Both ways of closing wait for the dump; asking twice says it once.
    QVERIFY(!d.close());
    QTest::keyClick(&d, Qt::Key_Escape);
    QVERIFY(d.isVisible());
    // The close request raised the dump's cancel flag to 1.
    QCOMPARE(t->romThread->isCanceled.load(), 1);
    const QString stopping = "Stopping the running operation. The program closes when it has stopped.";
    QCOMPARE(logLines(t->console).filter(stopping).size(), 1);

    // Releasing the dump lets it see the cancel and end, and the window then closes on its own.
    firstBank.open();
    QTRY_VERIFY_WITH_TIMEOUT(!d.isVisible(), 20000);
    QVERIFY(!t->romThread->isRunning());
    const QStringList lines = logLines(t->console);
    // The canceled dump ends with the four-line failure paragraph.
    QCOMPARE(lines.mid(lines.size() - 4), kLogFailureEnd);

    // The window comes back idle, and a later run does not close it.
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // With the hook gone, nothing holds this second run.
    r.reader.onCommand = nullptr;
    t->setEnabledButtons(false);
    t->romThread->start();
    // The Info button coming back marks the verdict; wait then makes sure the thread itself has
    // ended.
    QTRY_VERIFY_WITH_TIMEOUT(t->infoButton->isEnabled(), 20000);
    QVERIFY(t->romThread->wait(20000));
    // Handles events already posted, so a close still queued from the first run would take effect
    // before the check.
    QTest::qWait(0);
    QVERIFY(d.isVisible());
    const QStringList after = logLines(t->console);
    QCOMPARE(after.mid(after.size() - 4), kLogSuccessEnd);
}

void TestTabDialog::embeddedImages_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("side");
    QTest::addColumn<bool>("indexed");
    // Resource images: the 512-pixel button image is indexed, and the two icons are not.
    QTest::newRow("Update button") << ":/src/images/update.png" << 512 << true;
    QTest::newRow("window icon, small") << ":/icons/app_16.png" << 16 << false;
    QTest::newRow("window icon, large") << ":/icons/app_32.png" << 32 << false;
}

void TestTabDialog::embeddedImages()
{
    QFETCH(QString, path);
    QFETCH(int, side);
    QFETCH(bool, indexed);
    const QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path));
    QCOMPARE(image.size(), QSize(side, side));
    QVERIFY(image.hasAlphaChannel());
    if (indexed) {
        // 16 colours, exactly one of them (the near-white one) transparent.
        QCOMPARE(image.colorCount(), 16);
        int transparent = 0;
        for (QRgb c : image.colorTable())
            if (qAlpha(c) == 0) {
                ++transparent;
                // Each transparent entry must be near white in every channel, and every other
                // entry fully opaque.
                QVERIFY(qRed(c) > 0xF0 && qGreen(c) > 0xF0 && qBlue(c) > 0xF0);
            } else {
                QCOMPARE(qAlpha(c), 255);
            }
        QCOMPARE(transparent, 1);
    } else {
        // The icons are full 32-bit images with alpha.
        QCOMPARE(image.depth(), 32);
    }
}

QTEST_MAIN(TestTabDialog)
#include "tst_tab_dialog.moc"
