#include "app/textencodings.h"

#include <QVector>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

enum class Kind { Local, Utf8, Windows1252, Utf16LE, Utf16BE, Utf32LE, Utf32BE, Unknown };

Kind kindOf(const QByteArray &name)
{
    if (name.isEmpty())
        return Kind::Local;
    const QByteArray lower = name.toLower();
    if (lower == "utf-8" || lower == "utf8")
        return Kind::Utf8;
    if (lower == "windows-1252" || lower == "cp1252")
        return Kind::Windows1252;
    if (lower == "utf-16le")
        return Kind::Utf16LE;
    if (lower == "utf-16be")
        return Kind::Utf16BE;
    if (lower == "utf-32le")
        return Kind::Utf32LE;
    if (lower == "utf-32be")
        return Kind::Utf32BE;
    return Kind::Unknown;
}

// The characters of bytes 0x80 to 0x9F in Windows-1252; the bytes the code page leaves undefined
// keep their own number.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, //
};

char16_t windows1252ToUnicode(uchar byte)
{
    if (byte >= 0x80 && byte < 0xA0)
        return kWindows1252High[byte - 0x80];
    return byte;
}

// The byte of a character in Windows-1252, or -1 when the code page has none.
int unicodeToWindows1252(char16_t unicode)
{
    if (unicode < 0x80 || (unicode >= 0xA0 && unicode <= 0xFF))
        return unicode;
    for (std::size_t i = 0; i < kWindows1252High.size(); ++i) {
        if (kWindows1252High[i] == unicode)
            return int(0x80 + i);
    }
    return -1;
}

// Qt's own decoders take a byte-order mark at the start as a sign, not as a character: they drop
// it, and Qt's UTF-16 and UTF-32 decoders swap every unit of a text that begins with U+FFFE. The
// decoders here read exactly the characters the bytes hold.

// UTF-8 as Qt reads it (a sequence that is no character reads as U+FFFD, one for each of its
// bytes), but with the marks at the start kept: Qt only ever drops one at the very start, so each
// is taken off here first.
QString decodeUtf8(const char *data, qsizetype size)
{
    QString marks;
    while (size >= 3 && memcmp(data, "\xEF\xBB\xBF", 3) == 0) {
        marks += QChar(0xFEFF);
        data += 3;
        size -= 3;
    }
    const QString text = QString::fromUtf8(data, int(size));
    return marks.isEmpty() ? text : marks + text;
}

// UTF-16 in whole units; a half of a surrogate pair without its other half reads as U+FFFD.
QString decodeUtf16(const char *data, qsizetype count, bool bigEndian)
{
    QString text(int(count), Qt::Uninitialized);
    QChar *out = text.data();
    for (qsizetype i = 0; i < count; ++i) {
        const char *at = data + 2 * i;
        out[i] = QChar(bigEndian ? qFromBigEndian<quint16>(at) : qFromLittleEndian<quint16>(at));
    }
    for (qsizetype i = 0; i < count; ++i) {
        if (out[i].isHighSurrogate() && i + 1 < count && out[i + 1].isLowSurrogate())
            ++i;
        else if (out[i].isSurrogate())
            out[i] = QChar(QChar::ReplacementCharacter);
    }
    return text;
}

// UTF-32 in whole units; a number beyond U+10FFFF or in the surrogate range reads as U+FFFD.
QString decodeUtf32(const char *data, qsizetype count, bool bigEndian)
{
    QString text;
    text.reserve(int(count));
    for (qsizetype i = 0; i < count; ++i) {
        const char *at = data + 4 * i;
        const quint32 code = bigEndian ? qFromBigEndian<quint32>(at) : qFromLittleEndian<quint32>(at);
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            text += QChar(QChar::ReplacementCharacter);
        } else if (QChar::requiresSurrogates(code)) {
            text += QChar(QChar::highSurrogate(code));
            text += QChar(QChar::lowSurrogate(code));
        } else {
            text += QChar(char16_t(code));
        }
    }
    return text;
}

// Whether the local 8-bit encoding is UTF-8 (as on Linux and macOS): it is then read as UTF-8
// is, marks kept.
bool localIsUtf8()
{
    static const bool utf8 = QString::fromLocal8Bit("\xE2\x82\xAC", 3) == QString(QChar(0x20AC));
    return utf8;
}

// Code units (UTF-16 units or UTF-32 code points) as bytes in the order asked for.
template <typename Raw, typename Unit> QByteArray encodeUnits(const Unit *units, qsizetype count, bool bigEndian)
{
    QByteArray bytes(int(count * qsizetype(sizeof(Raw))), Qt::Uninitialized);
    char *out = bytes.data();
    for (qsizetype i = 0; i < count; ++i) {
        if (bigEndian)
            qToBigEndian<Raw>(Raw(units[i]), out);
        else
            qToLittleEndian<Raw>(Raw(units[i]), out);
        out += sizeof(Raw);
    }
    return bytes;
}

} // namespace

