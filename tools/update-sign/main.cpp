// update_sign keygen [--force] <secret-key-file>   writes a new key, prints the public key in hex;
//                                                  an existing file is replaced only with --force
// update_sign public <secret-key-file>        prints the public key in hex
// update_sign sign <secret-key-file> <payload.json>   prints the signed update list
#include <sodium.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// This string is signed together with the payload and echoed in the output, so a signature is
// valid only for this format name.
const std::string format = "orvane-update-manifest/1";

// sodium_bin2hex writes a NUL terminator, so the string is one longer and the NUL is popped
// afterwards. Example: 32 bytes need 65 chars and leave 64 hex digits.
std::string hex (const unsigned char* bytes, size_t size)
{
    std::string text (size * 2 + 1, '\0');
    sodium_bin2hex (text.data(), text.size(), bytes, size);
    text.pop_back();
    return text;
}

// sodium_base64_ENCODED_LEN counts the NUL terminator too, which is removed after encoding.
std::string base64 (const unsigned char* bytes, size_t size)
{
    std::string text (sodium_base64_ENCODED_LEN (size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64 (text.data(), text.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
    text.pop_back();
    return text;
}

// Fails only when the stream itself failed, so a missing file fails while an empty file succeeds
// with empty content.
bool readFile (const std::string& path, std::string& content)
{
    std::ifstream in (path, std::ios::binary);
    content.assign (std::istreambuf_iterator<char> (in), {});
    return in.good() || in.eof();
}

// The file must hold hex for exactly one secret key. Spaces, CR and LF are ignored, so the
// trailing newline keygen writes is accepted.
bool readSecretKey (const std::string& path, unsigned char (&secret)[crypto_sign_SECRETKEYBYTES])
{
    std::string text;

    if (! readFile (path, text))
        return false;

    size_t length = 0;
    return sodium_hex2bin (secret, sizeof (secret), text.data(), text.size(), " \r\n", &length, nullptr) == 0
           && length == sizeof (secret);
}

// With O_EXCL and O_NOFOLLOW, open fails if the name already exists or is a symbolic link.
int keygen (const std::string& path, bool force)
{
    // Replacing means removing first: the new file is always created afresh, owner-only, and
    // never through a link, whatever the old one's mode was.
    if (force && unlink (path.c_str()) != 0 && errno != ENOENT)
    {
        std::cerr << "update_sign: cannot replace " << path << ": " << std::strerror (errno) << "\n";
        return 1;
    }

    const int fd = open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
    {
        if (errno == EEXIST)
            std::cerr << "update_sign: " << path << " exists; refusing to overwrite a key (use keygen --force)\n";
        else
            std::cerr << "update_sign: cannot create " << path << ": " << std::strerror (errno) << "\n";
        return 1;
    }

    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES], secret[crypto_sign_SECRETKEYBYTES];
    // The secret is wiped as soon as it is in text, and text right after the write, so only the
    // file keeps it.
    crypto_sign_keypair (publicKey, secret);
    auto text = hex (secret, sizeof (secret)) + "\n";
    sodium_memzero (secret, sizeof (secret));

    // fchmod sets 0600 exactly, because the mode given to open is reduced by the umask.
    const bool written = fchmod (fd, 0600) == 0 && write (fd, text.data(), text.size()) == (ssize_t) text.size();
    sodium_memzero (text.data(), text.size());
    if (close (fd) != 0 || ! written)
    {
        std::cerr << "update_sign: cannot write " << path << "\n";
        // After a failed write, the partial key file is removed.
        unlink (path.c_str());
        return 1;
    }

    std::cout << hex (publicKey, sizeof (publicKey)) << "\n";
    return 0;
}

int printPublic (const std::string& path)
{
    unsigned char secret[crypto_sign_SECRETKEYBYTES], publicKey[crypto_sign_PUBLICKEYBYTES];

    if (! readSecretKey (path, secret))
        return 1;

    // The public key is extracted from the secret key, which contains it, so no second file is
    // needed.
    crypto_sign_ed25519_sk_to_pk (publicKey, secret);
    sodium_memzero (secret, sizeof (secret));
    std::cout << hex (publicKey, sizeof (publicKey)) << "\n";
    return 0;
}

int sign (const std::string& keyPath, const std::string& payloadPath)
{
    unsigned char secret[crypto_sign_SECRETKEYBYTES], signature[crypto_sign_BYTES];
    std::string payload;

    // An empty payload is refused like an unreadable one: exit code 1 and no message.
    if (! readSecretKey (keyPath, secret) || ! readFile (payloadPath, payload) || payload.empty())
        return 1;

    // The signed message is the format line, a newline, then the payload bytes. A verifier must
    // rebuild exactly this from the decoded payload.
    auto message = format + "\n" + payload;
    crypto_sign_detached (signature, nullptr, reinterpret_cast<const unsigned char*> (message.data()),
                          message.size(), secret);
    sodium_memzero (secret, sizeof (secret));

    // Base64 carries the payload's exact bytes inside the JSON string with no escaping.
    std::cout << "{\n  \"format\": \"" << format << "\",\n  \"payload\": \""
              << base64 (reinterpret_cast<const unsigned char*> (payload.data()), payload.size())
              << "\",\n  \"signature\": \"" << base64 (signature, sizeof (signature)) << "\"\n}\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // libsodium must be initialised before any key or signature call.
    if (sodium_init() < 0)
        return 1;

    std::vector<std::string> args (argv + 1, argv + argc);

    // Argument counts must match exactly, and --force is recognised only directly after keygen.
    // Usage errors exit 2 and failures exit 1.
    if (args.size() == 2 && args[0] == "keygen")
        return keygen (args[1], false);

    if (args.size() == 3 && args[0] == "keygen" && args[1] == "--force")
        return keygen (args[2], true);

    if (args.size() == 2 && args[0] == "public")
        return printPublic (args[1]);

    if (args.size() == 3 && args[0] == "sign")
        return sign (args[1], args[2]);

    std::cerr << "usage: update_sign keygen [--force] <secret-key-file>\n"
                 "       update_sign public <secret-key-file>\n"
                 "       update_sign sign <secret-key-file> <payload.json>\n";
    return 2;
}
