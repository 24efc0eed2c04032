/*
 * Opens and judges the signed update list. openManifest checks the JSON envelope's format string
 * and an Ed25519 signature over the format name, a newline and the decoded payload; only then does
 * readPayload parse the payload into a Manifest of products, each with per-platform installers
 * whose URLs must be https on one of the list's own hosts. A single bad product or platform
 * refuses the whole list, with a message naming it. evaluate then compares one product's release
 * with the running version, platform and OS version. safeToParse screens every text before the
 * framework's JSON parser sees it.
 */
#include "update/UpdateList.h"
#include "update/Utf8Text.h"

namespace orvane::update
{
namespace
{
    // Installer sizes from 1 up to and including this many bytes pass platformProblem.
    constexpr juce::int64 largestInstaller = 4294967296LL;

    juce::var parseJson (const juce::String& text)
    {
        juce::var parsed;

        // Text that fails the screen and text that fails to parse both give a void var, which
        // callers refuse as not an object.
        if (! core_detail::safeToParse (text) || juce::JSON::parse (text, parsed).failed())
            return {};

        return parsed;
    }

    bool decodeBase64 (const juce::String& text, juce::MemoryBlock& out)
    {
        // Resetting first means a failed or skipped decode leaves out empty; empty text counts as
        // a failure.
        out.reset();

        if (text.isEmpty())
            return false;

        juce::MemoryOutputStream stream (out, false);
        return juce::Base64::convertFromBase64 (stream, text);
    }

    // The signed bytes start with the format name, so a payload signed under a different format
    // string does not verify here.
    juce::MemoryBlock signedMessage (const juce::MemoryBlock& payload)
    {
        juce::MemoryBlock message;
        message.append (manifestFormat, strlen (manifestFormat));
        message.append ("\n", 1);
        message.append (payload.getData(), payload.getSize());
        return message;
    }

    // Only JSON integers count; a string or a number with a point reads as 0.
    juce::int64 sizeFrom (const juce::var& value)
    {
        // Example: "size": "1024" reads as 0 and the platform is refused with ": no size".
        return value.isInt() || value.isInt64() ? static_cast<juce::int64> (value) : 0;
    }

    juce::StringArray hostsFrom (const juce::var& list)
    {
        juce::StringArray hosts;

        // Non-strings, empty strings and entries with any uppercase letter are dropped, not
        // lowercased; urlAllowedOnPort lowercases the URL host, so a mixed-case entry could never
        // match anyway.
        if (auto* entries = list.getArray())
            for (auto& entry : *entries)
                if (entry.isString() && entry.toString().isNotEmpty()
                    && entry.toString() == entry.toString().toLowerCase())
                    hosts.add (entry.toString());

        return hosts;
    }

    juce::String platformProblem (const juce::var& platform, const juce::StringArray& hosts,
                                  const juce::String& port, Installer& installer)
    {
        // Every field is copied before the checks, so on refusal installer holds partial data;
        // readRelease then discards it.
        installer.url = platform["url"].toString();
        installer.size = sizeFrom (platform["size"]);
        installer.sha256 = platform["sha256"].toString();
        installer.minOs = platform["min_os"].toString();

        // The port is passed through, so a list read with a non-default port accepts installer
        // URLs naming that port.
        if (! urlAllowedOnPort (installer.url, hosts, port))
            return ": the installer is not https on an allowed host";

        if (installer.size < 1 || installer.size > largestInstaller)
            return ": no size";

        if (! core_detail::isHex64 (installer.sha256))
            return ": no sha256";

        // min_os is optional; when given it must parse as a Version.
        if (installer.minOs.isNotEmpty() && ! Version::parse (installer.minOs))
            return ": min_os is not a version";

        return {};
    }

    // Empty when the product is sound; otherwise the refusal message.
    juce::String readRelease (const juce::String& key, const juce::var& product,
                              const juce::StringArray& hosts, const juce::String& port, Release& release)
    {
        release.key = key;
        release.name = product["name"].toString();
        release.notes = product["notes"].toString();
        release.page = product["page"].toString();
        auto version = Version::parse (product["version"].toString());

        if (! version || release.name.isEmpty())
            return key + ": no name or version";

        release.version = *version;

        // The page is optional and needs only the https prefix; unlike installer URLs, its host is
        // not checked against the list.
        if (release.page.isNotEmpty() && ! release.page.startsWith ("https://"))
            return key + ": the page is not https";

        auto* platforms = product["platforms"].getDynamicObject();

        if (platforms == nullptr)
            return key + ": no platforms";

        // The first bad platform ends reading, e.g. "app mac: no sha256" for product key app and
        // platform key mac.
        for (auto& platform : platforms->getProperties())
        {
            auto platformKey = platform.name.toString();
            Installer installer;
            auto problem = platformProblem (platform.value, hosts, port, installer);

            if (problem.isNotEmpty())
                return key + " " + platformKey + problem;

            release.platforms[platformKey] = installer;
        }

        return {};
    }