namespace TextEncodings {

QByteArray byteOrderMarkEncoding(const QByteArray &bytes)
{
    auto startsWith = [&bytes](std::initializer_list<uchar> mark) {
        if (bytes.size() < int(mark.size()))
            return false;
        int i = 0;
        for (const uchar byte : mark) {
            if (uchar(bytes.at(i++)) != byte)
                return false;
        }
        return true;
    };
    if (startsWith({ 0xFF, 0xFE, 0x00, 0x00 }))
        return QByteArrayLiteral("UTF-32LE");
    if (startsWith({ 0x00, 0x00, 0xFE, 0xFF }))
        return QByteArrayLiteral("UTF-32BE");
    if (startsWith({ 0xEF, 0xBB, 0xBF }))
        return QByteArrayLiteral("UTF-8");
    if (startsWith({ 0xFF, 0xFE }))
        return QByteArrayLiteral("UTF-16LE");
    if (startsWith({ 0xFE, 0xFF }))
        return QByteArrayLiteral("UTF-16BE");
    return QByteArray();
}

int byteOrderMarkSize(const QByteArray &bytes)
{
    switch (kindOf(byteOrderMarkEncoding(bytes))) {
    case Kind::Utf32LE:
    case Kind::Utf32BE:
        return 4;
    case Kind::Utf8:
        return 3;
    case Kind::Utf16LE:
    case Kind::Utf16BE:
        return 2;
    default:
        return 0;
    }
}

bool isValidUtf8(const char *data, qsizetype size)
{
    const auto *at = reinterpret_cast<const uchar *>(data);
    const uchar *const end = at + size;
    while (at < end) {
        // Plain ASCII, eight bytes at a time where possible (a large catalogue is mostly ASCII).
        if (end - at >= 8) {
            quint64 word = 0;
            memcpy(&word, at, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                at += 8;
                continue;
            }
        }
        const uchar lead = *at;
        if (lead < 0x80) {
            ++at;
            continue;
        }
        int length = 0;
        char32_t code = 0;
        char32_t least = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1F;
            least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0F;
            least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07;
            least = 0x10000;
        } else {
            return false;
        }
        if (end - at < length)
            return false;
        for (int i = 1; i < length; ++i) {
            if ((at[i] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (at[i] & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        at += length;
    }
    return true;
}

bool isValidUtf8(const QByteArray &bytes)
{
    return isValidUtf8(bytes.constData(), bytes.size());
}

QString decode(const char *data, qsizetype size, const QByteArray &encoding, qsizetype *droppedBytes)
{
    if (droppedBytes)
        *droppedBytes = 0;
    // UTF-16 and UTF-32 read whole units; the bytes of an incomplete last one are counted.
    auto wholeUnits = [size, droppedBytes](qsizetype unitSize) {
        if (droppedBytes)
            *droppedBytes = size % unitSize;
        return size / unitSize;
    };
    const Kind kind = kindOf(encoding);
    switch (kind) {
    case Kind::Local:
        if (localIsUtf8())
            return decodeUtf8(data, size);
        return QString::fromLocal8Bit(data, int(size));
    case Kind::Windows1252: {
        QString text(int(size), Qt::Uninitialized);
        QChar *out = text.data();
        for (qsizetype i = 0; i < size; ++i)
            out[i] = QChar(windows1252ToUnicode(uchar(data[i])));
        return text;
    }
    case Kind::Utf16LE:
    case Kind::Utf16BE:
        return decodeUtf16(data, wholeUnits(2), kind == Kind::Utf16BE);
    case Kind::Utf32LE:
    case Kind::Utf32BE:
        return decodeUtf32(data, wholeUnits(4), kind == Kind::Utf32BE);
    case Kind::Utf8:
    case Kind::Unknown:
        break;
    }
    return decodeUtf8(data, size);
}

QString decode(const QByteArray &bytes, const QByteArray &encoding, qsizetype *droppedBytes)
{
    return decode(bytes.constData(), bytes.size(), encoding, droppedBytes);
}

bool canEncode(const QString &text, const QByteArray &encoding)
{
    switch (kindOf(encoding)) {
    case Kind::Windows1252:
        return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return unicodeToWindows1252(c.unicode()) >= 0; });
    case Kind::Local:
        return QString::fromLocal8Bit(text.toLocal8Bit()) == text;
    default:
        // The Unicode encodings hold every character, but not a lone half of a surrogate pair.
        return QString::fromUtf8(text.toUtf8()) == text;
    }
}

QByteArray encode(const QString &text, const QByteArray &encoding)
{
    switch (kindOf(encoding)) {
    case Kind::Local:
        return text.toLocal8Bit();
    case Kind::Windows1252: {
        QByteArray bytes(text.size(), Qt::Uninitialized);
        char *out = bytes.data();
        for (const QChar c : text) {
            const int byte = unicodeToWindows1252(c.unicode());
            *out++ = byte < 0 ? '?' : char(byte);
        }
        return bytes;
    }
    case Kind::Utf16LE:
    case Kind::Utf16BE:
        return encodeUnits<quint16>(text.utf16(), text.size(), kindOf(encoding) == Kind::Utf16BE);
    case Kind::Utf32LE:
    case Kind::Utf32BE: {
        const auto codes = text.toUcs4();
        return encodeUnits<quint32>(codes.constData(), codes.size(), kindOf(encoding) == Kind::Utf32BE);
    }
    case Kind::Utf8:
    case Kind::Unknown:
        break;
    }
    return text.toUtf8();
}

} // namespace TextEncodings
