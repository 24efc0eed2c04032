/*
 * Exercises the update checker's trust chain with gtest: the URL rules for installer and list
 * addresses, the 64-digit hash check, opening a signed manifest envelope, and the verdict a parsed
 * manifest gives for one installed product. Manifests are built by ManifestPayload, turned to
 * text, signed by a TestSigner and opened with that signer's public key. Each refusal case changes
 * one piece of an otherwise accepted list, and the refusal tables expect an empty product map
 * after every refusal. The Evaluate fixture starts from a manifest that already passed
 * openManifest and then adjusts one field.
 */
#include "TestSigner.h"
#include "update/UpdateChecker.h"

#include <gtest/gtest.h>

using namespace orvane::update;
using orvane::update::testing::ManifestPayload;
using orvane::update::testing::TestSigner;

namespace
{
// Lower-case download hosts for the plain urlAllowed cases; the mixed-case URL host below still
// matches them.
const juce::StringArray hosts { "downloads.orvane.audio", "cdn.orvane.audio" };
}

TEST (UrlRules, AllowOnlyHttpsOnPort443OnAListedHost)
{
    // Each case pairs a raw URL with whether urlAllowed must accept it; the URL is streamed on
    // failure so the failing row is named.
    struct Case { const char* url; bool allowed; };
    // Accepted forms: an explicit :443, any letter case in the host, and a query or no path right
    // after the host. Refused forms: other or malformed ports (empty, non-digit, a leading zero in
    // 0443), a user part, whitespace or control characters, a backslash, percent-encoding in the
    // host, any scheme but lower-case https, a missing host, and hosts that only share a suffix or
    // prefix with a listed one.
    const Case cases[] = {
        { "https://downloads.orvane.audio/a.pkg", true },
        { "https://downloads.orvane.audio:443/a.pkg", true },
        { "https://DOWNLOADS.Orvane.Audio/a.pkg", true },
        { "https://cdn.orvane.audio?x=1", true },
        { "https://downloads.orvane.audio", true },
        { "https://downloads.orvane.audio:8443/a.pkg", false },
        { "https://downloads.orvane.audio:/a.pkg", false },
        { "https://downloads.orvane.audio:44a/a.pkg", false },
        { "https://downloads.orvane.audio:0443/a.pkg", false },
        { "https://user@downloads.orvane.audio/a.pkg", false },
        { "https://user:pw@downloads.orvane.audio/a.pkg", false },
        { "https://downloads.orvane.audio/a b.pkg", false },
        { "https://downloads.orvane.audio/a.pkg\n", false },
        { "https://downloads.orvane.audio/a\t.pkg", false },
        { "https://downloads.orvane.audio\\@evil.example/a.pkg", false },
        { "https://downloads%2eorvane.audio/a.pkg", false },
        { "http://downloads.orvane.audio/a.pkg", false },
        { "HTTPS://downloads.orvane.audio/a.pkg", false },
        { "ftp://downloads.orvane.audio/a.pkg", false },
        { "https:///a.pkg", false },
        { "https://", false },
        { "https://:443/a.pkg", false },
        { "https://evil.example/a.pkg", false },
        { "https://x.downloads.orvane.audio/a.pkg", false },
        { "https://downloads.orvane.audio.evil.example/a.pkg", false },
        { "https://orvane.audio/a.pkg", false },
        { "downloads.orvane.audio/a.pkg", false },
    };

    for (auto& c : cases)
        EXPECT_EQ (urlAllowed (c.url, hosts), c.allowed) << c.url;
}

TEST (UrlRules, ATestPortTakesThePlaceOf443Only)
{
    // The third argument replaces 443 as the one allowed port, so 443 itself is refused in the
    // next line.
    EXPECT_TRUE (urlAllowedOnPort ("https://127.0.0.1:40123/m.json", { "127.0.0.1" }, "40123"));
    EXPECT_FALSE (urlAllowedOnPort ("https://127.0.0.1:443/m.json", { "127.0.0.1" }, "40123"));
    EXPECT_FALSE (urlAllowedOnPort ("https://127.0.0.1:8443/m.json", { "127.0.0.1" }, "40123"));
    // Without the test port, plain urlAllowed refuses port 40123 even on a listed host.
    EXPECT_FALSE (urlAllowed ("https://127.0.0.1:40123/m.json", { "127.0.0.1" }));
}

