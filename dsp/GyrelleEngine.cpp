/*
 * Turns a mono or stereo input into binaural stereo and mixes it back with the dry signal. Each
 * block is folded to a loudness-compensated mono signal. That signal feeds three paths: a blend of
 * head responses with per-ear gliding fractional delays, a plain amplitude pan delayed to the
 * responses' main peak, and a room stage. Position moves once per hop. At each hop start the
 * settings, orbit and host position are turned into blend weights, pan gains, ear delays and room
 * sends, and the samples within the hop ramp toward them. New heads arrive through the atomic
 * `offered` pointer. The audio thread installs one only at a hop start and holds the old one in
 * `outgoing` until its tails end, then parks it in `retired` for offerHead or prepare to free.
 * prepare must run before process.
 */
#include "dsp/GyrelleEngine.h"

#include "dsp/Voicing.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float degToRad = 0.017453292f;
constexpr float dbToExp = 0.115129255f; // ln(10) / 20
constexpr float halfPi = 1.5707963f;
constexpr float inputLimit = 1.0e6f;

float finiteOr (float value, float fallback) noexcept { return std::isfinite (value) ? value : fallback; }
double finiteOr (double value, double fallback) noexcept { return std::isfinite (value) ? value : fallback; }
double frac (double x) noexcept { return x - std::floor (x); }
// A non-finite value becomes the fallback before clamping, so a NaN focus reads as 1 and 1.7 reads
// as 1.
float clampUnit (float value, float fallback) noexcept { return std::clamp (finiteOr (value, fallback), 0.0f, 1.0f); }

float peakOf (const float* x, int n) noexcept
{
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
        peak = std::max (peak, std::abs (x[i]));
    return peak;
}

// Only ever raises the held peak; reset is what zeroes it again.
void raisePeak (std::atomic<float>& peak, float value) noexcept
{
    if (value > peak.load (std::memory_order_relaxed))
        peak.store (value, std::memory_order_relaxed);
}

// Beats per sample of the host tempo; a missing tempo counts as 120 BPM.
double beatsPerSampleAt (double bpm, double rate) noexcept
{
    // At 120 BPM and 48 kHz this gives 2 / 48000 ≈ 4.17e-5 beats per sample; a tempo of 1 BPM or
    // less, or NaN, is read as 2 beats per second.
    bpm = finiteOr (bpm, 0.0);
    return (bpm > 1.0 ? bpm / 60.0 : 2.0) / rate;
}

// Equal-power focus crossfade, lowered by up to 0.86 dB in its middle.
void focusWeights (float f, float& binaural, float& plain) noexcept
{
    if (f >= 1.0f) { binaural = 1.0f; plain = 0.0f; return; }
    if (f <= 0.0f) { binaural = 0.0f; plain = 1.0f; return; }
    // At f = 0.5 both sines equal 0.707 and c = 1 / sqrt(1.22) ≈ 0.905, so each weight is about
    // 0.640; at the ends the sine term is 0, c is 1 and the weights are plain equal power.
    const float c = 1.0f / std::sqrt (1.0f + 0.22f * std::sin (juce::MathConstants<float>::pi * f));
    binaural = std::sin (f * halfPi) * c;
    plain = std::cos (f * halfPi) * c;
}

void mixWeights (float m, float& wetWeight, float& dryWeight) noexcept
{
    if (m <= 0.0f) { wetWeight = 0.0f; dryWeight = 1.0f; return; }
    if (m >= 1.0f) { wetWeight = 1.0f; dryWeight = 0.0f; return; }
    // Equal power: m = 0.5 gives both weights 0.707, so uncorrelated wet and dry keep their summed
    // power.
    wetWeight = std::sin (m * halfPi);
    dryWeight = std::cos (m * halfPi);
}
} // namespace

bnrl::HrirBank GyrelleEngine::loadedBank (const void* blob, size_t size)
{
    bnrl::HrirBank b;
    b.load (blob, size);
    return b;
}

// The head starts at rate 0 until prepare. roomStage is sized from this first bank's room count,
// which canPlay then demands of every later head.
GyrelleEngine::GyrelleEngine (const void* blob, size_t size)
    : head (loadedBank (blob, size), 0.0), roomStage ((int) head.bank.rooms.size())
{
}

GyrelleEngine::~GyrelleEngine()
{
    delete offered.exchange (nullptr);
    releaseRetiredHeads();
}

