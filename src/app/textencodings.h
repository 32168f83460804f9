#pragma once

#include <QByteArray>
#include <QString>

// The text encodings the program reads and writes, without Qt's text codecs (which Qt 6 no longer
// has in its core): UTF-8, UTF-16 and UTF-32 (little and big endian), Windows-1252 and the local
// 8-bit encoding. An encoding is named as it is stored ("UTF-8", "windows-1252", "UTF-16LE",
// "UTF-16BE", "UTF-32LE", "UTF-32BE"; the case does not matter); an empty name is the local 8-bit
// encoding of the operating system (UTF-8 on Linux and macOS).
//
// Windows-1252 maps every byte: the five bytes the code page leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) read as the control characters of the same number, and those characters are
// written back as the same bytes, so such a file reads and writes back unchanged.
namespace TextEncodings {

// The Unicode encoding a byte-order mark at the start of bytes names, or an empty name when
// there is none. A UTF-32 mark is recognised before the UTF-16 mark it begins with.
QByteArray byteOrderMarkEncoding(const QByteArray &bytes);
// The length in bytes of the byte-order mark at the start of bytes (0 when there is none).
int byteOrderMarkSize(const QByteArray &bytes);

// Whether bytes are well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF
// and no sequence cut off at the end.
bool isValidUtf8(const char *data, qsizetype size);
bool isValidUtf8(const QByteArray &bytes);

// The text bytes hold in an encoding, character for character: a byte-order mark is not removed
// (it reads as U+FEFF), U+FFFE is a character like any other (the bytes are never swapped), and
// a sequence the encoding cannot hold (a lone half of a surrogate pair, a number beyond U+10FFFF)
// reads as U+FFFD. UTF-16 and UTF-32 are read in whole units: when the bytes end inside a unit,
// those last bytes are left out and droppedBytes (when given; 0 otherwise) says how many.
QString decode(const char *data, qsizetype size, const QByteArray &encoding, qsizetype *droppedBytes = nullptr);
QString decode(const QByteArray &bytes, const QByteArray &encoding, qsizetype *droppedBytes = nullptr);

// Whether every character of text can be written in an encoding and reads back the same.
bool canEncode(const QString &text, const QByteArray &encoding);
// The text in an encoding, without a byte-order mark; a character the encoding cannot hold is
// written as '?'.
QByteArray encode(const QString &text, const QByteArray &encoding);

} // namespace TextEncodings