TEST (UrlRules, TheListsOwnAddressMustBeHttpsOnPort443)
{
    // urlAllowedForManifest takes no host list, so the accepted host here comes from the checker's
    // own rule rather than from the hosts array above.
    auto forManifest = [] (const juce::String& url) { return UpdateChecker::urlAllowedForManifest (url); };

    EXPECT_TRUE (forManifest ("https://updates.orvane.audio/updates/manifest.json"));
    EXPECT_TRUE (forManifest ("https://Updates.Orvane.Audio:443/updates/manifest.json"));
    EXPECT_FALSE (forManifest ("http://updates.orvane.audio/updates/manifest.json"));
    EXPECT_FALSE (forManifest ("https://updates.orvane.audio:8443/updates/manifest.json"));
    // A user part is refused for the list's address just as for installer URLs.
    EXPECT_FALSE (forManifest ("https://a@updates.orvane.audio/updates/manifest.json"));
}

TEST (Hex64, AcceptsOnlySixtyFourLowerCaseHexDigits)
{
    // Sixteen digits repeated four times gives exactly 64 lower-case hex digits; each following
    // line breaks one property: case, length 63, length 65, a non-hex letter, and empty.
    auto good = juce::String::repeatedString ("0123456789abcdef", 4);
    EXPECT_TRUE (core_detail::isHex64 (good));
    EXPECT_FALSE (core_detail::isHex64 (good.toUpperCase()));
    EXPECT_FALSE (core_detail::isHex64 (good.dropLastCharacters (1)));
    EXPECT_FALSE (core_detail::isHex64 (good + "0"));
    EXPECT_FALSE (core_detail::isHex64 (good.replaceSection (10, 1, "g")));
    EXPECT_FALSE (core_detail::isHex64 ({}));
}

// Fixture whose open() signs a payload with this test's own signer and verifies with that signer's
// public key, so only the payload decides the outcome.
class OpenManifest : public ::testing::Test
{
protected:
    TestSigner signer;

    Opened open (const juce::var& payload) const
    {
        // The payload var is first serialised to text, then wrapped in a signed envelope before
        // being opened.
        return openManifest (signer.envelope (ManifestPayload::text (payload)), signer.publicKey());
    }
};

TEST_F (OpenManifest, AcceptsASoundListAndReadsEveryField)
{
    auto opened = open (ManifestPayload::make());

    // A failed assert prints the refusal message, which the next line requires to be empty on
    // acceptance.
    ASSERT_TRUE (opened.accepted()) << opened.message;
    EXPECT_TRUE (opened.message.isEmpty());
    auto& manifest = opened.manifest;
    EXPECT_EQ (manifest.issued, "2026-12-01");
    EXPECT_EQ (manifest.allowedHosts, juce::StringArray { "downloads.orvane.audio" });
    // Products are keyed by their key, which is also copied into release.key.
    ASSERT_EQ (manifest.products.count ("Aurolen"), 1u);

    auto& release = manifest.products.at ("Aurolen");
    EXPECT_EQ (release.key, "Aurolen");
    EXPECT_EQ (release.name, "Gyrelle Aurolen");
    EXPECT_EQ (release.notes, "Smoother orbits.");
    EXPECT_EQ (release.page, "https://orvane.audio/aurolen/1.2.0");
    EXPECT_EQ (release.version.toString(), "1.2.0");
    // The default payload lists two platforms; only mac-universal is checked field by field.
    ASSERT_EQ (release.platforms.size(), 2u);

    auto& mac = release.platforms.at ("mac-universal");
    EXPECT_EQ (mac.url, "https://downloads.orvane.audio/aurolen/Aurolen-1.2.0.pkg");
    EXPECT_EQ (mac.size, 1234567);
    EXPECT_EQ (mac.sha256, juce::String::repeatedString ("0123456789abcdef", 4));
    EXPECT_EQ (mac.minOs, "11");
}