void GyrelleEngine::offerHead (std::unique_ptr<bnrl::EngineHead> next)
{
    // Replaces any head still waiting unplayed and deletes it, then frees a head the audio thread
    // has parked. Both deletions happen here, never in process.
    delete offered.exchange (next.release(), std::memory_order_acq_rel);
    releaseRetiredHeads();
}

void GyrelleEngine::releaseRetiredHeads()
{
    // retired holds one head at most, and takeOfferedHead fills it only when empty, so collecting
    // it here lets the next change complete.
    delete retired.exchange (nullptr, std::memory_order_acq_rel);
}

//==============================================================================
void GyrelleEngine::prepare (double rate, int maxBlockSize, int numInputChannels)
{
    // A rate no audio interface runs at: nothing is built for it and the output is silent.
    // Audio is stopped: a waiting head is installed at once and nothing fades out.
    if (std::unique_ptr<bnrl::EngineHead> next { offered.exchange (nullptr, std::memory_order_acq_rel) })
    {
        // With audio stopped the waiting head replaces the current one outright; the unique_ptr
        // frees the moved-from shell at the end of this scope.
        head = std::move (*next);
        ++changes;
    }
    // Nothing is playing, so the head still fading out is dropped rather than waited for.
    outgoing.reset();
    releaseRetiredHeads();

    // A silent engine stays not ready, so process clears every buffer and returns.
    silent = rate > bnrl::HrirBank::highestRate;
    if (silent)
    {
        head.prepare (rate);
        ready = false;
        latency = 0;
        return;
    }

    // A zero, negative or non-finite rate falls back to 48000.
    sampleRate = (rate > 0.0 && std::isfinite (rate)) ? rate : 48000.0;
    numInputs = std::clamp (numInputChannels, 1, 2);
    maxBlock = std::max (1, maxBlockSize);

    head.prepare (sampleRate);
    buildFilters();
    // The latency is the set's onset, the position of the main peak. Every other path is delayed
    // by it so all of them line up with the binaural path.
    latency = head.set() != nullptr ? std::max (0, head.set()->onset) : 0;

    // prepareProcessors uses latency, so buildFilters must run first.
    prepareProcessors();
    roomStage.prepare (head.bank, sampleRate, maxBlock);

    // All scratch buffers hold maxBlock samples; process cuts host blocks to that size, so they
    // never grow on the audio thread.
    rawCopy.setSize (2, maxBlock);
    gainedCopy.setSize (2, maxBlock);
    wet.setSize (2, maxBlock);
    pan.setSize (2, maxBlock);
    monoComp.assign ((size_t) maxBlock, 0.0f);
    shaped.assign ((size_t) maxBlock, 0.0f);
    delayedShaped.assign ((size_t) maxBlock, 0.0f);

    // ready is decided only after everything is built, and reset does nothing unless it is true.
    ready = head.isReady();
    reset();
}

void GyrelleEngine::buildFilters()
{
    const auto* set = head.set();
    if (! head.isReady())
    {
        // With no usable set the engine is not ready, and the zero reach makes canPlay refuse any
        // head with taps.
        maxTaps = speakerReach = 0;
        earDelays = nullptr;
        speakerTable.setFilters ({});
        return;
    }

    maxTaps = set->alignedMaxTaps;
    earDelays = set->delays.data();
    // Room for any head of the same data length, so a head change never needs to allocate:
    // no aligned response is longer than the measured one, and no ear is 4 ms late.
    speakerReach = std::max (set->alignedMaxTaps, set->maxTaps);
    // At 48 kHz, 0.004 × 48000 = 192, so each ear line is prepared for max(maxDelay, 192) + 1
    // samples.
    delayReach = std::max (set->maxDelay, (float) (0.004 * set->rate));
    for (auto& line : earDelayLine)
        line.prepare (delayReach + 1.0f);
    speakerTable.prepare (speakerReach);
    speakerTable.setFilters (head.filters());
}

