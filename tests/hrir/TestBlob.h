/*
 * Builds an HRIR blob as little-endian bytes from public fields, so a test can set any one field
 * to a bad value and get matching bytes. bytes() writes, in order, the magic, six int32 header
 * fields ending with the ring count, each ring's elevation and direction count, a sample scale,
 * one record per direction, then a room header and the room records. Every value goes through i32,
 * f32 or i16. Direction and room records are generated from their own indices, and loop caps keep
 * the blob bounded when fields are set to huge values.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Writes small HRIR blobs field by field, so a test can damage any one of them.
struct TestBlob
{
    std::string magic = "GYHR";
    int32_t version = 1;
    int32_t rate = 48000;
    int32_t taps = 4;
    int32_t reserved = 24;
    int32_t directions = 5;
    std::vector<std::pair<float, int32_t>> rings { { 0.0f, 4 }, { 90.0f, 1 } };
    float sampleScale = 0.5f;
    int32_t roomCount = 1;
    int32_t roomLength = 3;
    float roomScale = 0.25f;
    // A value at or above zero writes that many rooms while the header still claims roomCount, so
    // a test can build a blob that ends early.
    int roomsWritten = -1; // -1: as many as roomCount says

    // With the defaults the blob is 180 bytes: 4 magic, 24 header, 16 for two rings, 4 scale, 5
    // directions of 4 gain bytes plus 2 ears × 4 taps × 2 bytes each, 12 room header, and one room
    // of 8 bytes plus 2 × 3 × 2.
    std::vector<uint8_t> bytes() const
    {
        std::vector<uint8_t> out (magic.begin(), magic.end());
        for (auto v : { version, rate, taps, reserved, directions, (int32_t) rings.size() })
            i32 (out, v);
        int written = 0;
        for (auto [elevation, count] : rings)
        {
            f32 (out, elevation);
            i32 (out, count);
        }
        f32 (out, sampleScale);
        for (auto [elevation, count] : rings)
            for (int i = 0; i < count && written < directions && written < 64; ++i, ++written)
            {
                // written counts directions across all rings, so records stop at whichever runs
                // out first: the rings' counts, directions, or 64. A header can thus claim more
                // directions than are written. Each sample encodes its place: direction 2, right
                // ear, tap 3 holds 213.
                f32 (out, 1.0f + 0.5f * (float) written); // gain
                for (int ear = 0; ear < 2; ++ear)
                    for (int t = 0; t < taps; ++t)
                        i16 (out, (int16_t) (written * 100 + ear * 10 + t));
            }
        i32 (out, roomCount);
        i32 (out, roomLength);
        f32 (out, roomScale);
        // Writes roomsWritten rooms, or roomCount rooms when roomsWritten is negative, but never
        // more than 9. A negative roomCount writes none. Room r sits at azimuth 90 + 180r, and
        // each ear's tap t holds -t - ear.
        for (int r = 0; r < (roomsWritten < 0 ? roomCount : roomsWritten) && r < 9; ++r)
        {
            f32 (out, 90.0f + 180.0f * (float) r);
            f32 (out, 2.0f);
            for (int ear = 0; ear < 2; ++ear)
                for (int t = 0; t < roomLength && t < 100000; ++t)
                    i16 (out, (int16_t) (-t - ear));
        }
        return out;
    }

    static void i32 (std::vector<uint8_t>& out, int32_t v)
    {
        uint32_t u = 0;
        // Copying into an unsigned value before shifting gives the two's-complement bytes of a
        // negative value. They are written lowest byte first, whatever the host's byte order.
        std::memcpy (&u, &v, 4);
        for (int i = 0; i < 4; ++i)
            out.push_back ((uint8_t) (u >> (8 * i)));
    }

    static void f32 (std::vector<uint8_t>& out, float v)
    {
        int32_t i = 0;
        // Writes the float's bit pattern, so a NaN or an infinity reaches the blob unchanged.
        std::memcpy (&i, &v, 4);
        i32 (out, i);
    }

    static void i16 (std::vector<uint8_t>& out, int16_t v)
    {
        const auto u = (uint16_t) v;
        out.push_back ((uint8_t) (u & 0xff));
        out.push_back ((uint8_t) (u >> 8));
    }
};
