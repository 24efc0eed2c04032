/*
 * Parses the command-line arguments into RenderOptions and holds the help text. parse resets the
 * object and separates file names from options, with everything after a bare -- counting as a
 * file. It hands each option to takeOption with either its inline =value or the next argument,
 * then checks the counts and combinations that can only be judged once every argument is seen.
 * takeOption handles flags, parameter IDs and named options, checking each value's format and
 * range, and passes --automate on to takeAutomation, which splits one lane into its points. The
 * first failure stops parsing with one sentence in error.
 */
#include "tools/aurolen-render/RenderOptions.h"

#include "presets/DecimalText.h"
#include "plugin/Parameters.h"
#include <cmath>

namespace
{
// The match is exact, case included.
bool isParameterId (const juce::String& name)
{
    for (auto* id : BNRLParams::ids)
        if (name == id)
            return true;
    return false;
}

// The whole text must be one finite decimal number.
bool readNumber (const juce::String& text, double& result)
{
    // result is left untouched when the text is not a number.
    const auto value = DecimalText::wholeNumber (text);
    if (value)
        result = *value;
    return value.has_value();
}

// Only digits are allowed after trimming, so signs, decimal points and inner spaces fail; the
// nine-digit cap keeps getIntValue within int before the range check. Example: " 8 " gives 8,
// while "-1" and "8.0" fail.
bool readWholeNumber (const juce::String& text, int low, int high, int& result)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789") || trimmed.length() > 9)
        return false;
    const int value = trimmed.getIntValue();
    if (value < low || value > high)
        return false;
    result = value;
    return true;
}

// value & (value - 1) clears the lowest set bit, so it is zero only for powers of two: 8 & 7 is 0,
// but 6 & 5 is 4.
bool isPowerOfTwoUpTo64 (int value)
{
    return value >= 1 && value <= 64 && (value & (value - 1)) == 0;
}

juce::String quoted (const juce::String& text) { return "\"" + text + "\""; }
} // namespace

bool RenderOptions::parse (const juce::StringArray& args, juce::String& error)
{
    *this = RenderOptions();
    juce::StringArray files;
    bool optionsEnded = false;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // An argument is a file when options have ended, when it lacks a leading --, or when it is
        // a bare --. The first bare -- only ends the options, and any later one counts as a file.
        if (optionsEnded || ! arg.startsWith ("--") || arg == "--")
        {
            if (arg == "--" && ! optionsEnded)
                optionsEnded = true;
            else
                files.add (arg);
            continue;
        }

        // Only the first = splits, so --automate=direction=0:0 gives the name automate and the
        // value direction=0:0.
        auto name = arg.substring (2);
        juce::String inlineValue;
        const bool hasInline = name.containsChar ('=');
        if (hasInline)
        {
            inlineValue = name.fromFirstOccurrenceOf ("=", false, false);
            name = name.upToFirstOccurrenceOf ("=", false, false);
        }

        // Without an inline value, the next argument is offered even if it looks like an option;
        // takeOption decides whether to use it, and the index skips that argument only then.
        const juce::String* value = hasInline ? &inlineValue : (i + 1 < args.size() ? &args.getReference (i + 1) : nullptr);
        bool usedValue = false;
        if (! takeOption (name, value, usedValue, error))
            return false;
        // A flag such as --playing=yes is refused here, because flags never use their value.
        if (hasInline && ! usedValue)
        {
            error = "The option --" + name + " takes no value.";
            return false;
        }
        if (usedValue && ! hasInline)
            ++i;
    }

    // Help returns before the file checks, so --help on its own succeeds.
    if (help)
        return true;

    if (files.size() < 2)
    {
        error = "Give an input file and an output file: aurolen-render IN OUT [options] (see --help).";
        return false;
    }
    if (files.size() > 2)
    {
        error = "Only two file names are expected, IN and OUT, but " + quoted (files[2]) + " was given as well.";
        return false;
    }
    input = files[0];
    output = files[1];

    if (presetName.isNotEmpty() && presetFile.isNotEmpty())
    {
        error = "Give either --preset or --preset-file, not both.";
        return false;
    }
    // This runs after every option is read, so --hrtf-eq and --hrtf may come in either order.
    if (! hrtfEqualised && hrtfFile.isEmpty())
    {
        error = "--hrtf-eq applies to a head given with --hrtf FILE.sofa.";
        return false;
    }
    return true;
}