void GyrelleEngine::prepareProcessors()
{
    const auto blockSize = (juce::uint32) maxBlock;
    const juce::dsp::ProcessSpec stereo { sampleRate, blockSize, 2 };

    // The pan path is mono; the dry and raw paths are stereo. All three get the same latency as
    // the binaural path's main peak.
    panDelay.prepare (latency, maxBlock, 1);
    dryDelay.prepare (latency, maxBlock, 2);
    rawDelay.prepare (latency, maxBlock, 2);

    // The shelf corner is 6 kHz unless 0.45 × rate is lower: at 8 kHz it is 3600 Hz.
    shelfFilter.prepare (sampleRate, (float) std::min (0.45 * sampleRate, 6000.0));
    monoDcFilter.prepare (sampleRate, 5.0f);
    outDcFilter.prepare (sampleRate, 5.0f);

    limiter.prepare (sampleRate, -1.5f, 1000.0f, 1.0f, 60.0f);

    for (auto* g : { &inputGain, &outputGain })
    {
        g->prepare (stereo);
        g->setRampDurationSeconds (0.02);
    }

    inputFollower.prepare (sampleRate, 3.0, true);
    monoFollower.prepare (sampleRate, 3.0, true);
    // A 0.3 s ramp for the loudness compensation, 14400 samples at 48 kHz.
    compensationSteps = (int) std::floor (0.3 * sampleRate);
    compensation.reset (compensationSteps);

    for (auto* s : { &roomAmount, &roomNorm, &shelfDepth, &focusAmount })
        s->reset (sampleRate, 0.05);
    for (auto* s : { &mixAmount, &activeAmount, &dryOutGain })
        s->reset (sampleRate, 0.02);
}

void GyrelleEngine::reset()
{
    if (! ready)
        return;

    speakerTable.reset();
    outgoing.reset();
    for (auto& line : earDelayLine)
        line.reset();
    // hopPos 0 makes the next block start a hop. placed false makes the first placement jump to
    // the position instead of gliding from zero.
    earDelay = earDelayTarget = {};
    hopPos = 0;
    outSnapCount = 0;
    placed = false;
    orbitAngle = 0.0;
    orbitPhase = 0.0;

    inputFollower.reset();
    monoFollower.reset();
    compensation.setCurrentAndTargetValue (0.0f);
    // The first new loudness measurement then sets the compensation directly instead of ramping up
    // from 0 dB.
    compensationSet = false;

    panDelay.reset();
    dryDelay.reset();
    rawDelay.reset();
    shelfFilter.reset();
    monoDcFilter.reset();
    outDcFilter.reset();
    limiter.reset();
    inputGain.reset();
    outputGain.reset();
    roomStage.reset();

    for (auto* p : { &inputPeakL, &inputPeakR, &outputPeakL, &outputPeakR })
        p->exchange (0.0f);
    // The next runBlock sets every smoother straight to its settings rather than ramping from
    // stale values.
    snapSmoothers = true;
}

GyrelleEngine::Motion GyrelleEngine::motion() const noexcept
{
    // A snapshot of the hop-level placement and orbit state that beginHop, place and endHop
    // update.
    return { placed, orbitAngle, orbitPhase, smoothedDirection, smoothedHeight,
             panGainL, panGainR, panTargetL, panTargetR, hopPos };
}

//==============================================================================
void GyrelleEngine::process (juce::AudioBuffer<float>& buffer, const GyrelleSettings& settings) noexcept
{
    const int total = buffer.getNumSamples();
    // A silent engine still outputs zeros, even though it returns on the next line.
    if (silent)
        buffer.clear();
    // A buffer with fewer than two channels passes through untouched. Mono input still needs
    // channel 1, which cleanInput overwrites with the left signal.
    if (! ready || buffer.getNumChannels() < 2 || total < 1)
        return;

    juce::ScopedNoDenormals noDenormals;
    const double beatsPerSample = beatsPerSampleAt (settings.bpm, sampleRate);
    float* x0 = buffer.getWritePointer (0);
    float* x1 = buffer.getWritePointer (1);
    // E.g. 1000 samples with maxBlock 512 run as 512 then 488; the second piece's ppq is advanced
    // by 512 × beatsPerSample.
    for (int offset = 0; offset < total; offset += maxBlock)
    {
        const int n = std::min (maxBlock, total - offset);
        runBlock (x0 + offset, x1 + offset, n, settings, settings.ppq + offset * beatsPerSample, beatsPerSample);
    }
}

