// The firmware image that the tests build the update with, in its stored
// form and in the form that the reader's pages must receive.
#pragma once

#include "file_content.h"
#include "firmware_data.h"
#include "sim_reader.h"

#include <QByteArray>

inline QByteArray storedImage()
{
    return fileContent(ZARVO_TEST_FIRMWARE_IMAGE);
}

// The update's image as it is now.
inline QByteArray imageNow()
{
    return QByteArray(reinterpret_cast<const char*>(firmwareImage), fw::kImageSize);
}

// The image in the form the pages must receive: each byte XOR the key byte
// that its group's offset plus its position's offset picks.
inline QByteArray transferForm()
{
    const QByteArray key = QByteArray::fromHex(ZARVO_TEST_FIRMWARE_KEY);
    const int offsets[] = {ZARVO_TEST_FIRMWARE_OFFSETS};
    QByteArray image = storedImage();
    for (int i = 0; i < image.size(); ++i) {
        const int group = i - i % 5;
        image[i] = char(image[i] ^ key[(group + offsets[i % 5]) % 8]);
    }
    return image;
}

inline QByteArray page(const QByteArray& image, int k)
{
    return image.mid(k * fw::kPageSize, fw::kPageSize);
}

// The simulated reader's 20 pages, one after the other.
inline QByteArray flashContent(const sim::Reader& reader)
{
    QByteArray all;
    for (int k = 0; k < fw::kPageCount; ++k)
        all += reader.programFlash.page(k);
    return all;
}
