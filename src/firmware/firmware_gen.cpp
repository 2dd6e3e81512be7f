// Build-time generator of the firmware data: reads the image in its stored
// form and the transfer settings, and writes a source file that holds the
// image and the checksums of its pages in transfer form, so that the program
// never computes them itself.
//
//   firmware_gen SETTINGS OUTPUT [IMAGE]
//
// SETTINGS holds the key (16 hex digits) on its first line and the five
// offsets on its second. Without IMAGE the output carries no firmware. The
// key is never printed.
#include "firmware_data.h"
#include "page_crc.h"
#include "transfer_transform.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The largest offset accepted; the transform only needs the offsets modulo
// the key size, this merely keeps the arithmetic far from overflow.
constexpr int kMaxOffset = 65535;
constexpr int kHexDigitsPerByte = 2;
// Items per line of the generated arrays: bytes, and wider values.
constexpr int kBytesPerLine = 16;
constexpr int kWordsPerLine = 8;

struct Settings {
    uint8_t key[fw::kKeySize] = {};
    int offsets[fw::kGroupSize] = {};
};

bool fail(const std::string& message)
{
    std::fprintf(stderr, "firmware_gen: %s\n", message.c_str());
    return false;
}

// The digits in their order: the first two are key byte 0.
bool parseKey(const std::string& text, uint8_t (&key)[fw::kKeySize])
{
    const auto isHex = [](unsigned char c) { return std::isxdigit(c) != 0; };
    if (text.size() != size_t(fw::kKeySize * kHexDigitsPerByte)
        || !std::all_of(text.begin(), text.end(), isHex))
        return fail("the key must be 16 hexadecimal digits");
    const unsigned long long value = std::stoull(text, nullptr, 16);
    for (int i = 0; i < fw::kKeySize; ++i)
        key[i] = uint8_t(value >> (8 * (fw::kKeySize - 1 - i)));
    return true;
}

bool parseOffsets(const std::string& text, int (&offsets)[fw::kGroupSize])
{
    std::istringstream in(text);
    for (int& offset : offsets) {
        long value = -1;
        if (!(in >> value) || value < 0 || value > kMaxOffset)
            return fail("the offsets must be five numbers from 0 to 65535");
        offset = int(value);
    }
    std::string rest;
    if (in >> rest)
        return fail("the offsets must be five numbers from 0 to 65535");
    return true;
}

bool readSettings(const char* path, Settings& settings)
{
    std::ifstream in(path);
    std::string key;
    std::string offsets;
    if (!in || !std::getline(in, key) || !std::getline(in, offsets))
        return fail(std::string("cannot read the settings ") + path);
    return parseKey(key, settings.key) && parseOffsets(offsets, settings.offsets);
}

bool readImage(const char* path, std::vector<uint8_t>& image)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fail(std::string("cannot open the firmware image ") + path);
    image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad())
        return fail(std::string("cannot read the firmware image ") + path);
    if (image.size() != size_t(fw::kImageSize))
        return fail(std::string("the firmware image ") + path + " must be exactly 20480 bytes, it has "
                    + std::to_string(image.size()));
    return true;
}

template <class T>
void writeArray(std::ostream& out, const char* declaration, const T* values, int count)
{
    const int perLine = sizeof(T) == 1 ? kBytesPerLine : kWordsPerLine;
    out << declaration << " = {";
    for (int i = 0; i < count; ++i) {
        out << (i % perLine == 0 ? "\n    " : " ");
        char item[24];
        std::snprintf(item, sizeof item, "0x%0*llX,", int(sizeof(T) * 2),
                      static_cast<unsigned long long>(values[i]));
        out << item;
    }
    out << "\n};\n";
}

struct Checksums {
    uint32_t crc32[fw::kPageCount] = {};
    uint16_t crc16[fw::kPageCount] = {};
};

struct PageSums {
    uint32_t crc32 = 0;
    uint16_t crc16 = 0;
};

