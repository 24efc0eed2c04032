#pragma once

#include <cstdint>

// Tiny fixed-seed generator, so the blob is identical on every standard library.
class Xorshift32
{
public:
    explicit Xorshift32 (uint32_t seed) : state (seed != 0 ? seed : 0x9E3779B9u) {}

    uint32_t next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }

    // Uniform in [-1, 1).
    double bipolar() { return (double) next() / 2147483648.0 - 1.0; }

    // Roughly Gaussian (sum of four uniforms), unit variance.
    double gaussian() { return (bipolar() + bipolar() + bipolar() + bipolar()) * 0.8660254037844386; }

private:
    uint32_t state;
};