void GyrelleEngine::runBlock (float* x0, float* x1, int n, const GyrelleSettings& settings, double ppqStart,
                              double beatsPerSample) noexcept
{
    // Targets are set once per sub-block, so settings are constant within one.
    setTargets (settings);
    if (snapSmoothers)
    {
        snapToTargets();
        snapSmoothers = false;
    }

    cleanInput (x0, x1, n);
    // Input peaks are measured after non-finite samples are zeroed and clipped, but before input
    // gain.
    raisePeak (inputPeakL, peakOf (x0, n));
    raisePeak (inputPeakR, peakOf (x1, n));

    float* channels[] = { x0, x1 };
    juce::dsp::AudioBlock<float> io (channels, 2, (size_t) n);
    inputGain.process (juce::dsp::ProcessContextReplacing<float> (io));

    foldDown (x0, x1, n);
    wet.clear (0, n);
    runHops (n, settings, ppqStart, beatsPerSample);
    // The room runs while its amount is, or is heading, above zero.
    roomStage.process (n, roomAmount.getCurrentValue() > 0.0f || roomAmount.getTargetValue() > 0.0f);
    focusStage (n);

    auto wetBlock = juce::dsp::AudioBlock<float> (wet).getSubBlock (0, (size_t) n);
    // Output gain touches only the wet signal; the dry signal gets the same dB through dryOutGain
    // in mixAndBypass.
    outputGain.process (juce::dsp::ProcessContextReplacing<float> (wetBlock));
    limit (n);
    mixAndBypass (x0, x1, n);

    raisePeak (outputPeakL, peakOf (x0, n));
    raisePeak (outputPeakR, peakOf (x1, n));
}

void GyrelleEngine::setTargets (const GyrelleSettings& s) noexcept
{
    const float r = clampUnit (s.room, 0.0f);
    roomAmount.setTargetValue (r);
    // Room r = 1 scales the sum by 1 / sqrt(1.5) ≈ 0.816, offsetting the added room energy; r = 0
    // leaves it at 1.
    roomNorm.setTargetValue (1.0f / std::sqrt (1.0f + 0.5f * r * r));
    shelfDepth.setTargetValue (0.5f * r);
    focusAmount.setTargetValue (clampUnit (s.focus, 1.0f));
    mixAmount.setTargetValue (clampUnit (s.mix, 1.0f));
    activeAmount.setTargetValue (s.bypass ? 0.0f : 1.0f);

    const float outDb = finiteOr (s.outputDb, 0.0f);
    // exp(dB × ln10 / 20): −6 dB gives about 0.501.
    dryOutGain.setTargetValue (std::exp (outDb * dbToExp));
    inputGain.setGainDecibels (finiteOr (s.inputDb, 0.0f));
    outputGain.setGainDecibels (outDb);
}

void GyrelleEngine::snapToTargets() noexcept
{
    for (auto* s : { &roomAmount, &roomNorm, &shelfDepth, &focusAmount, &mixAmount, &activeAmount, &dryOutGain })
        s->setCurrentAndTargetValue (s->getTargetValue());
    inputGain.reset();
    outputGain.reset();
}

void GyrelleEngine::cleanInput (float* x0, float* x1, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float l = std::isfinite (x0[i]) ? x0[i] : 0.0f;
        x0[i] = l;
        // Mono input copies the cleaned left sample into the right channel.
        x1[i] = numInputs == 2 ? (std::isfinite (x1[i]) ? x1[i] : 0.0f) : l;
    }
    // rawCopy keeps the input before clipping and gain for the bypass path.
    rawCopy.copyFrom (0, 0, x0, n);
    rawCopy.copyFrom (1, 0, x1, n);

    // Finite but absurd samples (far beyond any audio) would overflow the filter states into
    // infinities they never leave; the processed path sees them at +120 dBFS instead.
    juce::FloatVectorOperations::clip (x0, x0, -inputLimit, inputLimit, n);
    juce::FloatVectorOperations::clip (x1, x1, -inputLimit, inputLimit, n);
}

void GyrelleEngine::foldDown (float* x0, float* x1, int n) noexcept
{
    // gainedCopy is the input after input gain, which becomes the dry signal of the mix.
    gainedCopy.copyFrom (0, 0, x0, n);
    gainedCopy.copyFrom (1, 0, x1, n);

    float lastDb = 0.0f, factor = 1.0f;
    for (int i = 0; i < n; ++i)
    {
        const float l = x0[i], r = x1[i];
        // The average of both channels, or the left alone for mono input, with DC removed.
        const float m = monoDcFilter.process (0, numInputs == 2 ? 0.5f * (l + r) : l);
        const float k = nextCompensationDb (l, r, m);
        // exp runs only when the compensation changes, so a steady value costs one exp per block.
        if (i == 0 || k != lastDb)
        {
            lastDb = k;
            factor = std::exp (k * dbToExp);
        }
        const float c = m * factor;
        monoComp[(size_t) i] = c;
        const float d = shelfDepth.getNextValue();
        // With shelfDepth 0 (no room) the shaped signal equals the compensated mono signal.
        shaped[(size_t) i] = c - d * shelfFilter.process (0, c);
    }
}

