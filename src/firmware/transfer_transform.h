// The transform between the image's stored form and the form that the
// reader's pages receive. XOR with the same key bytes undoes itself, so one
// function goes both ways.
#pragma once

#include "firmware_data.h"

#include <cstdint>

inline void transfer_transform(uint8_t* image, const uint8_t (&key)[fw::kKeySize],
                               const int (&offsets)[fw::kGroupSize])
{
    for (int group = 0; group < fw::kImageSize; group += fw::kGroupSize)
        for (int p = 0; p < fw::kGroupSize; ++p)
            image[group + p] ^= key[(group + offsets[p]) % fw::kKeySize];
}