TEST_F (OpenManifest, RefusesBrokenEnvelopesAndSignatures)
{
    // The payload bytes, their base64, the signature and its base64 are built once so each
    // envelope below varies one part.
    auto payload = TestSigner::bytes (ManifestPayload::text (ManifestPayload::make()));
    auto payload64 = TestSigner::base64 (payload);
    auto signature = signer.signatureOf (payload);
    auto signature64 = TestSigner::base64 (signature);

    auto changed = payload;
    // Flipping one bit of byte 20 keeps the payload valid base64 but breaks the signature check.
    static_cast<char*> (changed.getData())[20] ^= 1;
    // 63 bytes and 65 bytes straddle the signature length the cases below must accept, so both
    // give "malformed" instead of "does not verify".
    juce::MemoryBlock shortSignature (signature.getData(), 63), longSignature = signature;
    longSignature.append ("x", 1);
    // A second signer yields a well-formed signature from the wrong key.
    TestSigner otherSigner;

    struct Case { juce::String text; Refusal refusal; const char* message; };
    // Order of checks shown by the table: anything that is not a format-1 JSON envelope with a
    // text payload is NotAManifest; a missing or empty signature is NotSigned; an empty or invalid
    // base64 payload is NotAManifest; a wrong-length or undecodable signature is malformed; a
    // well-formed signature that fails verification comes last.
    const Case cases[] = {
        { "", Refusal::NotAManifest, "not a Orvane update manifest" },
        { "[1, 2]", Refusal::NotAManifest, "not a Orvane update manifest" },
        { "{\"format\": \"orvane-update-manifest/1\"", Refusal::NotAManifest, "not a Orvane update manifest" },
        { TestSigner::envelopeOf ("orvane-update-manifest/2", payload64, signature64),
          Refusal::NotAManifest, "not a Orvane update manifest" },
        { "{\"format\": \"orvane-update-manifest/1\", \"payload\": 5, \"signature\": \"AA==\"}",
          Refusal::NotAManifest, "not a Orvane update manifest" },
        { "{\"format\": \"orvane-update-manifest/1\", \"payload\": \"" + payload64 + "\"}",
          Refusal::NotSigned, "the update list is not signed" },
        { TestSigner::envelopeOf (manifestFormat, payload64, ""), Refusal::NotSigned,
          "the update list is not signed" },
        { TestSigner::envelopeOf (manifestFormat, "", signature64), Refusal::NotAManifest,
          "the update list's payload is not base64" },
        { TestSigner::envelopeOf (manifestFormat, "not base64!", signature64), Refusal::NotAManifest,
          "the update list's payload is not base64" },
        { TestSigner::envelopeOf (manifestFormat, payload64, "****"), Refusal::BadSignature,
          "the update list's signature is malformed" },
        { TestSigner::envelopeOf (manifestFormat, payload64, TestSigner::base64 (shortSignature)),
          Refusal::BadSignature, "the update list's signature is malformed" },
        { TestSigner::envelopeOf (manifestFormat, payload64, TestSigner::base64 (longSignature)),
          Refusal::BadSignature, "the update list's signature is malformed" },
        { TestSigner::envelopeOf (manifestFormat, TestSigner::base64 (changed), signature64),
          Refusal::BadSignature, "the update list's signature does not verify" },
        { TestSigner::envelopeOf (manifestFormat, payload64,
                                  TestSigner::base64 (otherSigner.signatureOf (payload))),
          Refusal::BadSignature, "the update list's signature does not verify" },
    };

    for (auto& c : cases)
    {
        // Calls openManifest directly, since these cases build the whole envelope text themselves.
        auto opened = openManifest (c.text, signer.publicKey());
        EXPECT_EQ (opened.refusal, c.refusal) << c.text;
        EXPECT_EQ (opened.message, juce::String (c.message)) << c.text;
        // No refusal may leave a partial product map behind.
        EXPECT_TRUE (opened.manifest.products.empty());
    }
}