float GyrelleEngine::nextCompensationDb (float left, float right, float mono) noexcept
{
    const bool doneIn = inputFollower.push (left, right);
    const bool doneMono = monoFollower.pushBoth (mono);
    if (doneIn)
        monoDcFilter.snapToZero();

    // The compensation is the dB gap between the input and mono loudness, recomputed whenever
    // either follower completes a measurement. A ratio of 2 gives 3.01 dB. The gap is clamped to
    // 0–6 dB.
    if ((doneIn || doneMono) && inputFollower.span() > 0.0 && monoFollower.span() > 0.0)
    {
        double p = 10.0 * std::log10 (std::max (inputFollower.loudness(), 1.0e-12))
                   - 10.0 * std::log10 (std::max (monoFollower.loudness(), 1.0e-12));
        p = p < 0.0 ? 0.0 : std::min (p, 6.0);
        if (! compensationSet)
        {
            compensation.setCurrentAndTargetValue ((float) p);
            compensationSet = true;
            return (float) p;
        }
        // A near-equal value leaves the running 0.3 s ramp alone instead of restarting it.
        if (! juce::approximatelyEqual (compensation.getTargetValue(), (float) p))
            compensation.setTargetValue ((float) p);
    }
    return compensation.getNextValue();
}

void GyrelleEngine::runHops (int n, const GyrelleSettings& settings, double ppqStart, double beatsPerSample) noexcept
{
    float* wetL = wet.getWritePointer (0);
    float* wetR = wet.getWritePointer (1);
    float* panL = pan.getWritePointer (0);
    float* panR = pan.getWritePointer (1);

    // The plain pan hears the mono signal as late as the binaural path's main peak.
    panDelay.process (0, shaped.data(), delayedShaped.data(), n);
    // With the room silent and staying silent for this run, its sends would only be zeros.
    const bool roomHears = roomStage.isActive() || roomAmount.getCurrentValue() > 0.0f || roomAmount.getTargetValue() > 0.0f;

    int pos = 0;
    while (pos < n)
    {
        if (hopPos == 0)
        {
            // A head swap and a new placement both happen only at hop starts. The placement aims
            // at the host position at the hop's end.
            takeOfferedHead();
            beginHop (settings, ppqStart + (pos + hopLength) * beatsPerSample);
        }
        // Each chunk ends at the hop's end or the block's end, so a hop can span blocks. For
        // example, with hopPos 20, the first chunk covers only the rest of that hop.
        const int m = std::min (n - pos, hopLength - hopPos);
        // Passing hopPos lets the weight ramps continue mid-hop where the previous block stopped.
        speakerTable.render (shaped.data() + pos, m, hopPos, wetL + pos, wetR + pos);
        delayEars (wetL + pos, wetR + pos, m);

        for (int j = 0; j < m; ++j)
        {
            const int i = pos + j;
            // t rises by 1/32 per sample through the hop: the first sample of a hop gets 1/32, and
            // a sample at hop offset 15 gets 0.5.
            const float t = (float) (hopPos + j + 1) * 0.03125f;
            const float p = delayedShaped[(size_t) i];
            panL[i] = (panGainL + (panTargetL - panGainL) * t) * p;
            panR[i] = (panGainR + (panTargetR - panGainR) * t) * p;
            if (roomHears)
                roomStage.writeSends (i, t, monoComp[(size_t) i] * roomAmount.getNextValue());
        }
        if (! roomHears)
            roomAmount.skip (m);

        hopPos += m;
        if (hopPos == hopLength)
        {
            // endHop makes the targets current, so the next hop ramps from where this one ended.
            endHop();
            hopPos = 0;
        }
        pos += m;
    }
}

void GyrelleEngine::delayEars (float* left, float* right, int n) noexcept
{
    constexpr float perSample = 1.0f / (float) hopLength;
    float* ears[] = { left, right };
    for (size_t e = 0; e < 2; ++e)
    {
        // Sample j is delayed by start + step × (j + 1), so the delay reaches the target on the
        // hop's last sample. From 10 to 12 samples with a 32-sample hop, step is 1/16, and a chunk
        // starting at hopPos 16 begins at 11.
        const float step = (earDelayTarget[e] - earDelay[e]) * perSample;
        earDelayLine[e].process (ears[e], n, earDelay[e] + step * (float) hopPos, step);
    }
}

