#pragma once

#include "dsp/EngineHead.h"
#include "dsp/FirstOrderHighPass.h"
#include "dsp/FractionalDelay.h"
#include "dsp/GyrelleSettings.h"
#include "dsp/HrirBank.h"
#include "dsp/LevelFollower.h"
#include "dsp/PeakLimiter.h"
#include "dsp/Room.h"
#include "dsp/SampleDelay.h"
#include "dsp/Speakers.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

// The whole audio path: input clean-up and fold-down with loudness compensation, virtual
// speakers at a direction that can orbit round the head, a small room, a crossfade against
// plain panning, output gain, a limiter, a latency-aligned dry/wet mix and a click-free bypass.
class GyrelleEngine
{
public:
    static constexpr int hopLength = bnrl::Speakers::hopLength;
    static constexpr float outputCeiling = 0.8912509f; // -1 dBFS

    // Loads the given data blob (null or empty leaves the engine without data). The bank parses
    // it at once, so the bytes need not outlive the engine.
    GyrelleEngine (const void* blob, size_t size);
    ~GyrelleEngine();

    // Preparation thread, audio stopped.
    void prepare (double sampleRate, int maxBlockSize, int numInputChannels);
    void reset();
    // Audio thread: processes channels 0 and 1 in place.
    void process (juce::AudioBuffer<float>& buffer, const GyrelleSettings& settings) noexcept;

    // Any thread but the audio thread: offers a head prepared at the rate the engine runs at.
    // The audio thread changes to it between blocks, crossfading over one hop, and hands the
    // head it played before back through releaseRetiredHeads(); an offer not yet taken is
    // replaced. prepare() installs a waiting offer at once, at the new rate.
    void offerHead (std::unique_ptr<bnrl::EngineHead> head);
    // Any thread but the audio thread: frees what the audio thread has let go of.
    void releaseRetiredHeads();
    // Heads taken so far, and offers the audio thread could not play (other rate, timing or length).
    int headChanges() const noexcept { return changes.load(); }
    int headsRefused() const noexcept { return refusals.load(); }

    int latencySamples() const noexcept { return latency; }
    bool isReady() const noexcept { return ready; }

    // Published for the editor: positions are read, peaks taken by exchanging with 0.
    std::atomic<float> displayAzimuth { 0.0f }, displayElevation { 0.0f };
    std::atomic<float> inputPeakL { 0.0f }, inputPeakR { 0.0f };
    std::atomic<float> outputPeakL { 0.0f }, outputPeakR { 0.0f };

    // Read-only views of the moving parts, for inspection.
    struct Motion
    {
        bool placed = false;
        double orbitAngle = 0.0, orbitPhase = 0.0;
        float smoothedDirection = 0.0f, smoothedHeight = 0.0f;
        float panGainL = 1.0f, panGainR = 1.0f, panTargetL = 1.0f, panTargetR = 1.0f;
        int hopPos = 0;
    };
    Motion motion() const noexcept;
    const bnrl::Speakers& speakers() const noexcept { return speakerTable; }
    const bnrl::Room& room() const noexcept { return roomStage; }
    const bnrl::HrirBank& hrirBank() const noexcept { return head.bank; }
    float compensationDb() const noexcept { return compensation.getCurrentValue(); }

private:
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    static bnrl::HrirBank loadedBank (const void* blob, size_t size);
    void buildFilters();
    void prepareProcessors();

    void runBlock (float* x0, float* x1, int n, const GyrelleSettings& settings, double ppqStart, double beatsPerSample) noexcept;
    void setTargets (const GyrelleSettings& settings) noexcept;
    void snapToTargets() noexcept;
    void cleanInput (float* x0, float* x1, int n) noexcept;
    void foldDown (float* x0, float* x1, int n) noexcept;
    float nextCompensationDb (float left, float right, float mono) noexcept;
    void runHops (int n, const GyrelleSettings& settings, double ppqStart, double beatsPerSample) noexcept;
    void focusStage (int n) noexcept;
    void limit (int n) noexcept;
    void mixAndBypass (float* x0, float* x1, int n) noexcept;

    void takeOfferedHead() noexcept;
    bool canPlay (const bnrl::EngineHead& next) const noexcept;
    void letGo (bnrl::EngineHead* old, int hops) noexcept;
    void beginHop (const GyrelleSettings& settings, double ppqAtHopEnd) noexcept;
    double orbitTarget (const GyrelleSettings& settings, double ppqAtHopEnd, double& increment) noexcept;
    void place (float azimuth, float elevation, bool jump) noexcept;
    void delayEars (float* left, float* right, int n) noexcept;
    void endHop() noexcept;

    bnrl::EngineHead head;
    bnrl::Speakers speakerTable;
    int maxTaps = 0;

    // Head changes: offered by another thread, taken at a hop start; the old head stays alive
    // (outgoing) while slots fading out still read its filters, then waits in retired.
    std::atomic<bnrl::EngineHead*> offered { nullptr }, retired { nullptr };
    std::unique_ptr<bnrl::EngineHead> outgoing;
    int outgoingHops = 0, outgoingTaps = 0;
    int speakerReach = 0;   // longest filter the speakers were prepared for
    float delayReach = 0.0f; // longest ear delay the lines were prepared for
    std::atomic<int> changes { 0 }, refusals { 0 };

    // The speakers play time-aligned responses; each ear's sum then passes a delay that is the
    // weight-blended delay of the picked directions, stepped per hop and gliding within it.
    const float* earDelays = nullptr; // 2d left, 2d + 1 right, from the prepared set
    std::array<bnrl::FractionalDelay, 2> earDelayLine;
    std::array<float, 2> earDelay {}, earDelayTarget {};

    double sampleRate = 48000.0;
    int numInputs = 2;
    int maxBlock = 512;
    int latency = 0;
    bool ready = false;
    bool silent = false; // prepared for a rate beyond HrirBank::highestRate

    int hopPos = 0;
    bool placed = false;
    double orbitAngle = 0.0, orbitPhase = 0.0;
    float smoothedDirection = 0.0f, smoothedHeight = 0.0f;
    float panGainL = 1.0f, panGainR = 1.0f, panTargetL = 1.0f, panTargetR = 1.0f;

    bnrl::LevelFollower inputFollower, monoFollower;
    Smoother compensation;
    int compensationSteps = 0;
    bool compensationSet = false;

    Smoother roomAmount, roomNorm, shelfDepth, focusAmount, mixAmount, activeAmount, dryOutGain;

    juce::dsp::Gain<float> inputGain, outputGain;
    bnrl::PeakLimiter limiter;
    bnrl::FirstOrderHighPass shelfFilter, monoDcFilter, outDcFilter;
    bnrl::SampleDelay panDelay, dryDelay, rawDelay;

    bnrl::Room roomStage;

    juce::AudioBuffer<float> rawCopy, gainedCopy, wet, pan;
    std::vector<float> monoComp, shaped, delayedShaped;
    int outSnapCount = 0;
    bool snapSmoothers = true;

    JUCE_DECLARE_NON_COPYABLE (GyrelleEngine)
};