TEST_F (OpenManifest, RefusesBadContentsWithTheEntryNamed)
{
    using Bend = std::function<void (juce::var&)>;
    // Returns a reference into the payload, so the bends below change the mac-universal entry in
    // place.
    auto mac = [] (juce::var& p) -> juce::var& { return ManifestPayload::platform (p, "mac-universal"); };
    // 4294967297 is 2^32 + 1, one past the largest size the next test accepts.
    auto big = (juce::int64) 4294967297LL;

    struct Case { const char* what; Bend bend; const char* message; };
    // Each bend breaks one field of an otherwise sound payload; messages name the product, then
    // the platform for installer faults. Schema must be the number 1, not text. An all-upper-case
    // host list leaves no usable host. Size must be a positive integer no larger than 2^32, given
    // as a JSON integer rather than text or a number with a point.
    const Case cases[] = {
        { "schema 2", [] (auto& p) { p.getDynamicObject()->setProperty ("schema", 2); }, "unknown update list schema" },
        { "schema as text", [] (auto& p) { p.getDynamicObject()->setProperty ("schema", "1"); }, "unknown update list schema" },
        { "no hosts", [] (auto& p) { p.getDynamicObject()->setProperty ("allowed_hosts", juce::Array<juce::var>()); },
          "the update list names no download hosts" },
        { "upper-case hosts", [] (auto& p) { p.getDynamicObject()->setProperty ("allowed_hosts", juce::Array<juce::var> { "Downloads.orvane.audio", "CDN.ORVANE.AUDIO" }); },
          "the update list names no download hosts" },
        { "products not an object", [] (auto& p) { p.getDynamicObject()->setProperty ("products", juce::Array<juce::var>()); },
          "the update list has no products" },
        { "no name", [] (auto& p) { ManifestPayload::product (p).getDynamicObject()->setProperty ("name", ""); }, "Aurolen: no name or version" },
        { "bad version", [] (auto& p) { ManifestPayload::product (p).getDynamicObject()->setProperty ("version", "1.x"); }, "Aurolen: no name or version" },
        { "http page", [] (auto& p) { ManifestPayload::product (p).getDynamicObject()->setProperty ("page", "http://orvane.audio"); }, "Aurolen: the page is not https" },
        { "no platforms", [] (auto& p) { ManifestPayload::product (p).getDynamicObject()->removeProperty ("platforms"); }, "Aurolen: no platforms" },
        { "other host", [=] (auto& p) { mac (p).getDynamicObject()->setProperty ("url", "https://evil.example/a.pkg"); },
          "Aurolen mac-universal: the installer is not https on an allowed host" },
        { "port 8443", [=] (auto& p) { mac (p).getDynamicObject()->setProperty ("url", "https://downloads.orvane.audio:8443/a.pkg"); },
          "Aurolen mac-universal: the installer is not https on an allowed host" },
        { "user part", [=] (auto& p) { mac (p).getDynamicObject()->setProperty ("url", "https://me@downloads.orvane.audio/a.pkg"); },
          "Aurolen mac-universal: the installer is not https on an allowed host" },
        { "space", [=] (auto& p) { mac (p).getDynamicObject()->setProperty ("url", "https://downloads.orvane.audio/a b.pkg"); },
          "Aurolen mac-universal: the installer is not https on an allowed host" },
        { "http", [=] (auto& p) { mac (p).getDynamicObject()->setProperty ("url", "http://downloads.orvane.audio/a.pkg"); },
          "Aurolen mac-universal: the installer is not https on an allowed host" },
        { "size 0", [=] (auto& p) { mac (p).getDynamicObject()->setProperty ("size", 0); }, "Aurolen mac-universal: no size" },
        { "size as text", [=] (auto& p) { mac (p).getDynamicObject()->setProperty ("size", "1234567"); }, "Aurolen mac-universal: no size" },
        { "size with a point", [=] (auto& p) { mac (p).getDynamicObject()->setProperty ("size", 1234567.0); }, "Aurolen mac-universal: no size" },
        { "size above 4 GiB", [=] (auto& p) { mac (p).getDynamicObject()->setProperty ("size", big); }, "Aurolen mac-universal: no size" },
        { "upper-case sha256", [=] (auto& p) { mac (p).getDynamicObject()->setProperty ("sha256", juce::String::repeatedString ("0123456789ABCDEF", 4)); },
          "Aurolen mac-universal: no sha256" },
        { "bad min_os", [=] (auto& p) { mac (p).getDynamicObject()->setProperty ("min_os", "ten"); }, "Aurolen mac-universal: min_os is not a version" },
    };

    for (auto& c : cases)
    {
        // A fresh payload per case, so one bend never leaks into the next.
        auto payload = ManifestPayload::make();
        c.bend (payload);
        auto opened = open (payload);
        // Every content fault shares the BadContents refusal; only the message tells them apart.
        EXPECT_EQ (opened.refusal, Refusal::BadContents) << c.what;
        EXPECT_EQ (opened.message, juce::String (c.message)) << c.what;
        EXPECT_TRUE (opened.manifest.products.empty()) << c.what;
    }
}