void GyrelleEngine::focusStage (int n) noexcept
{
    float* wetL = wet.getWritePointer (0);
    float* wetR = wet.getWritePointer (1);
    const float* panL = pan.getReadPointer (0);
    const float* panR = pan.getReadPointer (1);
    const float* roomL = roomStage.sum (0);
    const float* roomR = roomStage.sum (1);

    float lastF = -1.0f, binaural = 1.0f, plain = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const float f = focusAmount.getNextValue();
        const float g = roomNorm.getNextValue();
        if (f != lastF)
        {
            lastF = f;
            // The trig runs only when the smoothed focus changes.
            focusWeights (f, binaural, plain);
        }
        const float yL = panL[i] * plain + wetL[i] * binaural + roomL[i];
        const float yR = panR[i] * plain + wetR[i] * binaural + roomR[i];
        // The counter survives across blocks, so the DC filter state is zeroed every hopLength
        // samples, wherever hops fall in a block.
        if (++outSnapCount >= hopLength)
        {
            outSnapCount = 0;
            outDcFilter.snapToZero();
        }
        // roomNorm scales the whole sum, room included, before DC removal.
        const float l = outDcFilter.process (0, yL * g);
        const float r = outDcFilter.process (1, yR * g);
        wetL[i] = std::isfinite (l) ? l : 0.0f;
        wetR[i] = std::isfinite (r) ? r : 0.0f;
    }
}

void GyrelleEngine::limit (int n) noexcept
{
    // Both channels in one pass: their envelopes are independent, so they overlap in time.
    float* l = wet.getWritePointer (0);
    float* r = wet.getWritePointer (1);
    for (int i = 0; i < n; ++i)
    {
        // The clamp holds outputCeiling even where the limiter passes a peak.
        l[i] = std::clamp (limiter.process (0, l[i]), -outputCeiling, outputCeiling);
        r[i] = std::clamp (limiter.process (1, r[i]), -outputCeiling, outputCeiling);
    }
}

void GyrelleEngine::mixAndBypass (float* x0, float* x1, int n) noexcept
{
    float* out[] = { x0, x1 };
    const float* wetCh[] = { wet.getReadPointer (0), wet.getReadPointer (1) };
    float* dryCh[] = { gainedCopy.getWritePointer (0), gainedCopy.getWritePointer (1) };
    float* rawCh[] = { rawCopy.getWritePointer (0), rawCopy.getWritePointer (1) };
    for (int ch = 0; ch < 2; ++ch)
    {
        // Dry and raw copies are delayed by the latency, in place, to line up with the wet signal.
        dryDelay.process (ch, dryCh[ch], dryCh[ch], n);
        rawDelay.process (ch, rawCh[ch], rawCh[ch], n);
    }

    float lastM = -1.0f, wetWeight = 1.0f, dryWeight = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const float m = mixAmount.getNextValue();
        const float a = activeAmount.getNextValue();
        const float o = dryOutGain.getNextValue();
        if (m != lastM)
        {
            lastM = m;
            mixWeights (m, wetWeight, dryWeight);
        }
        for (int ch = 0; ch < 2; ++ch)
        {
            const float dry = dryCh[ch][i];
            const float r = rawCh[ch][i];

            const float mixed = wetCh[ch][i] * wetWeight + dry * o * dryWeight;
            // Bypass fades linearly between the mix and the raw input, which carries no input or
            // output gain; at a = 0.5 it is their average.
            float y = a >= 1.0f ? mixed : (a <= 0.0f ? r : r + a * (mixed - r));
            out[ch][i] = std::isfinite (y) ? y : 0.0f;
        }
    }
}

