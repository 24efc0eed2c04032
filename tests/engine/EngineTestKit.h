#pragma once

#include "dsp/GyrelleEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

// Signals in, measured properties out: helpers shared by the engine tests.
namespace enginetest
{
constexpr double rate = 48000.0;

// A still source straight ahead: orbit off, no room, fully binaural, fully wet.
GyrelleSettings stillSettings (float direction = 0.0f);

// An engine holding the built-in data set, not yet prepared.
std::unique_ptr<GyrelleEngine> builtInEngine();

// A built-in engine prepared at the rate; null when the built-in data set is not there.
std::unique_ptr<GyrelleEngine> preparedEngine (double sampleRate = rate, int maxBlock = 512, int inputs = 2);

juce::AudioBuffer<float> silence (int channels, int samples);
juce::AudioBuffer<float> noise (int channels, int samples, float level, int seed, bool sameOnBoth = false);
juce::AudioBuffer<float> sine (int samples, double frequency, float level, double sampleRate = rate);

// Processes a copy of the input in host blocks of the given size; with playing set the host
// position advances block by block at the settings' tempo.
juce::AudioBuffer<float> render (GyrelleEngine& engine, const juce::AudioBuffer<float>& input,
                                 GyrelleSettings settings, int blockSize, double sampleRate = rate);

double rms (const float* x, int n);
double energyDb (const float* x, int n);
float peak (const float* x, int n);
// Lag (in samples, |lag| <= maxLag) at which b best matches a: b[i + lag] ~ a[i].
int bestLag (const float* a, const float* b, int n, int maxLag);
// Largest residual of the two-tap predictor that cancels a sine of the frequency exactly:
// a click or step shows up at its full size, the sine itself leaves nothing.
float sineResidual (const float* x, int n, double frequency, double sampleRate = rate);
} // namespace enginetest