TEST_F (OpenManifest, TakesOnlyLowerCaseHostsAndAcceptsEdgesOfTheRanges)
{
    auto payload = ManifestPayload::make();
    // Mixed-case, empty and non-string entries are dropped without refusing the list, leaving the
    // single lower-case host.
    payload.getDynamicObject()->setProperty ("allowed_hosts",
        juce::Array<juce::var> { "Upper.example", "", 5, "downloads.orvane.audio" });
    auto& mac = ManifestPayload::platform (payload, "mac-universal");
    // Exactly 2^32, the upper edge of the size range, which must be kept unchanged.
    mac.getDynamicObject()->setProperty ("size", (juce::int64) 4294967296LL);
    // An empty page is accepted, while an http page is refused above.
    ManifestPayload::product (payload).getDynamicObject()->setProperty ("page", "");

    auto opened = open (payload);
    ASSERT_TRUE (opened.accepted()) << opened.message;
    EXPECT_EQ (opened.manifest.allowedHosts, juce::StringArray { "downloads.orvane.audio" });
    EXPECT_EQ (opened.manifest.products.at ("Aurolen").platforms.at ("mac-universal").size, 4294967296LL);
}

TEST_F (OpenManifest, AcceptsAListWithoutProducts)
{
    auto payload = ManifestPayload::make();
    // An empty products object is valid, unlike products given as an array.
    payload.getDynamicObject()->setProperty ("products", juce::var (new juce::DynamicObject()));
    auto opened = open (payload);
    ASSERT_TRUE (opened.accepted()) << opened.message;
    EXPECT_TRUE (opened.manifest.products.empty());
}