bool RenderOptions::takeOption (const juce::String& name, const juce::String* value, bool& usedValue,
                                juce::String& error)
{
    // The three flags take no value: usedValue stays false, so parse neither consumes the next
    // argument nor accepts an inline value for them.
    for (auto [flag, member] : { std::pair { "help", &help }, { "playing", &playing }, { "float", &floatOutput } })
    {
        if (name == flag)
        {
            *member = true;
            return true;
        }
    }

    // The name is checked before the value, so an unknown option is reported even when it is the
    // last argument.
    const bool known = isParameterId (name)
                       || juce::StringArray { "preset", "preset-file", "automate", "bpm", "time-signature", "start-ppq", "block-size",
                                                     "hrtf", "hrtf-eq" }
                              .contains (name);
    if (! known)
    {
        error = "Unknown option " + quoted ("--" + name) + "; run aurolen-render --help for the options.";
        return false;
    }
    if (value == nullptr)
    {
        error = "The option --" + name + " needs a value.";
        return false;
    }
    usedValue = true;
    const auto& text = *value;

    // Parameter values are kept as raw text in the order given; a repeated parameter adds another
    // entry.
    if (isParameterId (name))
    {
        parameterTexts.emplace_back (name, text);
        return true;
    }
    if (name == "automate")
        return takeAutomation (text, error);
    if (name == "preset")
    {
        // The preset name is trimmed, but file names are kept exactly as given.
        presetName = text.trim();
        if (presetName.isEmpty())
            error = "The option --preset needs a preset name.";
        return presetName.isNotEmpty();
    }
    if (name == "preset-file")
    {
        presetFile = text;
        if (presetFile.isEmpty())
            error = "The option --preset-file needs a file name.";
        return presetFile.isNotEmpty();
    }
    if (name == "hrtf")
    {
        hrtfFile = text;
        if (hrtfFile.isEmpty())
            error = "The option --hrtf needs a SOFA file name.";
        return hrtfFile.isNotEmpty();
    }
    if (name == "hrtf-eq")
    {
        // The text is compared after trimming and ignoring case; any text other than none or
        // diffuse is refused.
        hrtfEqualised = text.trim().equalsIgnoreCase ("diffuse");
        if (hrtfEqualised || text.trim().equalsIgnoreCase ("none"))
            return true;
        error = "--hrtf-eq must be none or diffuse, not " + quoted (text) + ".";
        return false;
    }
    if (name == "bpm")
    {
        // Example: 0.5 and 1000 are refused, while 1 and 999 pass.
        if (readNumber (text, bpm) && bpm >= 1.0 && bpm <= 999.0)
            return true;
        error = "--bpm must be a tempo from 1 to 999, not " + quoted (text) + ".";
        return false;
    }
    if (name == "time-signature")
    {
        // Example: 6/8 splits into 6 and 8, which passes. 7/12 fails because 12 is not a power of
        // two, and 3/4/4 fails because 4/4 is not all digits.
        const auto top = text.upToFirstOccurrenceOf ("/", false, false);
        const auto bottom = text.fromFirstOccurrenceOf ("/", false, false);
        if (text.containsChar ('/') && readWholeNumber (top, 1, 64, numerator)
            && readWholeNumber (bottom, 1, 64, denominator) && isPowerOfTwoUpTo64 (denominator))
            return true;
        error = "--time-signature must look like 6/8: a numerator from 1 to 64 over 1, 2, 4, 8, 16, 32 or 64, not "
                + quoted (text) + ".";
        return false;
    }
    if (name == "start-ppq")
    {
        // Any finite position within a billion quarter notes either way passes, negative ones
        // included.
        if (readNumber (text, startPpq) && std::abs (startPpq) <= 1.0e9)
            return true;
        error = "--start-ppq must be a position in quarter notes, such as 0 or 16, not " + quoted (text) + ".";
        return false;
    }
    // block-size
    if (readWholeNumber (text, 1, maxBlockSize, blockSize))
        return true;
    // Only block-size reaches this point, since every other known name has returned above.
    error = "--block-size must be a whole number of samples from 1 to " + juce::String (maxBlockSize) + ", not "
            + quoted (text) + ".";
    return false;
}

