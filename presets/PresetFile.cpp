/*
 * Saves and loads preset files. save fixes the target name, stamps the root with product
 * attributes and a preset name taken from the file, creates the folder and writes through a
 * temporary file. check applies a fixed sequence of gates: extension, existence, a size bound,
 * UTF-8 decoding, the strict XML check, a closing root tag, a matching product, and at least one
 * usable PARAM. Each failure returns an Outcome with a message for the user. load runs check and
 * passes the root and the file's stem to the caller's Apply callback.
 */
#include "presets/PresetFile.h"

#include "presets/PlainXmlReader.h"
#include "update/Utf8Text.h"

namespace
{
const juce::String productCode { "Aurolen" };
const juce::String productName { "Gyrelle Aurolen" };
// The only characters a PARAM value may hold to count as usable.
const juce::String valueCharacters { "0123456789.-+eE" };
const juce::String extensionCharacters { "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789" };

juce::String quoted (const juce::File& file) { return "\"" + file.getFileName() + "\""; }
} // namespace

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
    // The result of createDirectory is not checked; the folder is returned either way.
    folder.createDirectory();
    return folder;
}

bool BNRLPresetFile::hasPresetExtension (const juce::File& file)
{
    return file.getFileExtension().equalsIgnoreCase (extension);
}

juce::File BNRLPresetFile::withExtension (const juce::File& file)
{
    // An empty File stays empty, which save reports as no file chosen.
    if (file == juce::File())
        return {};
    if (hasPresetExtension (file))
        return file;

    const auto ext = file.getFileExtension();
    // getFileExtension includes the dot, so 1 to 15 letters or digits follow it. "Warm.txt"
    // becomes "Warm" plus the preset extension, while "Take 2.final mix" (with a space) keeps its
    // whole name.
    const bool replaceable = ext.length() >= 2 && ext.length() <= 16
                             && ext.substring (1).containsOnly (extensionCharacters);
    const auto base = replaceable ? file.getFileNameWithoutExtension() : file.getFileName();
    return file.getSiblingFile (base + extension);
}

juce::String BNRLPresetFile::suggestedFileName (const juce::String& presetName)
{
    // Keeps the part after the last " / ": "Bass / Deep Sub" gives "Deep Sub"; without the
    // separator the whole name is used.
    const auto own = presetName.fromLastOccurrenceOf (" / ", false, false).trim();
    const auto legal = juce::File::createLegalFileName (own);
    return legal.isEmpty() ? juce::String (fallbackFileName) : legal;
}

BNRLPresetFile::Outcome BNRLPresetFile::failed (const juce::File& file, const juce::String& message)
{
    return { false, message, file };
}

BNRLPresetFile::Outcome BNRLPresetFile::save (std::unique_ptr<juce::XmlElement> xml, const juce::File& chosen)
{
    const auto file = withExtension (chosen);
    if (file == juce::File())
        return failed (file, "No file was chosen.");

    if (xml == nullptr)
        return failed (file, "The settings could not be read.");

    // The stored name comes from the final file, so it matches what appears on disk.
    const auto presetName = file.getFileNameWithoutExtension();
    xml->setAttribute ("product", productCode);
    xml->setAttribute ("productName", productName);
    xml->setAttribute ("presetFormat", 1);
    xml->setAttribute ("presetName", presetName);

    const auto folder = file.getParentDirectory();
    // Existence is checked again after creating, since a failed or raced creation may leave no
    // folder.
    if (! folder.isDirectory() && (folder.createDirectory().failed() || ! folder.isDirectory()))
        return failed (file, "The folder " + folder.getFullPathName() + " could not be created.");

    if (! writeReplacing (*xml, file))
        return failed (file, "The preset could not be written to " + file.getFullPathName()
                                 + ". Check that the folder is not read-only.");

    return { true, {}, file };
}

bool BNRLPresetFile::writeReplacing (const juce::XmlElement& xml, const juce::File& file)
{
    // Written beside the target and renamed over it, so a failed or interrupted save leaves the
    // old preset intact. The hidden name keeps a stray temporary file out of the preset menu.
    if (file.isDirectory())
        return false;
    // The temporary file is deleted when this goes out of scope unless the rename has moved it.
    juce::TemporaryFile temp (file, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temp.getFile());
        if (! out.openedOk())
            return false;
        xml.writeTo (out, {});
        out.flush();
        // Checking the status after flush catches write errors such as a full disk.
        if (out.getStatus().failed())
            return false;
    }
    return temp.getFile().replaceFileIn (file);
}

bool BNRLPresetFile::isComplete (const juce::XmlElement& root, const juce::String& text)
{
    const auto trimmed = text.trimEnd();
    // The text must end with the root's close tag or, for an empty root, "/>", so a trailing
    // comment after the root is refused here.
    return trimmed.endsWith ("</" + root.getTagName() + ">")
           || (root.getNumChildElements() == 0 && trimmed.endsWith ("/>"));
}

int BNRLPresetFile::countUsableSettings (const juce::XmlElement& root)
{
    int count = 0;
    for (const auto* child : root.getChildIterator())
    {
        // The tag name is matched ignoring case; a setting needs a nonempty id and a value
        // attribute.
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
    // A size of 0 or less is reported as empty.
    if (size <= 0 || size > largestFileBytes)
        return failed (file, name + " is " + (size <= 0 ? "empty" : "too large to be a preset")
                                 + ", so it was not loaded.");

    juce::MemoryBlock bytes;
    // A failed read or a failed decode gives empty text, which parse rejects, so it is reported as
    // damaged.
    const auto text = file.loadFileAsData (bytes) ? Utf8Text::decode (bytes).value_or (juce::String()) : juce::String();
    auto root = PlainXmlReader::parse (text);
    if (root == nullptr || ! isComplete (*root, text))
        return failed (file, name + " is damaged or incomplete, so it was not loaded.");

    const auto product = root->getStringAttribute ("product");
    // The tag must match ignoring case; a product attribute may be absent, but if present it must
    // match exactly.
    if (! root->getTagName().equalsIgnoreCase (productCode) || (product.isNotEmpty() && product != productCode))
    {
        // The message names the other product from productName, falling back to product.
        const auto otherName = root->getStringAttribute ("productName", product);
        return failed (file, name + " is "
                                 + (otherName.isNotEmpty() ? "a preset for " + otherName
                                                           : "not a " + productName + " preset")
                                 + ", so it was not loaded.");
    }

    if (countUsableSettings (*root) == 0)
        return failed (file, name + " has no " + productName + " settings in it, so it was not loaded.");

    // With no xmlOut the file is only validated.
    if (xmlOut != nullptr)
        *xmlOut = std::move (root);
    return { true, {}, file };
}

BNRLPresetFile::Outcome BNRLPresetFile::load (const juce::File& file, const Apply& apply)
{
    std::unique_ptr<juce::XmlElement> xml;
    auto outcome = check (file, &xml);
    if (! outcome.ok)
        return outcome;

    // A false return from the callback is reported as the file not being a preset.
    if (! apply (*xml, file.getFileNameWithoutExtension()))
        return failed (file, quoted (file) + " is not a " + productName + " preset, so it was not loaded.");
    return outcome;
}