//==============================================================================
void GyrelleEngine::beginHop (const GyrelleSettings& s, double ppqAtHopEnd) noexcept
{
    const float direction = finiteOr (s.direction, 0.0f);
    const float height = finiteOr (s.height, 0.0f);
    if (placed)
    {
        // A one-pole step per hop with a 50 ms time constant. It snaps once within 0.01 of the
        // setting, so it never creeps forever.
        const float k = 1.0f - (float) std::exp (-hopLength / (sampleRate * 0.05));
        smoothedDirection += k * (direction - smoothedDirection);
        if (std::abs (direction - smoothedDirection) < 0.01f)
            smoothedDirection = direction;
        smoothedHeight += k * (height - smoothedHeight);
        if (std::abs (height - smoothedHeight) < 0.01f)
            smoothedHeight = height;
    }
    else
    {
        // The first placement takes the settings as they are.
        smoothedDirection = direction;
        smoothedHeight = height;
    }

    double increment = 0.0;
    double angle = orbitTarget (s, ppqAtHopEnd, increment);
    if (placed)
    {
        // Host jumps, sync and length changes glide toward the new phase instead of jumping.
        const double expected = orbitAngle + increment;
        // Wraps the gap into [−180, 180). With expected 350 and angle 5, −345 becomes 15, so the
        // orbit glides forward 15 degrees rather than back 345.
        const double deviation = (angle - expected) - std::floor ((angle - expected + 180.0) / 360.0) * 360.0;
        if (std::abs (deviation) >= 0.5)
            angle = expected + deviation * (1.0 - std::exp (-hopLength / (sampleRate * 0.08)));
    }
    orbitAngle = angle - std::floor (angle / 360.0) * 360.0;

    // The orbit angle adds to the set direction, and only the first placement jumps.
    place (smoothedDirection + (float) orbitAngle, smoothedHeight, ! placed);
    placed = true;
}

double GyrelleEngine::orbitTarget (const GyrelleSettings& s, double ppqAtHopEnd, double& increment) noexcept
{
    // Orbit index 0 or below means no orbit; above 6 is capped at 6.
    const int idx = std::min (s.orbit, 6);
    if (idx <= 0)
    {
        orbitPhase = 0.0;
        increment = 0.0;
        return 0.0;
    }

    const double bars = bnrl::voicing::orbitBars[idx];
    double cyclesPerSample = 0.0, phase = 0.0;
    if (s.sync)
    {
        const double qpb = finiteOr (s.quarterNotesPerBar, 4.0);
        // E.g. one bar of 4/4 is 4 quarters per turn; at ppq 10 the phase is frac(2.5) = 0.5, i.e.
        // 180 degrees.
        const double quartersPerTurn = bars * (qpb > 0.0 ? qpb : 4.0);
        cyclesPerSample = beatsPerSampleAt (s.bpm, sampleRate) / quartersPerTurn;
        if (s.playing && std::isfinite (ppqAtHopEnd))
            phase = frac (ppqAtHopEnd / quartersPerTurn);
        else
            phase = frac (orbitPhase + hopLength * cyclesPerSample);
    }
    else
    {
        // Unsynced, a turn lasts bars × 4 beats at 120 BPM. One bar takes 2 s, which is 96000
        // samples at 48 kHz.
        cyclesPerSample = 1.0 / (bars * 4.0 * 60.0 / 120.0 * sampleRate);
        phase = frac (orbitPhase + hopLength * cyclesPerSample);
    }
    if (! std::isfinite (phase))
        phase = 0.0;

    orbitPhase = phase;
    // The increment is in degrees per hop, which beginHop uses to predict the next angle.
    increment = cyclesPerSample * 360.0 * hopLength;
    return phase * 360.0;
}

void GyrelleEngine::place (float azimuth, float elevation, bool jump) noexcept
{
    speakerTable.clearTargets();
    // The pick's weights blend both the head responses and each ear's delay.
    const auto pick = head.bank.pick (-azimuth, elevation);
    earDelayTarget = {};
    for (int i = 0; i < pick.count; ++i)
    {
        const auto d = (size_t) pick.index[(size_t) i];
        const auto w = pick.weight[(size_t) i];
        speakerTable.setTarget ((int) d, w);
        earDelayTarget[0] += w * earDelays[2 * d];
        earDelayTarget[1] += w * earDelays[2 * d + 1];
    }

    const float cosElevation = std::cos (elevation * degToRad);
    const float x = std::sin (azimuth * degToRad) * cosElevation;
    // x runs from −1 to 1, so theta runs from 0 to π/2. At x = 0 both gains are 1; at x = 1 the
    // left gain is 0 and the right is 1.414.
    const float theta = (x + 1.0f) * (juce::MathConstants<float>::pi / 4.0f);
    panTargetL = juce::MathConstants<float>::sqrt2 * std::cos (theta);
    panTargetR = juce::MathConstants<float>::sqrt2 * std::sin (theta);

    const int rooms = (int) head.bank.rooms.size();
    for (int k = 0; k < std::min (roomStage.count(), rooms); ++k)
    {
        const float side = head.bank.rooms[(size_t) k].azimuth;
        const float c = cosElevation * std::cos ((-azimuth - side) * degToRad);
        // Each room's send follows how closely it faces the source. With 4 rooms, one facing it
        // exactly gets sqrt(2/4) ≈ 0.707, and one directly opposite gets 0.
        roomStage.setTarget (k, std::sqrt (std::max (0.0f, (c + 1.0f) / (float) rooms)));
    }

    if (jump)
    {
        speakerTable.jumpToTargets();
        panGainL = panTargetL;
        panGainR = panTargetR;
        earDelay = earDelayTarget;
        roomStage.jumpToTargets();
    }

    // Wraps the displayed azimuth into [−180, 180): 270 shows as −90.
    displayAzimuth.store (azimuth - std::floor ((azimuth + 180.0f) / 360.0f) * 360.0f, std::memory_order_relaxed);
    displayElevation.store (elevation, std::memory_order_relaxed);
}

