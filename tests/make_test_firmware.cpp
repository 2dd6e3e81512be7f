// Writes the firmware image that the tests build the update with: 20 pages,
// each of them different from the others and from a blank page.
//
//   make_test_firmware IMAGE
#include <cstdio>
#include <vector>

namespace {

constexpr int kImageSize = 20480;
constexpr int kPageShift = 10;  // 1024-byte pages

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_test_firmware IMAGE\n");
        return 2;
    }
    std::vector<unsigned char> image(kImageSize);
    for (int i = 0; i < kImageSize; ++i)
        image[size_t(i)] = static_cast<unsigned char>((i * 131 + (i >> kPageShift) * 29 + (i >> 7)) & 0xFF);
    FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(image.data(), 1, image.size(), out) == image.size();
    if (std::fclose(out) != 0 || !written) {
        std::perror(argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
