// The string cipher: any cipher text is refused or read without harm and without setting aside
// memory its size cannot justify; anything enciphered deciphers to itself.
#include "cloud/datacipher.h"

#include <QByteArray>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    DataCipher cipher(0x1234567890abcdefULL);
    cipher.setIntegrityProtectionMode(DataCipher::ProtectionHash);
    cipher.decrypt(bytes);

    // Cipher texts with a valid header: the flags come from the data, the body is enciphered
    // with the key, so damaged integrity values and declared lengths reach the checks.
    if (size >= 1) {
        QByteArray crafted;
        crafted.append(char(3));
        crafted.append(char(data[0] & 0x07));
        char previous = 0;
        const QByteArray key = QByteArray::fromHex("efcdab9078563412");
        for (size_t i = 1; i < size; ++i) {
            const char c = char(data[i] ^ key.at(int((i - 1) % 8)) ^ previous);
            crafted.append(c);
            previous = c;
        }
        cipher.decrypt(crafted);
    }

    if (!bytes.isEmpty() && cipher.decrypt(cipher.encrypt(bytes)) != bytes)
        std::abort();
    return 0;
}