void GyrelleEngine::endHop() noexcept
{
    // While an old head fades, the longer of the two tap counts is passed on.
    speakerTable.endHop (outgoing != nullptr ? std::max (maxTaps, outgoingTaps) : maxTaps);
    earDelay = earDelayTarget;
    panGainL = panTargetL;
    panGainR = panTargetR;
    roomStage.endHop();
}

//==============================================================================
// At a hop start, so every slot's weight ramp is whole: the speakers playing the old head fade
// out over this hop on the filters they hold while new ones fade in on the new head's, and the
// ear delays glide from the old blend to the new one, as for any move.
void GyrelleEngine::takeOfferedHead() noexcept
{
    if (outgoing != nullptr)
    {
        // Each hop start counts down the old head's fade. At zero it can be parked only in an
        // empty retired slot; otherwise it stays and the check repeats next hop. No new head is
        // taken meanwhile.
        if (--outgoingHops > 0)
            return;
        bnrl::EngineHead* none = nullptr;
        if (! retired.compare_exchange_strong (none, outgoing.get(), std::memory_order_acq_rel))
            return; // the last one has not been collected yet
        outgoing.release();
    }

    // A relaxed load first avoids an atomic exchange on each hop when nothing waits.
    if (offered.load (std::memory_order_relaxed) == nullptr)
        return;
    auto* next = offered.exchange (nullptr, std::memory_order_acq_rel);
    if (next == nullptr)
        return;
    if (! canPlay (*next))
    {
        ++refusals;
        // A refused head still goes through outgoing and retired, so it is freed off the audio
        // thread; refusals counts these.
        letGo (next, 1);
        return;
    }

    const int oldTaps = maxTaps;
    // After the swap, next holds the old head, which the retiring speakers still read during their
    // fade.
    std::swap (head, *next);
    maxTaps = head.set()->alignedMaxTaps;
    earDelays = head.set()->delays.data();
    speakerTable.setFilters (head.filters());
    speakerTable.retireAll();
    outgoingTaps = oldTaps;
    // The old head is kept long enough for the longest response to finish, plus two hops. With 512
    // taps and a 32-sample hop that is 16 + 2 = 18 hops.
    letGo (next, (std::max (oldTaps, maxTaps) + hopLength - 1) / hopLength + 2);
    ++changes;
}

bool GyrelleEngine::canPlay (const bnrl::EngineHead& next) const noexcept
{
    const auto* set = next.set();
    // A new head must match the prepared rate and onset, so every delay stays aligned. It must
    // also fit the prepared reaches, so nothing allocates, and keep the room count roomStage was
    // built for.
    return next.isReady() && std::abs (set->rate - sampleRate) < 1.0e-6 && set->onset == latency
           && set->alignedMaxTaps <= speakerReach && set->maxDelay <= delayReach
           && next.bank.rooms.size() == head.bank.rooms.size();
}

// Holds a head the audio thread no longer plays until no speaker reads it, then hands it on
// to be freed elsewhere.
void GyrelleEngine::letGo (bnrl::EngineHead* old, int hops) noexcept
{
    // outgoing is empty here, because takeOfferedHead either returns or releases it first, so this
    // reset frees nothing.
    outgoing.reset (old);
    outgoingHops = hops;
}
