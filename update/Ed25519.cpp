#include "update/Ed25519.h"

#include <sodium.h>

namespace orvane::update
{
bool Ed25519::verify (const juce::MemoryBlock& signature, const PublicKey& publicKey,
                      const juce::MemoryBlock& message)
{
    static_assert (crypto_sign_BYTES == signatureSize && crypto_sign_PUBLICKEYBYTES == 32);

    if (signature.getSize() != signatureSize || sodium_init() < 0)
        return false;

    return crypto_sign_verify_detached (static_cast<const unsigned char*> (signature.getData()),
                                        static_cast<const unsigned char*> (message.getData()),
                                        message.getSize(), publicKey.data())
           == 0;
}

std::optional<PublicKey> Ed25519::keyFromHex (const juce::String& hex)
{
    if (hex.length() != 64 || ! hex.containsOnly ("0123456789abcdefABCDEF"))
        return std::nullopt;

    PublicKey key {};

    for (size_t i = 0; i < key.size(); ++i)
        key[i] = (uint8_t) hex.substring ((int) i * 2, (int) i * 2 + 2).getHexValue32();

    return key;
}
} // namespace orvane::update