    Opened readPayload (const juce::MemoryBlock& payloadBytes, const juce::String& port)
    {
        // Bytes that are not valid UTF-8 become empty text, which is not an object and is refused
        // just below.
        auto payload = parseJson (Utf8Text::decode (payloadBytes).value_or (juce::String()));

        auto schema = payload["schema"];

        // The schema may be an integer or a double equal to 1, so 1 and 1.0 pass while "1" as a
        // string fails.
        if (! payload.isObject() || ! (schema.isInt() || schema.isInt64() || schema.isDouble())
            || (double) schema != 1.0)
            return core_detail::refuse (Refusal::BadContents, "unknown update list schema");

        Opened opened;
        opened.manifest.issued = payload["issued"].toString();
        opened.manifest.allowedHosts = hostsFrom (payload["allowed_hosts"]);

        // With no hosts no installer URL could pass, so the list is refused here with a clearer
        // message.
        if (opened.manifest.allowedHosts.isEmpty())
            return core_detail::refuse (Refusal::BadContents, "the update list names no download hosts");

        auto* products = payload["products"].getDynamicObject();

        if (products == nullptr)
            return core_detail::refuse (Refusal::BadContents, "the update list has no products");

        // One bad product refuses the whole list, even when it is not the product the caller asks
        // about.
        for (auto& product : products->getProperties())
        {
            Release release;
            auto key = product.name.toString();
            auto problem = readRelease (key, product.value, opened.manifest.allowedHosts, port, release);

            if (problem.isNotEmpty())
                return core_detail::refuse (Refusal::BadContents, problem);

            opened.manifest.products[key] = release;
        }

        return opened;
    }
} // namespace

Opened openManifest (const juce::String& text, const PublicKey& publicKey)
{
    // Uses the default https port.
    return openManifest (text, publicKey, "443");
}

Opened openManifest (const juce::String& text, const PublicKey& publicKey, const juce::String& httpsPort)
{
    auto envelope = parseJson (text);

    // The format is checked before the signature, so unrelated JSON reports NotAManifest rather
    // than NotSigned.
    if (! envelope.isObject() || ! envelope["format"].isString()
        || envelope["format"].toString() != manifestFormat || ! envelope["payload"].isString())
        return core_detail::refuse (Refusal::NotAManifest, "not a Orvane update manifest");

    if (! envelope.hasProperty ("signature") || envelope["signature"].toString().isEmpty())
        return core_detail::refuse (Refusal::NotSigned, "the update list is not signed");

    juce::MemoryBlock payload, signature;

    // The payload is decoded before verifying because the signature covers the decoded bytes, not
    // their base64 text.
    if (! decodeBase64 (envelope["payload"].toString(), payload) || payload.isEmpty())
        return core_detail::refuse (Refusal::NotAManifest, "the update list's payload is not base64");

    if (! decodeBase64 (envelope["signature"].toString(), signature)
        || signature.getSize() != Ed25519::signatureSize)
        return core_detail::refuse (Refusal::BadSignature, "the update list's signature is malformed");

    // The payload's contents are read only after this verification succeeds.
    if (! Ed25519::verify (signature, publicKey, signedMessage (payload)))
        return core_detail::refuse (Refusal::BadSignature, "the update list's signature does not verify");

    return readPayload (payload, httpsPort);
}

Verdict evaluate (const Manifest& manifest, const juce::String& productKey, const Version& current,
                  const juce::String& platformKey, const std::optional<Version>& osVersion)
{
    Verdict verdict;
    // The kind starts as NotListed and is replaced at each later outcome; release fields are
    // copied before the version test, so an UpToDate verdict still carries the name and notes.
    verdict.kind = Verdict::NotListed;
    verdict.current = current;

    auto found = manifest.products.find (productKey);

    if (found == manifest.products.end())
        return verdict;

    auto& release = found->second;
    verdict.key = release.key;
    verdict.name = release.name;
    verdict.notes = release.notes;
    verdict.page = release.page;
    verdict.version = release.version;
    verdict.platforms = release.platforms;

    // A listed version equal to or older than current gives UpToDate, e.g. listed 2.0 against
    // running 2.0.
    if (release.version.compare (current) <= 0)
    {
        verdict.kind = Verdict::UpToDate;
        return verdict;
    }

    auto platform = release.platforms.find (platformKey);

    if (platform == release.platforms.end())
    {
        verdict.kind = Verdict::NoInstaller;
        return verdict;
    }

    auto& installer = platform->second;
    verdict.url = installer.url;
    verdict.size = installer.size;
    verdict.sha256 = installer.sha256;
    verdict.minOs = installer.minOs;

    // NeedsNewerOs needs both a known OS version and a min_os that parses: OS 12.1 with min_os 13
    // gives NeedsNewerOs, while an unknown OS version gives UpdateAvailable.
    auto minOs = installer.minOs.isNotEmpty() ? Version::parse (installer.minOs) : std::nullopt;
    verdict.kind = osVersion && minOs && osVersion->compare (*minOs) < 0 ? Verdict::NeedsNewerOs
                                                                        : Verdict::UpdateAvailable;
    return verdict;
}

bool urlAllowed (const juce::String& url, const juce::StringArray& hosts)
{
    return urlAllowedOnPort (url, hosts, "443");
}

bool urlAllowedOnPort (const juce::String& url, const juce::StringArray& hosts, const juce::String& port)
{
    if (! url.startsWith ("https://"))
        return false;

    auto authority = url.fromFirstOccurrenceOf ("://", false, false)
                         .upToFirstOccurrenceOf ("/", false, false)
                         .upToFirstOccurrenceOf ("?", false, false)
                         .upToFirstOccurrenceOf ("#", false, false);

    // User info, backslashes, spaces and percent escapes are refused in the authority, and
    // whitespace anywhere in the URL.
    if (authority.isEmpty() || authority.containsAnyOf ("@\\ %") || url.containsAnyOf ("\r\n\t "))
        return false;

    auto host = authority.toLowerCase();
    juce::String givenPort;

    // The text after the last colon is the port: "a.b:8443" fails when port is "443", while "a.b"
    // with no port passes.
    if (host.containsChar (':'))
    {
        givenPort = host.fromLastOccurrenceOf (":", false, false);
        host = host.upToLastOccurrenceOf (":", false, false);

        if (givenPort.isEmpty() || ! givenPort.containsOnly ("0123456789"))
            return false;
    }

    // Hosts must match a list entry exactly, so a subdomain of a listed host is refused.
    return (givenPort.isEmpty() || givenPort == port) && host.isNotEmpty() && hosts.contains (host);
}

std::optional<Version> thisOsVersion()
{
    return core_detail::versionInSystemName (juce::SystemStats::getOperatingSystemName());
}

namespace core_detail
{
    Opened refuse (Refusal refusal, const juce::String& message)
    {
        Opened opened;
        opened.refusal = refusal;
        opened.message = message;
        return opened;
    }

