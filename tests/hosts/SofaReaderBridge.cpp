// Stand-in for the SOFA reader until it lands: libmysofa's own reading of a file held in memory.
#include "dsp/SofaReader.h"

#include <mysofa.h>

#include <cmath>
#include <memory>

namespace bnrl
{
// Reads a SOFA file held in memory into out; on refusal out is left empty and error holds the
// message.
bool SofaReader::read (const void* data, size_t size, Measurements& out, std::string& error)
{
    out = {};
    int err = 0;
    // The deleter frees the loaded data on every return path, including the refusal below.
    std::unique_ptr<MYSOFA_HRTF, void (*) (MYSOFA_HRTF*)> sofa (
        mysofa_load_data (static_cast<const char*> (data), size, &err), mysofa_free);
    // Needs exactly two receivers, taken as left and right, and at least one sampling rate.
    if (sofa == nullptr || err != MYSOFA_OK || sofa->R != 2 || sofa->DataSamplingRate.elements < 1)
    {
        error = "The file is not a SOFA file this reader can use.";
        return false;
    }
    // After conversion, each source position is azimuth, elevation and distance, with the angles
    // in degrees.
    mysofa_tospherical (sofa.get());
    out.rate = sofa->DataSamplingRate.values[0];
    const auto taps = sofa->N;
    for (unsigned m = 0; m < sofa->M; ++m)
    {
        // DataIR holds the left taps and then the right taps for each measurement.
        const auto* ir = sofa->DataIR.values + (size_t) m * 2 * taps;
        Response r;
        // Folds azimuth into [0, 360): -90 becomes -90 + 360 = 270.
        r.azimuth = std::fmod (std::fmod ((double) sofa->SourcePosition.values[3 * m], 360.0) + 360.0, 360.0);
        r.elevation = sofa->SourcePosition.values[3 * m + 1];
        r.left.assign (ir, ir + taps);
        r.right.assign (ir + taps, ir + 2 * taps);
        out.responses.push_back (std::move (r));
    }
    return true;
}
} // namespace bnrl
