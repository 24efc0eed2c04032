/*
 * Signing side of the update tests. Each TestSigner makes a fresh libsodium Ed25519 key pair. It
 * signs the format text, a newline and the payload bytes as a detached signature, and wraps the
 * results in JSON envelopes holding the format, the base64 payload and the base64 signature.
 * envelope builds a correct list, while the static envelopeOf, base64 and bytes let tests assemble
 * wrong ones piece by piece. ManifestPayload builds the default payload tree, which tests then
 * edit through the references that product and platform return.
 */
#include "update/UpdateList.h"
#include "TestSigner.h"

#include <sodium.h>

namespace orvane::update::testing
{
TestSigner::TestSigner()
{
    // sodium_init returns 1 when the library has already started, which passes this check, so many
    // signers can exist in one process.
    if (sodium_init() < 0)
        throw std::runtime_error ("libsodium did not start");

    crypto_sign_keypair (pub.data(), secret.data());
}

TestSigner::~TestSigner()
{
    // Wipes the 64-byte secret key when the signer is destroyed.
    sodium_memzero (secret.data(), secret.size());
}

juce::MemoryBlock TestSigner::signatureOf (const juce::MemoryBlock& payload) const
{
    // The format text and its newline come before the payload, so a signature is bound to that
    // format; the same payload bytes signed alone would give a different signature.
    juce::MemoryBlock message (manifestFormat, strlen (manifestFormat));
    message.append ("\n", 1);
    message.append (payload.getData(), payload.getSize());

    juce::MemoryBlock signature (crypto_sign_BYTES);
    // A detached signature needs no length output, hence nullptr; the result is crypto_sign_BYTES
    // (64) long.
    crypto_sign_detached (static_cast<unsigned char*> (signature.getData()), nullptr,
                          static_cast<const unsigned char*> (message.getData()), message.getSize(),
                          secret.data());
    return signature;
}

juce::String TestSigner::envelope (const juce::String& payloadJson) const
{
    auto payload = bytes (payloadJson);
    return envelopeOf (manifestFormat, base64 (payload), base64 (signatureOf (payload)));
}

juce::String TestSigner::envelopeOf (const juce::String& format, const juce::String& payloadBase64,
                                     const juce::String& signatureBase64)
{
    auto envelope = std::make_unique<juce::DynamicObject>();
    envelope->setProperty ("format", format);
    envelope->setProperty ("payload", payloadBase64);
    envelope->setProperty ("signature", signatureBase64);
    return juce::JSON::toString (juce::var (envelope.release()));
}

juce::String TestSigner::base64 (const juce::MemoryBlock& block)
{
    return juce::Base64::toBase64 (block.getData(), block.getSize());
}

juce::MemoryBlock TestSigner::bytes (const juce::String& text)
{
    // Raw UTF-8 bytes with no terminating zero: the exact bytes that are both signed and
    // base64-encoded.
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

juce::var ManifestPayload::make (const juce::String& downloadHost)
{
    auto installer = [&] (const juce::String& file, const juce::String& minOs)
    {
        auto object = std::make_unique<juce::DynamicObject>();
        object->setProperty ("url", "https://" + downloadHost + "/aurolen/" + file);
        object->setProperty ("size", 1234567);
        // A 64-character lowercase hex placeholder; tests that really download replace it with the
        // true hash.
        object->setProperty ("sha256", juce::String::repeatedString ("0123456789abcdef", 4));
        object->setProperty ("min_os", minOs);
        return juce::var (object.release());
    };

    auto platforms = std::make_unique<juce::DynamicObject>();
    platforms->setProperty ("linux-x86_64", installer ("Aurolen-1.2.0-linux-x86_64.deb", ""));
    platforms->setProperty ("mac-universal", installer ("Aurolen-1.2.0.pkg", "11"));

    auto product = std::make_unique<juce::DynamicObject>();
    product->setProperty ("name", "Gyrelle Aurolen");
    product->setProperty ("version", "1.2.0");
    product->setProperty ("notes", "Smoother orbits.");
    product->setProperty ("page", "https://orvane.audio/aurolen/1.2.0");
    product->setProperty ("platforms", juce::var (platforms.release()));

    auto products = std::make_unique<juce::DynamicObject>();
    products->setProperty ("Aurolen", juce::var (product.release()));

    auto payload = std::make_unique<juce::DynamicObject>();
    payload->setProperty ("schema", 1);
    payload->setProperty ("issued", "2026-12-01");
    payload->setProperty ("allowed_hosts", juce::Array<juce::var> { downloadHost });
    payload->setProperty ("products", juce::var (products.release()));
    return juce::var (payload.release());
}

juce::var& ManifestPayload::product (juce::var& payload, const juce::String& key)
{
    // Returns a reference into the payload's own property storage, so edits made through it change
    // the payload in place.
    return *payload["products"].getDynamicObject()->getProperties().getVarPointer (key);
}

juce::var& ManifestPayload::platform (juce::var& payload, const juce::String& platformKey)
{
    auto& release = product (payload);
    return *release["platforms"].getDynamicObject()->getProperties().getVarPointer (platformKey);
}
} // namespace orvane::update::testing
