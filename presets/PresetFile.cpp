#include "presets/PresetFile.h"

#include "plugin/PluginProcessor.h"
#include "update/Utf8Text.h"
#include <string>

namespace
{
const juce::String productCode { "Aurolen" };
const juce::String productName { "Gyrelle Aurolen" };
const juce::String valueCharacters { "0123456789.-+eE" };
const juce::String extensionCharacters { "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789" };

juce::String quoted (const juce::File& file) { return "\"" + file.getFileName() + "\""; }

// A strict reader for plain XML: one root element, quoted attributes, matching close tags, the
// predefined and numeric entities, comments and CDATA; declarations and processing instructions
// only before the root; nesting up to a small depth (a preset is two levels deep, a saved state four).
// The framework's parser is lenient, recursive and can loop forever on some malformed input, so
// only text this reader accepts is handed to it.
class PlainXmlReader
{
public:
    explicit PlainXmlReader (std::string textToRead) : s (std::move (textToRead)) {}

    bool readDocument()
    {
        skipSpace();
        for (;;)
        {
            if (startsWith ("<?"))
            {
                if (! skipPast ("?>"))
                    return false;
            }
            else if (startsWith ("<!--"))
            {
                if (! skipComment())
                    return false;
            }
            else
                break;
            skipSpace();
        }
        if (! readElement (1))
            return false;
        skipSpace();
        while (startsWith ("<!--"))
        {
            if (! skipComment())
                return false;
            skipSpace();
        }
        return p == s.size();
    }

private:
    static constexpr int deepestNesting = 32;

    bool readElement (int depth)
    {
        std::string name;
        if (depth > deepestNesting || ! eat ('<') || ! readName (name))
            return false;

        for (;;)
        {
            const bool spaced = skipSpace();
            if (startsWith ("/>"))
            {
                p += 2;
                return true;
            }
            if (eat ('>'))
                break;
            std::string attribute;
            if (! spaced || ! readName (attribute))
                return false;
            skipSpace();
            if (! eat ('='))
                return false;
            skipSpace();
            if (! readQuotedValue())
                return false;
        }
        return readContent (name, depth);
    }

    bool readContent (const std::string& name, int depth)
    {
        while (p < s.size())
        {
            if (startsWith ("</"))
            {
                p += 2;
                std::string closing;
                if (! readName (closing) || closing != name)
                    return false;
                skipSpace();
                return eat ('>');
            }
            if (startsWith ("<!--"))
            {
                if (! skipComment())
                    return false;
            }
            else if (startsWith ("<![CDATA["))
            {
                if (! skipPast ("]]>"))
                    return false;
            }
            else if (s[p] == '<')
            {
                if (! readElement (depth + 1))
                    return false;
            }
            else if (s[p] == '&')
            {
                if (! readEntity())
                    return false;
            }
            else
                ++p;
        }
        return false;
    }

    bool readQuotedValue()
    {
        if (p >= s.size() || (s[p] != '"' && s[p] != '\''))
            return false;
        const char quote = s[p++];
        while (p < s.size() && s[p] != quote)
        {
            if (s[p] == '<')
                return false;
            if (s[p] == '&')
            {
                if (! readEntity())
                    return false;
            }
            else
                ++p;
        }
        return eat (quote);
    }

    bool readEntity()
    {
        ++p; // '&'
        if (eat ('#'))
        {
            const bool hex = eat ('x');
            long value = 0;
            size_t digits = 0;
            for (; p < s.size() && digits < 8; ++p, ++digits)
            {
                const int d = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) s[p])
                                  : (s[p] >= '0' && s[p] <= '9' ? s[p] - '0' : -1);
                if (d < 0)
                    break;
                value = value * (hex ? 16 : 10) + d;
            }
            return digits > 0 && value > 0 && value <= 0x10ffff && eat (';');
        }
        for (const char* name : { "amp;", "lt;", "gt;", "quot;", "apos;" })
        {
            if (startsWith (name))
            {
                p += std::strlen (name);
                return true;
            }
        }
        return false;
    }

    bool readName (std::string& name)
    {
        const auto isStart = [] (char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':'; };
        const auto isPart = [&] (char c) { return isStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; };
        const auto start = p;
        if (p >= s.size() || ! isStart (s[p]))
            return false;
        while (p < s.size() && isPart (s[p]))
            ++p;
        name = s.substr (start, p - start);
        return true;
    }

    bool skipComment()
    {
        p += 4;
        return skipPast ("-->");
    }

    bool skipPast (const char* terminator)
    {
        const auto at = s.find (terminator, p);
        if (at == std::string::npos)
            return false;
        p = at + std::strlen (terminator);
        return true;
    }

    bool skipSpace()
    {
        const auto start = p;
        while (p < s.size() && (s[p] == ' ' || s[p] == '\t' || s[p] == '\r' || s[p] == '\n'))
            ++p;
        return p > start;
    }

    bool startsWith (const char* text) const { return s.compare (p, std::strlen (text), text) == 0; }

    bool eat (char c)
    {
        if (p < s.size() && s[p] == c)
        {
            ++p;
            return true;
        }
        return false;
    }

    const std::string s;
    size_t p = 0;
};
} // namespace

bool BNRLPresetFile::isSafeToParse (const juce::String& text)
{
    return PlainXmlReader (text.toStdString()).readDocument();
}

juce::File BNRLPresetFile::defaultFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("Orvane")
        .getChildFile ("Aurolen")
        .getChildFile ("Presets");
}

juce::File BNRLPresetFile::ensureDefaultFolder()
{
    auto folder = defaultFolder();
    folder.createDirectory();
    return folder;
}

