#pragma once

// One block's parameter values and host transport, as the processor hands them to the engine.
struct GyrelleSettings
{
    float direction = 0.0f;  // degrees, 0 ahead, positive to the right
    float height = 0.0f;     // degrees, positive up
    int orbit = 0;           // 0 off, then 1/4, 1/2, 1, 2, 4, 8 bars
    bool sync = true;
    float room = 0.0f;
    float focus = 1.0f;      // 0 plain pan .. 1 fully binaural
    float mix = 1.0f;
    float inputDb = 0.0f;
    float outputDb = 0.0f;
    bool bypass = false;

    bool playing = false;    // valid only together with ppq
    double ppq = 0.0;
    double bpm = 0.0;        // 0 when the host gives no tempo
    double quarterNotesPerBar = 4.0;
};
