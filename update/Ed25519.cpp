/*
 * Checks a detached signature over a message with libsodium and the given 32-byte key. It returns
 * false for a wrong signature size or if the library fails to initialise.
 */
#include "update/Ed25519.h"

#include <sodium.h>

namespace orvane::update
{
bool Ed25519::verify (const juce::MemoryBlock& signature, const PublicKey& publicKey,
                      const juce::MemoryBlock& message)
{
    // Ties the header's sizes to libsodium's.
    static_assert (crypto_sign_BYTES == signatureSize && crypto_sign_PUBLICKEYBYTES == 32);

    if (signature.getSize() != signatureSize || sodium_init() < 0)
        return false;

    return crypto_sign_verify_detached (static_cast<const unsigned char*> (signature.getData()),
                                        static_cast<const unsigned char*> (message.getData()),
                                        message.getSize(), publicKey.data())
           == 0;
}
} // namespace orvane::update