    // Only lowercase hex passes; an uppercase digest is refused as ": no sha256".
    bool isHex64 (const juce::String& text)
    {
        return text.length() == 64 && text.containsOnly ("0123456789abcdef");
    }

    bool safeToParse (const juce::String& json)
    {
        // The framework's number reader keeps an exponent in an int, so exponents get few digits.
        constexpr int deepest = 64, longestDigitRun = 18, longestExponent = 4;
        int depth = 0, digits = 0;
        bool inString = false, escaped = false, inExponent = false;
        juce::juce_wchar previous = 0;

        for (auto p = json.getCharPointer(); ! p.isEmpty(); ++p)
        {
            auto c = *p;

            // Inside a string only an unescaped quote ends it; escaped flips per backslash, so in
            // "a\\" the second backslash is not an escape and the quote closes.
            if (inString)
            {
                inString = escaped || c != '"';
                escaped = ! escaped && c == '\\';
                continue;
            }

            const bool digit = juce::CharacterFunctions::isDigit (c);
            const bool afterNumber = juce::CharacterFunctions::isDigit (previous) || previous == '.';
            // An e after a digit or point starts an exponent, a sign straight after the e keeps
            // it, and any other non-digit ends it. Example "1e12345": the e resets digits to 0,
            // and the fifth exponent digit makes 5, above 4, so false.
            if ((c == 'e' || c == 'E') && afterNumber)
                inExponent = true;
            else if (! digit && ! ((c == '+' || c == '-') && (previous == 'e' || previous == 'E')))
                inExponent = false;

            // Counts consecutive digits, so a 19-digit run outside an exponent is refused.
            digits = digit ? digits + 1 : 0;
            // Brackets inside strings are skipped above; depth 65 is refused, while unbalanced
            // brackets are left for the parser to reject.
            depth += (c == '[' || c == '{') ? 1 : (c == ']' || c == '}') ? -1 : 0;
            inString = c == '"';
            previous = c;

            if (digits > (inExponent ? longestExponent : longestDigitRun) || depth > deepest)
                return false;
        }

        return true;
    }

    std::optional<Version> versionInSystemName (const juce::String& name)
    {
        auto words = juce::StringArray::fromTokens (name, " ", "");

        // Scans from the last word for one starting with a digit, e.g. "System 10.5" gives 10.5;
        // if that word fails to parse, the result is empty and earlier words are not tried.
        for (int i = words.size(); --i >= 0;)
            if (juce::CharacterFunctions::isDigit (words[i][0]))
                return Version::parse (words[i]);

        return std::nullopt;
    }
} // namespace core_detail
} // namespace orvane::update
