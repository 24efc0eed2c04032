/*
 * Tests Version parsing, ordering and the search for a version inside an operating-system name.
 * Parsing trims whitespace, allows one leading v or V, and takes one to four dot-separated
 * numbers, dropping leading zeros. Comparison goes number by number, with missing parts counted as
 * zero.
 */
#include "update/UpdateList.h"

#include <gtest/gtest.h>

using orvane::update::Version;

TEST (Version, ParsesOnlyWellFormedNumbers)
{
    struct Case { const char* text; const char* parsed; };   // parsed == nullptr: refused
    // Seven digits in one part are refused while six are accepted, and a fifth part is refused.
    const Case cases[] = {
        { "1.2.3", "1.2.3" },    { "v1.2.3", "1.2.3" },    { "V2", "2" },
        { "  1.2.3 \n", "1.2.3" }, { "0", "0" },          { "1.2.3.4", "1.2.3.4" },
        { "007.10", "7.10" },    { "999999.1", "999999.1" },
        { "1..2", nullptr },     { ".1", nullptr },       { "1.", nullptr },
        { "1.2.3.4.5", nullptr }, { "1234567", nullptr }, { "1.x", nullptr },
        { "", nullptr },         { "v", nullptr },        { "-1", nullptr },
        { "1 .2", nullptr },     { "vv1", nullptr },      { "1.2-beta", nullptr },
    };

    for (auto& c : cases)
    {
        auto version = Version::parse (c.text);
        EXPECT_EQ (version.has_value(), c.parsed != nullptr) << "\"" << c.text << "\"";

        if (version && c.parsed != nullptr)
        {
            // toString gives the canonical form, without the v, the spaces or the leading zeros.
            EXPECT_EQ (version->toString(), juce::String (c.parsed)) << c.text;
        }
    }
}

TEST (Version, ComparesPartByPartWithMissingPartsAsZero)
{
    struct Case { const char* a; const char* b; int expected; };
    const Case cases[] = {
        { "2", "1.9.9", 1 },      { "1.0", "1", 0 },        { "1.2", "1.2.0", 0 },
        { "1.2", "1.2.1", -1 },   { "1.10", "1.9", 1 },     { "0.0.0.1", "0", 1 },
        { "1.2.3", "1.2.3", 0 },  { "3.0.0.0", "3.0.0.1", -1 },
    };

    for (auto& c : cases)
    {
        auto a = *Version::parse (c.a), b = *Version::parse (c.b);
        // Each pair is also checked reversed, so the result must flip sign; "1.10" beats "1.9"
        // because parts compare as numbers.
        EXPECT_EQ (a.compare (b), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ (b.compare (a), -c.expected) << c.b << " vs " << c.a;
    }
}

TEST (Version, FindsTheVersionInASystemName)
{
    using orvane::update::core_detail::versionInSystemName;
    // The version is the last word that starts with a digit.
    EXPECT_EQ (versionInSystemName ("Mac OSX 13.6.1")->toString(), "13.6.1");
    EXPECT_EQ (versionInSystemName ("macOS 14")->toString(), "14");
    EXPECT_FALSE (versionInSystemName ("Linux").has_value());
    EXPECT_FALSE (versionInSystemName ("").has_value());
    // The last word that starts with a digit decides, even if it is not a version.
    EXPECT_FALSE (versionInSystemName ("Windows 10 2H").has_value());
}