bool BNRLPresetFile::hasPresetExtension (const juce::File& file)
{
    return file.getFileExtension().equalsIgnoreCase (extension);
}

juce::File BNRLPresetFile::withExtension (const juce::File& file)
{
    if (file == juce::File())
        return {};
    if (hasPresetExtension (file))
        return file;

    const auto ext = file.getFileExtension();
    const bool replaceable = ext.length() >= 2 && ext.length() <= 16
                             && ext.substring (1).containsOnly (extensionCharacters);
    const auto base = replaceable ? file.getFileNameWithoutExtension() : file.getFileName();
    return file.getSiblingFile (base + extension);
}

juce::String BNRLPresetFile::suggestedFileName (const juce::String& presetName)
{
    const auto own = presetName.fromLastOccurrenceOf (" / ", false, false).trim();
    const auto legal = juce::File::createLegalFileName (own);
    return legal.isEmpty() ? juce::String (fallbackFileName) : legal;
}

BNRLPresetFile::Outcome BNRLPresetFile::failed (const juce::File& file, const juce::String& message)
{
    return { false, message, file };
}

BNRLPresetFile::Outcome BNRLPresetFile::save (BNRLProcessor& processor, const juce::File& chosen)
{
    const auto file = withExtension (chosen);
    if (file == juce::File())
        return failed (file, "No file was chosen.");

    auto xml = processor.userPresetXml();
    if (xml == nullptr)
        return failed (file, "The settings could not be read.");

    const auto presetName = file.getFileNameWithoutExtension();
    xml->setAttribute ("product", productCode);
    xml->setAttribute ("productName", productName);
    xml->setAttribute ("presetFormat", 1);
    xml->setAttribute ("presetName", presetName);

    const auto folder = file.getParentDirectory();
    if (! folder.isDirectory() && (folder.createDirectory().failed() || ! folder.isDirectory()))
        return failed (file, "The folder " + folder.getFullPathName() + " could not be created.");

    if (! writeReplacing (*xml, file))
        return failed (file, "The preset could not be written to " + file.getFullPathName()
                                 + ". Check that the folder is not read-only.");

    processor.userPresetName = presetName;
    return { true, {}, file };
}

bool BNRLPresetFile::writeReplacing (const juce::XmlElement& xml, const juce::File& file)
{
    // Written beside the target and renamed over it, so a failed or interrupted save leaves the
    // old preset intact. The hidden name keeps a stray temporary file out of the preset menu.
    if (file.isDirectory())
        return false;
    juce::TemporaryFile temp (file, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temp.getFile());
        if (! out.openedOk())
            return false;
        xml.writeTo (out, {});
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temp.getFile().replaceFileIn (file);
}

bool BNRLPresetFile::isComplete (const juce::XmlElement& root, const juce::String& text)
{
    const auto trimmed = text.trimEnd();
    return trimmed.endsWith ("</" + root.getTagName() + ">")
           || (root.getNumChildElements() == 0 && trimmed.endsWith ("/>"));
}

int BNRLPresetFile::countUsableSettings (const juce::XmlElement& root)
{
    int count = 0;
    for (const auto* child : root.getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase ("PARAM") || child->getStringAttribute ("id").isEmpty()
            || ! child->hasAttribute ("value"))
            continue;
        const auto value = child->getStringAttribute ("value").trim();
        if (value.isNotEmpty() && value.containsOnly (valueCharacters))
            ++count;
    }
    return count;
}

BNRLPresetFile::Outcome BNRLPresetFile::check (const juce::File& file, std::unique_ptr<juce::XmlElement>* xmlOut)
{
    const auto name = quoted (file);

    if (! hasPresetExtension (file))
        return failed (file, name + " is not a " + productName + " preset. " + productName + " presets end in "
                                 + extension + ".");
    if (! file.existsAsFile())
        return failed (file, name + " could not be found.");

    const auto size = file.getSize();
    if (size <= 0 || size > largestFileBytes)
        return failed (file, name + " is " + (size <= 0 ? "empty" : "too large to be a preset")
                                 + ", so it was not loaded.");

    juce::MemoryBlock bytes;
    const auto text = file.loadFileAsData (bytes) ? Utf8Text::decode (bytes).value_or (juce::String()) : juce::String();
    std::unique_ptr<juce::XmlElement> root;
    if (isSafeToParse (text))
        root = juce::XmlDocument::parse (text);
    if (root == nullptr || ! isComplete (*root, text))
        return failed (file, name + " is damaged or incomplete, so it was not loaded.");

    const auto product = root->getStringAttribute ("product");
    if (! root->getTagName().equalsIgnoreCase (productCode) || (product.isNotEmpty() && product != productCode))
    {
        const auto otherName = root->getStringAttribute ("productName", product);
        return failed (file, name + " is "
                                 + (otherName.isNotEmpty() ? "a preset for " + otherName
                                                           : "not a " + productName + " preset")
                                 + ", so it was not loaded.");
    }

    if (countUsableSettings (*root) == 0)
        return failed (file, name + " has no " + productName + " settings in it, so it was not loaded.");

    if (xmlOut != nullptr)
        *xmlOut = std::move (root);
    return { true, {}, file };
}

BNRLPresetFile::Outcome BNRLPresetFile::load (BNRLProcessor& processor, const juce::File& file)
{
    std::unique_ptr<juce::XmlElement> xml;
    auto outcome = check (file, &xml);
    if (! outcome.ok)
        return outcome;

    if (! processor.loadUserPresetState (*xml, file.getFileNameWithoutExtension()))
        return failed (file, quoted (file) + " is not a " + productName + " preset, so it was not loaded.");
    return outcome;
}
