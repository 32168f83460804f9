#pragma once

#include <QIODevice>
#include <QSettings>

// The INI files of a catalogue and an account (price settings, values.cfg, account.ini, ...) are
// read and written in one format of our own, the same in every build: the format these files have
// always had. Sections and keys are written sorted, "[General]" first; characters of keys outside
// letters, digits, '_', '-' and '.' are written as %XX or %UXXXX; a value's characters below a
// space or above '~' are written as \x escapes (so a file is plain ASCII and reads the same on
// every system); a value holding ',', ';' or '=', or beginning or ending with a space, is quoted;
// lists are joined with ", "; and values that are not text or numbers are written as
// "@ByteArray(...)", "@Variant(...)" and the like. Reading takes bytes outside ASCII as Latin-1,
// unless the file begins with a UTF-8 byte-order mark (then its values are UTF-8).
//
// Reading never trusts a file: it may come from an import or a download. A "@Variant(...)" value
// is read back only when it holds a plain value (a number, a text, bytes, a date or time, a point,
// size, line or rectangle) whole and sound; any other (a list, a map, another program's kind, a
// damaged one) is read as its text, and the log tells of it once. Every key read is written
// back: a section with an empty name ("[]") stays apart from [General].
//
// Open every such file as QSettings(path, IniFiles::format()).
namespace IniFiles {

QSettings::Format format();

// Whether a file reads without damage: every line is a section, a key with its value, a comment
// or blank. A damaged file still gives the keys of its sound lines.
bool wellFormed(const QString &path);

// A value read back as the text that was written. An unquoted value holding commas reads as a
// list in this format; it is put back together with the commas it was written with.
QString text(const QVariant &value);

// The reading and writing behind format(), for the tests.
bool read(QIODevice &device, QSettings::SettingsMap &map);
bool write(QIODevice &device, const QSettings::SettingsMap &map);

} // namespace IniFiles
