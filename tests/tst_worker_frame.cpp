// What the five worker classes share: their meta-object interface and the
// cancel slot.
#include "ReadROMThread.h"
#include "ReadRamThread.h"
#include "UpFWThread.h"
#include "WriteFlashThread.h"
#include "WriteRamThread.h"

#include <QtTest>

#include <memory>

namespace {

// Any name other than the four matched here yields an UpFWThread, so the fifth data row needs no
// branch of its own.
std::unique_ptr<QThread> make(const QString& name)
{
    if (name == "ReadROMThread")
        return std::make_unique<ReadROMThread>();
    if (name == "ReadRamThread")
        return std::make_unique<ReadRamThread>();
    if (name == "WriteRamThread")
        return std::make_unique<WriteRamThread>();
    if (name == "WriteFlashThread")
        return std::make_unique<WriteFlashThread>();
    return std::make_unique<UpFWThread>();
}

} // namespace

class TestWorkerFrame : public QObject {
    Q_OBJECT
private slots:
    void interface_data();
    void interface();
    void cancelRaisesTheFlagOnly();
};

// Each row pairs a class with the signature of its line-output signal. Only UpFWThread names it
// show instead of log.
void TestWorkerFrame::interface_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("lineSignal");
    QTest::newRow("ReadROMThread") << "ReadROMThread" << "log(QString)";
    QTest::newRow("ReadRamThread") << "ReadRamThread" << "log(QString)";
    QTest::newRow("WriteRamThread") << "WriteRamThread" << "log(QString)";
    QTest::newRow("WriteFlashThread") << "WriteFlashThread" << "log(QString)";
    QTest::newRow("UpFWThread") << "UpFWThread" << "show(QString)";
}

void TestWorkerFrame::interface()
{
    QFETCH(QString, name);
    QFETCH(QString, lineSignal);

    const auto worker = make(name);
    const QMetaObject* meta = worker->metaObject();
    QCOMPARE(QString(meta->className()), name);
    QCOMPARE(meta->superClass(), &QThread::staticMetaObject);
    QVERIFY(worker->parent() == nullptr);

    // The worker's own methods follow QThread's in the method table, so indexing from base skips
    // the inherited ones. Exactly four are expected, in declaration order, since expected[i] is
    // matched against base + i.
    const int base = QThread::staticMetaObject.methodCount();
    QCOMPARE(meta->methodCount(), base + 4);
    const QStringList expected{lineSignal, "set_progress(int,int)", "error(int)", "canceled()"};
    for (int i = 0; i < 4; ++i) {
        const QMetaMethod m = meta->method(base + i);
        QCOMPARE(QString(m.methodSignature()), expected[i]);
        // Indexes 0 to 2 must be signals and index 3 the canceled() slot, so reordering the
        // declarations fails this test.
        QCOMPARE(m.methodType(), i < 3 ? QMetaMethod::Signal : QMetaMethod::Slot);
        QCOMPARE(m.access(), QMetaMethod::Public);
    }
    // The parameter names are compared as declared, so renaming a parameter of set_progress or
    // error breaks the test.
    QCOMPARE(meta->method(base + 1).parameterNames(), (QList<QByteArray>{"ile", "max"}));
    QCOMPARE(meta->method(base + 2).parameterNames(), (QList<QByteArray>{"err"}));
    // Equal property counts mean no worker adds a property of its own.
    QCOMPARE(meta->propertyCount(), QThread::staticMetaObject.propertyCount());
}

void TestWorkerFrame::cancelRaisesTheFlagOnly()
{
    ReadROMThread worker;
    QCOMPARE(worker.isCanceled.load(), 0);
    // The slot is invoked by name on an unstarted worker. The flag moving from 0 to 1 with
    // isRunning still false shows cancelling only records the request and starts nothing.
    QVERIFY(QMetaObject::invokeMethod(&worker, "canceled"));
    QCOMPARE(worker.isCanceled.load(), 1);
    QVERIFY(!worker.isRunning());
}

QTEST_GUILESS_MAIN(TestWorkerFrame)
#include "tst_worker_frame.moc"
