// The text encodings of table files: any bytes decode without harm in every encoding, and
// exactly: the bytes of whole units that decode without a replacement character encode back to
// the very same bytes, and the bytes of an incomplete last unit are counted, never lost unsaid.
#include "app/textencodings.h"

#include <QByteArray>
#include <QString>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const int markSize = TextEncodings::byteOrderMarkSize(bytes);
    if (markSize > bytes.size() || (markSize == 0) != TextEncodings::byteOrderMarkEncoding(bytes).isEmpty())
        std::abort();
    const bool validUtf8 = TextEncodings::isValidUtf8(bytes);
    const struct
    {
        const char *name;
        int unitSize;
    } encodings[] = { { "UTF-8", 1 }, { "windows-1252", 1 }, { "UTF-16LE", 2 }, { "UTF-16BE", 2 }, { "UTF-32LE", 4 },
        { "UTF-32BE", 4 } };
    for (const auto &encoding : encodings) {
        qsizetype dropped = -1;
        const QString text = TextEncodings::decode(bytes, encoding.name, &dropped);
        if (dropped != bytes.size() % encoding.unitSize)
            std::abort();
        const QByteArray whole = bytes.left(int(bytes.size() - dropped));
        const bool replaced = text.contains(QChar(QChar::ReplacementCharacter));
        if (!replaced && TextEncodings::encode(text, encoding.name) != whole)
            std::abort();
        // The UTF-8 check and the UTF-8 decoder agree.
        if (qstrcmp(encoding.name, "UTF-8") == 0 && !validUtf8 && !replaced)
            std::abort();
        // Whatever is read and can be written reads back the same.
        if (TextEncodings::canEncode(text, encoding.name)
            && TextEncodings::decode(TextEncodings::encode(text, encoding.name), encoding.name) != text)
            std::abort();
    }
    return 0;
}
