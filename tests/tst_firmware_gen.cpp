// The build-time generator of the firmware data: what it refuses to build
// from, and that it never shows the key.
#include "file_content.h"
#include "firmware_data.h"
#include "page_crc.h"
#include "transfer_transform.h"

#include <QtTest>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

const QByteArray kKey = ZARVO_TEST_FIRMWARE_KEY;
const int kOffsetValues[fw::kGroupSize] = {ZARVO_TEST_FIRMWARE_OFFSETS};

QByteArray offsetsLine(const int (&offsets)[fw::kGroupSize])
{
    QStringList numbers;
    for (int offset : offsets)
        numbers << QString::number(offset);
    return numbers.join(' ').toLatin1();
}

const QByteArray kOffsets = offsetsLine(kOffsetValues);

QByteArray testImage()
{
    return fileContent(ZARVO_TEST_FIRMWARE_IMAGE);
}

// The test image with page 3 of its transfer form changed by `change`, put
// back into the stored form that the generator reads.
QByteArray imageWithPage3(const std::function<void(uint8_t* page)>& change)
{
    const QByteArray stored = testImage();
    const QByteArray keyBytes = QByteArray::fromHex(kKey);
    if (stored.size() != fw::kImageSize || keyBytes.size() != fw::kKeySize)
        return QByteArray();
    std::vector<uint8_t> image(stored.begin(), stored.end());
    uint8_t key[fw::kKeySize] = {};
    std::copy(keyBytes.begin(), keyBytes.end(), key);
    transfer_transform(image.data(), key, kOffsetValues);
    change(image.data() + 3 * fw::kPageSize);
    transfer_transform(image.data(), key, kOffsetValues);
    return QByteArray(reinterpret_cast<const char*>(image.data()), int(image.size()));
}

// Page 3 gets the CRC-16 of 0: its last two bytes are the CRC-16 of the
// rest, high byte first.
void zeroCrc16(uint8_t* page)
{
    const uint16_t crc = page_crc16(page, fw::kPageSize - 2);
    page[fw::kPageSize - 2] = uint8_t(crc >> 8);
    page[fw::kPageSize - 1] = uint8_t(crc & 0xFF);
}

void blank(uint8_t* page)
{
    std::fill(page, page + fw::kPageSize, uint8_t(0xFF));
}

// A blank page with a CRC's own polynomial XORed into it, as a message in
// that CRC's bit order: not blank, yet it has the blank page's checksum.
std::function<void(uint8_t*)> blankPlus(const QByteArray& polynomial)
{
    return [polynomial](uint8_t* page) {
        blank(page);
        for (int i = 0; i < polynomial.size(); ++i)
            page[100 + i] ^= uint8_t(polynomial[i]);
    };
}

struct Generated {
    int exitCode = -1;
    QByteArray messages;  // standard output and error
    bool written = false;
    QByteArray source;
};

// Runs the generator with these settings; `image` null: no image.
Generated generate(const QByteArray& key, const QByteArray& offsets, const QByteArray* image)
{
    Generated out;
    QTemporaryDir dir;
    QFile settings(dir.filePath("settings.txt"));
    if (!settings.open(QIODevice::WriteOnly) || settings.write(key + "\n" + offsets + "\n") < 0)
        return out;
    settings.close();
    QStringList args{settings.fileName(), dir.filePath("data.cpp")};
    if (image) {
        QFile file(dir.filePath("image.bin"));
        if (!file.open(QIODevice::WriteOnly) || file.write(*image) != image->size())
            return out;
        args << file.fileName();
    }
    QProcess gen;
    gen.setProcessChannelMode(QProcess::MergedChannels);
    gen.start(ZARVO_FIRMWARE_GEN, args);
    if (!gen.waitForFinished(60000))
        return out;
    out.exitCode = gen.exitCode();
    out.messages = gen.readAll();
    QFile source(dir.filePath("data.cpp"));
    out.written = source.exists();
    if (source.open(QIODevice::ReadOnly))
        out.source = source.readAll();
    return out;
}

} // namespace

class TestFirmwareGen : public QObject {
    Q_OBJECT
private slots:
    void refused_data();
    void refused();
    void generated_data();
    void generated();
};