TEST_F (OpenManifest, RefusesTextTheJsonReaderCannotTakeSafely)
{
    // 100000 nested brackets must be refused before the JSON reader descends into them.
    auto deep = juce::String::repeatedString ("[", 100000) + juce::String::repeatedString ("]", 100000);
    EXPECT_EQ (openManifest (deep, signer.publicKey()).refusal, Refusal::NotAManifest);
    // An integer literal this long is refused as NotAManifest rather than read.
    EXPECT_EQ (openManifest ("{\"format\": 12345678901234567890123}", signer.publicKey()).refusal,
               Refusal::NotAManifest);
    // Digits inside strings are only text.
    EXPECT_TRUE (core_detail::safeToParse ("{\"a\": \"1234567890123456789012345\\\"[[[[\"}"));
    // Long exponents overflow the reader's int; ordinary ones and sizes above 4 GiB are fine.
    struct Case { const char* json; bool safe; };
    // Exponents with many digits are unsafe whatever their sign or the mantissa's form; short
    // exponents, integers above 2^32 and keys named e or E are safe.
    const Case cases[] = {
        { "[[[[{\"a\": 123456E97801232345.}]]]]", false }, { "{\"a\": 1e+99999}", false },
        { "{\"a\": 2.5E-12345}", false },                  { "{\"a\": 1.5e300, \"b\": 2E-7}", true },
        { "{\"size\": 4294967297}", true },                  { "{\"e\": 12345678, \"E\": [1, 123456789]}", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (core_detail::safeToParse (c.json), c.safe) << c.json;
}

TEST_F (OpenManifest, RefusesAPayloadThatIsNotCleanText)
{
    // A sound payload followed by a NUL and a digit run: the JSON reader would read past the NUL
    // that the checks before it stop at.
    const auto sound = TestSigner::bytes (ManifestPayload::text (ManifestPayload::make()));
    // Confirms the untouched payload opens, so any refusal below comes from the change alone.
    ASSERT_TRUE (openManifest (signer.envelope (ManifestPayload::text (ManifestPayload::make())),
                               signer.publicKey()).accepted());

    auto withNul = sound;
    withNul.append ("\0", 1);
    withNul.append ("66666666666666666666666666666666666666666", 41);
    auto withBadByte = sound;
    // Overwrites one byte with 0xe8, which cannot stand alone as valid UTF-8.
    static_cast<char*> (withBadByte.getData())[5] = (char) 0xe8;

    // Both payloads are properly signed, so the refusal has to come from the content checks, not
    // the signature.
    for (const auto& payload : { withNul, withBadByte })
    {
        const auto envelope = TestSigner::envelopeOf (manifestFormat, TestSigner::base64 (payload),
                                                      TestSigner::base64 (signer.signatureOf (payload)));
        const auto opened = openManifest (envelope, signer.publicKey());
        EXPECT_EQ (opened.refusal, Refusal::BadContents);
        // Both bad payloads give the schema message, as the reader gets no usable schema from
        // them.
        EXPECT_EQ (opened.message, "unknown update list schema");
    }
}

class Evaluate : public ::testing::Test
{
protected:
    Manifest manifest;

    // Builds the manifest through the real open path so evaluate sees only data that passed
    // validation.
    void SetUp() override
    {
        TestSigner signer;
        auto opened = openManifest (signer.envelope (ManifestPayload::text (ManifestPayload::make())),
                                    signer.publicKey());
        ASSERT_TRUE (opened.accepted());
        manifest = opened.manifest;
        // Raising mac-universal's minOs to 14 after opening lets the OS cases fall on either side
        // of it.
        manifest.products["Aurolen"].platforms["mac-universal"].minOs = "14";
    }

    // Returns nullopt for unparseable text; callers dereference it only for valid versions.
    static std::optional<Version> v (const char* text) { return Version::parse (text); }
};

TEST_F (Evaluate, GivesOneOfFiveVerdicts)
{
    struct Case { const char* product; const char* current; const char* platform; const char* os; Verdict::Kind kind; };
    // A product absent from the list is NotListed. A current version equal to or above the listed
    // 1.2.0 is UpToDate, and 1.2 counts as equal. A listed product without the platform is
    // NoInstaller. An OS below minOs is NeedsNewerOs, while an equal OS or none at all allows the
    // update. Linux with OS 1 still gets UpdateAvailable, since SetUp raised only the mac entry.
    const Case cases[] = {
        { "Other", "1.0.0", "mac-universal", "13.6", Verdict::NotListed },
        { "Aurolen", "1.2.0", "mac-universal", "14.1", Verdict::UpToDate },
        { "Aurolen", "1.2", "mac-universal", "14.1", Verdict::UpToDate },
        { "Aurolen", "1.3", "mac-universal", "14.1", Verdict::UpToDate },
        { "Aurolen", "1.0.0", "windows-x64", "11", Verdict::NoInstaller },
        { "Aurolen", "1.0.0", "mac-universal", "13.6", Verdict::NeedsNewerOs },
        { "Aurolen", "1.0.0", "mac-universal", "14", Verdict::UpdateAvailable },
        { "Aurolen", "1.0.0", "mac-universal", nullptr, Verdict::UpdateAvailable },
        { "Aurolen", "1.0.0", "linux-x86_64", "1", Verdict::UpdateAvailable },
    };

    for (auto& c : cases)
    {
        // A null OS becomes nullopt, the "OS unknown" input.
        auto os = c.os != nullptr ? v (c.os) : std::nullopt;
        auto verdict = evaluate (manifest, c.product, *v (c.current), c.platform, os);
        EXPECT_EQ (verdict.kind, c.kind) << c.product << " " << c.current << " " << c.platform;
        // Every verdict kind echoes the installed version it was given.
        EXPECT_EQ (verdict.current.toString(), v (c.current)->toString());
    }
}

TEST_F (Evaluate, CopiesTheReleaseAndTheChosenInstaller)
{
    // OS 13.6 is below minOs 14, so this is NeedsNewerOs, yet the release and installer fields are
    // still filled in.
    auto verdict = evaluate (manifest, "Aurolen", *v ("1.0"), "mac-universal", v ("13.6"));
    EXPECT_EQ (verdict.name, "Gyrelle Aurolen");
    EXPECT_EQ (verdict.key, "Aurolen");
    EXPECT_EQ (verdict.version.toString(), "1.2.0");
    EXPECT_EQ (verdict.platforms.size(), 2u);
    EXPECT_EQ (verdict.url, "https://downloads.orvane.audio/aurolen/Aurolen-1.2.0.pkg");
    EXPECT_EQ (verdict.size, 1234567);
    EXPECT_EQ (verdict.minOs, "14");

    // With no installer for the platform, the release fields are copied but url stays empty and
    // size 0.
    auto missing = evaluate (manifest, "Aurolen", *v ("1.0"), "windows-x64", {});
    EXPECT_EQ (missing.name, "Gyrelle Aurolen");
    EXPECT_TRUE (missing.url.isEmpty());
    EXPECT_EQ (missing.size, 0);

    // For an unlisted product nothing is copied, so name and version stay empty.
    auto unlisted = evaluate (manifest, "Other", *v ("1.0"), "mac-universal", {});
    EXPECT_TRUE (unlisted.name.isEmpty());
    EXPECT_TRUE (unlisted.version.isEmpty());
}
