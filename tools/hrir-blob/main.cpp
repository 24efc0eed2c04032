// Builds the plug-in's built-in HRIR blob from the MIT Media Lab KEMAR measurements
// (Bill Gardner and Keith Martin) as shipped in SOFA form by libmysofa.
//
//   hrir_blob [sofa-file] [output-file]
//   hrir_blob --held-out [sofa-file]    how well each alignment predicts left-out measurements
//
// The output is byte-for-byte reproducible; a test regenerates it and compares it with the
// committed copy in resources/.

#include "BuiltInSet.h"
#include "HeldOutCheck.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
const char* defaultSofa = "/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa";

int fail (const std::string& message)
{
    std::fprintf (stderr, "hrir_blob: %s\n", message.c_str());
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc > 1 && std::strcmp (argv[1], "--held-out") == 0)
    {
        std::string error;
        if (! HeldOutCheck::run (argc > 2 ? argv[2] : defaultSofa, error))
            return fail (error);
        return 0;
    }

    const std::string sofaPath = argc > 1 ? argv[1] : defaultSofa;
    const std::string outPath = argc > 2 ? argv[2] : "mit-kemar-48k.bin";

    BuiltInSet set;
    std::string error, summary;
    if (! set.make (sofaPath, error) || ! set.write (outPath, error, summary))
        return fail (error);
    std::printf ("%s: %s\n", outPath.c_str(), summary.c_str());
    return 0;
}