PageSums sumsOf(const uint8_t* page)
{
    return {page_crc32(page, fw::kPageSize), page_crc16(page, fw::kPageSize)};
}

bool isBlank(const uint8_t* page)
{
    return std::all_of(page, page + fw::kPageSize,
                       [](uint8_t byte) { return byte == boot::kErased; });
}

// Why the update could take the page for written while it is not: a
// checksum of 0, which a reader that does not answer reports too, or a
// blank page's checksum on a page that is not blank (page 0 stays blank
// until the last step). Empty when the page is sound.
std::string unsoundChecksum(const uint8_t* page, const PageSums& sums)
{
    if (sums.crc32 == 0 || sums.crc16 == 0)
        return "the checksum 0, which a reader that does not answer reports too";
    if (isBlank(page))
        return std::string();
    const std::vector<uint8_t> blankPage(fw::kPageSize, boot::kErased);
    const PageSums blank = sumsOf(blankPage.data());
    if (sums.crc16 == blank.crc16)
        return "the CRC-16 of a blank page, though it is not blank";
    if (sums.crc32 == blank.crc32)
        return "the CRC-32 of a blank page, though it is not blank";
    return std::string();
}

// The checksums of the pages in transfer form; an image with a page whose
// checksum lets a blank or silent reader's page pass for written is refused.
bool pageChecksums(const std::vector<uint8_t>& image, const Settings& settings, Checksums& sums)
{
    std::vector<uint8_t> transfer = image;
    transfer_transform(transfer.data(), settings.key, settings.offsets);
    for (int k = 0; k < fw::kPageCount; ++k) {
        const uint8_t* page = transfer.data() + size_t(k) * fw::kPageSize;
        const PageSums pageSums = sumsOf(page);
        const std::string why = unsoundChecksum(page, pageSums);
        if (!why.empty())
            return fail("page " + std::to_string(k) + " of the image has " + why
                        + "; choose another key or offsets");
        sums.crc32[k] = pageSums.crc32;
        sums.crc16[k] = pageSums.crc16;
    }
    return true;
}

// Without an image the output carries neither key nor checksums: all zero.
std::string source(const std::vector<uint8_t>* image, const Settings& settings,
                   const Checksums& sums)
{
    std::ostringstream out;
    out << "// Generated at build time; not to be edited.\n"
           "#include \"firmware_data.h\"\n\n";
    if (image) {
        out << "namespace {\n";
        writeArray(out, "uint8_t storedImage[fw::kImageSize]", image->data(), fw::kImageSize);
        out << "} // namespace\n\nuint8_t* const firmwareImage = storedImage;\n";
    } else {
        out << "uint8_t* const firmwareImage = nullptr;\n";
    }
    writeArray(out, "const uint32_t pageCrc32[fw::kPageCount]", sums.crc32, fw::kPageCount);
    writeArray(out, "const uint16_t pageCrc16[fw::kPageCount]", sums.crc16, fw::kPageCount);
    writeArray(out, "const uint8_t transferKey[fw::kKeySize]", settings.key, fw::kKeySize);
    out << "const int transferOffsets[fw::kGroupSize] = {";
    for (int p = 0; p < fw::kGroupSize; ++p)
        out << (p ? ", " : "") << settings.offsets[p];
    out << "};\n";
    return out.str();
}

bool writeOutput(const char* path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::remove(path);
        return fail(std::string("cannot write ") + path);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        fail("usage: firmware_gen SETTINGS OUTPUT [IMAGE]");
        return 2;
    }
    Settings settings;
    if (!readSettings(argv[1], settings))
        return 1;
    if (argc == 3)
        return writeOutput(argv[2], source(nullptr, Settings(), Checksums())) ? 0 : 1;

    std::vector<uint8_t> image;
    Checksums sums;
    if (!readImage(argv[3], image) || !pageChecksums(image, settings, sums))
        return 1;
    return writeOutput(argv[2], source(&image, settings, sums)) ? 0 : 1;
}