void TestFirmwareGen::refused_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("offsets");
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QString>("message");

    const QByteArray image = testImage();
    const QString size = "must be exactly 20480 bytes";
    const QString keyFormat = "the key must be 16 hexadecimal digits";
    const QString offsetFormat = "the offsets must be five numbers from 0 to 65535";
    QTest::newRow("image one byte short") << kKey << kOffsets << image.left(20479) << size;
    QTest::newRow("image one byte long") << kKey << kOffsets << image + 'x' << size;
    QTest::newRow("empty image") << kKey << kOffsets << QByteArray() << size;
    QTest::newRow("key of 15 digits") << kKey.left(15) << kOffsets << image << keyFormat;
    QTest::newRow("key of 17 digits") << kKey + "0" << kOffsets << image << keyFormat;
    QTest::newRow("key with a letter past F") << QByteArray("C3A5F00F5A3C961G") << kOffsets << image
                                              << keyFormat;
    QTest::newRow("four offsets") << kKey << QByteArray("1 4 7 2") << image << offsetFormat;
    QTest::newRow("six offsets") << kKey << QByteArray("1 4 7 2 5 0") << image << offsetFormat;
    QTest::newRow("negative offset") << kKey << QByteArray("1 4 -7 2 5") << image << offsetFormat;
    QTest::newRow("offset above 65535") << kKey << QByteArray("1 4 65536 2 5") << image << offsetFormat;
    QTest::newRow("offset not a number") << kKey << QByteArray("1 4 x 2 5") << image << offsetFormat;
    QTest::newRow("a page whose checksum is 0") << kKey << kOffsets << imageWithPage3(zeroCrc16)
                                                << "page 3 of the image has the checksum 0";
    // x^16 + x^12 + x^5 + 1, first bit first: 88 10 80.
    QTest::newRow("a page with a blank page's CRC-16 (0xC084)")
        << kKey << kOffsets << imageWithPage3(blankPlus(QByteArray::fromHex("881080")))
        << "page 3 of the image has the CRC-16 of a blank page";
    // 0x104C11DB7, lowest bit of each byte first: 41 06 71 DB 01.
    QTest::newRow("a page with a blank page's CRC-32 (0xB83AFFF4)")
        << kKey << kOffsets << imageWithPage3(blankPlus(QByteArray::fromHex("410671DB01")))
        << "page 3 of the image has the CRC-32 of a blank page";
}

void TestFirmwareGen::refused()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, offsets);
    QFETCH(QByteArray, image);
    QFETCH(QString, message);
    QCOMPARE(testImage().size(), fw::kImageSize);

    const Generated out = generate(key, offsets, &image);
    QCOMPARE(out.exitCode, 1);
    QVERIFY2(QString(out.messages).contains(message), out.messages.constData());
    QVERIFY(!out.written);  // no half-made source for the build to take
    QVERIFY(!out.messages.toUpper().contains(kKey));
}

void TestFirmwareGen::generated_data()
{
    QTest::addColumn<bool>("withImage");
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QByteArray>("imageLine");
    const QByteArray carried("uint8_t* const firmwareImage = storedImage;");
    QTest::newRow("with the image") << true << testImage() << carried;
    // A blank page holds what it should: the update may take it as written.
    QTest::newRow("with a page that is blank in transfer form") << true << imageWithPage3(blank)
                                                                << carried;
    QTest::newRow("without an image") << false << QByteArray()
                                      << QByteArray("uint8_t* const firmwareImage = nullptr;");
}

void TestFirmwareGen::generated()
{
    QFETCH(bool, withImage);
    QFETCH(QByteArray, image);
    QFETCH(QByteArray, imageLine);
    if (withImage)
        QCOMPARE(image.size(), fw::kImageSize);

    const Generated out = generate(kKey, kOffsets, withImage ? &image : nullptr);
    QCOMPARE(out.exitCode, 0);
    QVERIFY(out.source.contains(imageLine));
    QVERIFY(!out.messages.toUpper().contains(kKey));
    // A build without an image carries no key either.
    QStringList keyBytes;
    for (char byte : QByteArray::fromHex(kKey))
        keyBytes << QString::asprintf("0x%02X", uint8_t(byte));
    QCOMPARE(out.source.contains(keyBytes.join(", ").toLatin1()), withImage);
}

QTEST_GUILESS_MAIN(TestFirmwareGen)
#include "tst_firmware_gen.moc"