// ID=TIME:VALUE,TIME:VALUE,... with times in seconds, from 0 and never going back.
bool RenderOptions::takeAutomation (const juce::String& text, juce::String& error)
{
    // Example: direction=0:0,2:-90 gives the id direction and the points (0, "0") and (2, "-90").
    AutomationLane lane;
    lane.id = text.upToFirstOccurrenceOf ("=", false, false).trim();
    // The id is trimmed; a text with no =, or with nothing before it, is refused.
    if (! text.containsChar ('=') || lane.id.isEmpty())
    {
        error = "--automate needs ID=TIME:VALUE,TIME:VALUE,... (for example direction=0:0,2:-90), not " + quoted (text) + ".";
        return false;
    }
    if (! isParameterId (lane.id))
    {
        error = "--automate names " + quoted (lane.id) + ", which is not a parameter ID (direction, height, orbit, sync, "
                "room, focus, mix, input, output, bypass).";
        return false;
    }
    // Each parameter may have only one lane, which keeps all of its points in one time-ordered
    // list.
    for (const auto& lanePresent : automation)
    {
        if (lanePresent.id == lane.id)
        {
            error = "--automate " + lane.id + " is given twice; put all of its points in one option.";
            return false;
        }
    }

    // Points are split at commas, so a value cannot itself contain a comma.
    auto items = juce::StringArray::fromTokens (text.fromFirstOccurrenceOf ("=", false, false), ",", "");
    for (const auto& item : items)
    {
        AutomationPoint point;
        // Only the first colon separates time from value; the value stays as text and is checked
        // against the parameter later.
        point.text = item.fromFirstOccurrenceOf (":", false, false).trim();
        const auto time = item.upToFirstOccurrenceOf (":", false, false);
        if (! item.containsChar (':') || point.text.isEmpty() || ! readNumber (time, point.seconds))
        {
            error = "--automate " + lane.id + " has the point " + quoted (item.trim())
                    + ", which is not TIME:VALUE with a time in seconds (for example 2:-90).";
            return false;
        }
        // Times are limited to the range 0 through one million seconds.
        if (point.seconds < 0.0 || point.seconds > 1.0e6)
        {
            error = "--automate " + lane.id + " has the time " + quoted (time.trim())
                    + "; times are seconds from 0 on.";
            return false;
        }
        // Equal times pass, so two points at the same second make an instant jump; only going back
        // in time is refused.
        if (! lane.points.empty() && point.seconds < lane.points.back().seconds)
        {
            error = "--automate " + lane.id + " goes back in time from " + juce::String (lane.points.back().seconds)
                    + " s to " + juce::String (point.seconds) + " s; give its points in time order.";
            return false;
        }
        lane.points.push_back (point);
    }
    // Reached when the list after = yields no items.
    if (lane.points.empty())
    {
        error = "--automate " + lane.id + " has no points; give at least one TIME:VALUE.";
        return false;
    }
    automation.push_back (std::move (lane));
    return true;
}

// The help lists every option takeOption accepts; its last line gives the order in which they
// apply: parameters after the preset, automation over both.
juce::String RenderOptions::usage()
{
    // The text is UTF-8 (degree signs); a plain char pointer would be read as Latin-1.
    return juce::String::fromUTF8 ("Usage: aurolen-render IN OUT [options]\n"
           "Renders IN (WAV, AIFF or FLAC, mono or stereo) through Gyrelle Aurolen into OUT, a stereo WAV\n"
           "at the input's sample rate (24-bit unless --float).\n"
           "\n"
           "Parameters, with the texts a host accepts:\n"
           "  --direction TEXT     -180..180 degrees: 0, FRONT, BEHIND, \"90° RIGHT\", \"30 LEFT\", -45\n"
           "  --height TEXT        -40..90 degrees: LEVEL, OVERHEAD, \"30° UP\", \"20 DOWN\"\n"
           "  --orbit TEXT         Off, \"1/4 bar\", \"1/2 bar\", \"1 bar\", \"2 bars\", \"4 bars\", \"8 bars\"\n"
           "  --sync on|off        orbit follows the transport (on) or runs as at 120 BPM (off)\n"
           "  --room PERCENT       0..100, e.g. 40 or \"40 %\"\n"
           "  --focus PERCENT      100 = headphones, 0 = speakers\n"
           "  --mix PERCENT        dry/wet\n"
           "  --input DB           -24..24, e.g. -6 or \"+3.5 dB\"\n"
           "  --output DB          -24..24\n"
           "  --bypass on|off\n"
           "Presets:\n"
           "  --preset NAME        factory preset, e.g. Init, \"Fast Spin\", \"Place / Left Ear\"\n"
           "  --preset-file FILE   a .aurolenpreset file\n"
           "Head:\n"
           "  --hrtf FILE.sofa     render through this head (SOFA, SimpleFreeFieldHRIR) instead of the built-in one\n"
           "  --hrtf-eq none       the head as measured, without diffuse-field equalisation (default: diffuse)\n"
           "Automation (one option per parameter; times in seconds, values as above):\n"
           "  --automate ID=TIME:VALUE,TIME:VALUE,...\n"
           "                       e.g. --automate direction=0:0,2:-90 --automate room=0:0,4:60\n"
           "Transport (what the plug-in is told about the host):\n"
           "  --bpm N              tempo, default 120\n"
           "  --time-signature N/D default 4/4\n"
           "  --playing            transport running; without it the transport is stopped\n"
           "  --start-ppq N        position of the first sample in quarter notes, default 0\n"
           "Rendering:\n"
           "  --block-size N       samples per processing block, default 512\n"
           "  --float              write 32-bit float instead of 24-bit\n"
           "  --help               this text\n"
           "Parameters given on the command line apply after the preset; automation applies over both.\n");
}
