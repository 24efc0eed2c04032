// Feeds arbitrary bytes to the update list check, twice: as a whole list (which must be refused
// unless signed by the key) and as the payload of a list signed here, so the contents checks run
// too. Neither may crash; every answer must be consistent with itself.
#include "update/UpdateList.h"
#include "update/Utf8Text.h"

#include <sodium.h>

#include <cstdint>
#include <cstdlib>

namespace
{
using namespace orvane::update;

struct Signer
{
    PublicKey publicKey {};
    unsigned char secret[crypto_sign_SECRETKEYBYTES] {};

    Signer()
    {
        if (sodium_init() < 0)
            std::abort();

        crypto_sign_keypair (publicKey.data(), secret);
    }

    juce::String envelopeAround (const uint8_t* payload, size_t size) const
    {
        juce::MemoryBlock message (manifestFormat, strlen (manifestFormat));
        message.append ("\n", 1);
        message.append (payload, size);

        unsigned char signature[crypto_sign_BYTES];
        crypto_sign_detached (signature, nullptr, static_cast<const unsigned char*> (message.getData()),
                              message.getSize(), secret);

        return juce::String ("{\"format\": \"") + manifestFormat + "\", \"payload\": \""
               + juce::Base64::toBase64 (payload, size) + "\", \"signature\": \""
               + juce::Base64::toBase64 (signature, sizeof (signature)) + "\"}";
    }
};

void checkConsistent (const Opened& opened)
{
    if (opened.accepted() != opened.message.isEmpty())
        std::abort();

    if (! opened.accepted() && ! opened.manifest.products.empty())
        std::abort();

    if (! opened.accepted())
        return;

    if (opened.manifest.allowedHosts.isEmpty())
        std::abort();

    for (auto& [key, release] : opened.manifest.products)
    {
        if (release.name.isEmpty() || release.version.isEmpty() || release.version.numbers().size() > 4)
            std::abort();

        for (auto& [platform, installer] : release.platforms)
            if (! urlAllowed (installer.url, opened.manifest.allowedHosts) || installer.size < 1
                || installer.size > 4294967296LL || ! core_detail::isHex64 (installer.sha256))
                std::abort();

        evaluate (opened.manifest, key, *Version::parse ("1.0"), "linux-x86_64", Version::parse ("13.6"));
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const Signer signer;

    // The signed payload is raw bytes, so the list's own text gate is fuzzed as well.
    if (size > 0)
        checkConsistent (openManifest (signer.envelopeAround (data, size), signer.publicKey));

    // A fetched list reaches the reader only through the text gate, as in the checker.
    const auto asText = Utf8Text::decode (data, size);
    if (! asText)
        return 0;

    auto whole = openManifest (*asText, signer.publicKey);
    checkConsistent (whole);

    // Only the key's holder can make a list that is accepted.
    if (whole.accepted())
        std::abort();

    Version::parse (*asText);
    urlAllowed (*asText, { "downloads.orvane.audio" });
    return 0;
}
