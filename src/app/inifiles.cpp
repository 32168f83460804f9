#include "app/inifiles.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDebug>
#include <QFile>
#include <QMutex>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <QSize>
#include <QStringList>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <iterator>

namespace {

#ifdef Q_OS_WIN
const QByteArray kLineEnd("\r\n");
const Qt::CaseSensitivity kKeyCase = Qt::CaseInsensitive;
#else
const QByteArray kLineEnd("\n");
const Qt::CaseSensitivity kKeyCase = Qt::CaseSensitive;
#endif

const char kHexDigits[] = "0123456789ABCDEF";

// The control characters that a value holds as a letter escape ("\n"), with their letters.
struct LetterEscape
{
    char character;
    char letter;
};
constexpr LetterEscape kLetterEscapes[]
    = { { '\a', 'a' }, { '\b', 'b' }, { '\f', 'f' }, { '\n', 'n' }, { '\r', 'r' }, { '\t', 't' }, { '\v', 'v' } };

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// --- Keys and section names ---

// A '/' is written as a backslash, except at the very end of a key: there the backslash would
// escape the '=' after it, so it is written as %2F.
void appendEscapedKey(const QString &key, QByteArray &out)
{
    for (int i = 0; i < key.size(); ++i) {
        uint c = key.at(i).unicode();
        if (c == '/' && i + 1 < key.size()) {
            out += '\\';
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
            || c == '.') {
            out += char(c);
        } else if (c <= 0xFF) {
            out += '%';
            out += kHexDigits[c / 16];
            out += kHexDigits[c % 16];
        } else {
            out += "%U";
            char digits[4];
            for (int i = 3; i >= 0; --i) {
                digits[i] = kHexDigits[c % 16];
                c /= 16;
            }
            out.append(digits, 4);
        }
    }
}

// The key text of bytes [from, to): '\' stands for '/', %XX and %UXXXX for a character; a '%'
// that begins neither stays as it is.
QString unescapedKey(const QByteArray &data, int from, int to)
{
    QString key;
    int i = from;
    while (i < to) {
        const char c = data.at(i);
        if (c == '\\') {
            key += QLatin1Char('/');
            ++i;
            continue;
        }
        if (c == '%' && i + 1 < to) {
            const bool wide = data.at(i + 1) == 'U';
            const int first = i + (wide ? 2 : 1);
            const int digits = wide ? 4 : 2;
            if (first + digits <= to) {
                // Read as QByteArray reads a number (blanks around the digits allowed), as these
                // files have always been read.
                bool ok = false;
                const int value = data.mid(first, digits).toInt(&ok, 16);
                if (ok) {
                    key += QChar(char16_t(value));
                    i = first + digits;
                    continue;
                }
            }
        }
        key += QLatin1Char(c);
        ++i;
    }
    return key;
}

// --- Values ---

QString variantToString(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::UnknownType:
        return QStringLiteral("@Invalid()");
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return QStringLiteral("@ByteArray(") + QString::fromLatin1(bytes.constData(), bytes.size()) + QLatin1Char(')');
    }
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
    case QMetaType::Double: {
        QString text = value.toString();
        // A text holding NUL characters is marked, so that it reads back as text.
        if (text.contains(QChar(0)))
            return QStringLiteral("@String(") + text + QLatin1Char(')');
        if (text.startsWith(QLatin1Char('@')))
            text.prepend(QLatin1Char('@'));
        return text;
    }
    case QMetaType::QRect: {
        const QRect r = value.toRect();
        return QStringLiteral("@Rect(%1 %2 %3 %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    case QMetaType::QSize: {
        const QSize s = value.toSize();
        return QStringLiteral("@Size(%1 %2)").arg(s.width()).arg(s.height());
    }
    case QMetaType::QPoint: {
        const QPoint p = value.toPoint();
        return QStringLiteral("@Point(%1 %2)").arg(p.x()).arg(p.y());
    }
    default: {
        QByteArray bytes;
        {
            QDataStream stream(&bytes, QIODevice::WriteOnly);
            stream.setVersion(QDataStream::Qt_4_0);
            stream << value;
        }
        return QStringLiteral("@Variant(") + QString::fromLatin1(bytes.constData(), bytes.size()) + QLatin1Char(')');
    }
    }
}

// The numbers between the parentheses of "@Rect(1 2 3 4)" and the like.
QList<int> geometryArguments(const QString &text, int open)
{
    QList<int> numbers;
    const QStringList parts = text.mid(open + 1, text.size() - open - 2).split(QLatin1Char(' '));
    for (const QString &part : parts)
        numbers.append(part.toInt());
    return numbers;
}

// The kinds of value read back from "@Variant(...)", by the number Qt's serialiser gives each in
// the stream form these files use (Qt 4.0's): bool, int, uint, qlonglong, qulonglong, double,
// QChar, QString, QByteArray, QDate, QTime, QDateTime, QRect, QRectF, QSize, QSizeF, QLine,
// QLineF, QPoint and QPointF. Each is a few numbers or one block of bytes whose length Qt checks
// against what is there as it reads. Every other kind is read as its text: lists and maps give a
// count of items that Qt's deserialiser sets aside room for before it reads a single one (a
// damaged count ends the program), and kinds such as images, fonts or types of other programs
// have no place in these files.
constexpr quint32 kStoredKinds[] = { 1, 2, 3, 4, 5, 6, 7, 10, 12, 14, 15, 16, 19, 20, 21, 22, 23, 24, 25, 26 };

// The value of "@Variant(...)" text, when it holds one of the kinds above, whole and sound, and
// nothing after it; false otherwise.
bool readStoredValue(const QString &text, QVariant *value)
{
    // Between "@Variant(" and the closing parenthesis, each character stands for one byte.
    const int from = 9;
    const int to = text.size() - 1;
    QByteArray bytes;
    bytes.reserve(to - from);
    for (int i = from; i < to; ++i) {
        const ushort c = text.at(i).unicode();
        if (c > 0xFF)
            return false;
        bytes += char(c);
    }
    // The kind's number comes first, in 4 bytes.
    if (bytes.size() < 4)
        return false;
    const quint32 kind = qFromBigEndian<quint32>(bytes.constData());
    if (std::find(std::begin(kStoredKinds), std::end(kStoredKinds), kind) == std::end(kStoredKinds))
        return false;
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_4_0);
    QVariant result;
    stream >> result;
    if (stream.status() != QDataStream::Ok || !stream.atEnd() || !result.isValid())
        return false;
    *value = result;
    return true;
}

// The value of a text as these files write values: "@Kind(...)" forms, "@@" for a text that
// begins with '@', plain text otherwise. unread is set when the text is a stored value that is
// not read (kept as its text).
QVariant stringToVariant(const QString &text, bool *unread)
{
    if (!text.startsWith(QLatin1Char('@')))
        return text;
    if (text.endsWith(QLatin1Char(')'))) {
        if (text.startsWith(QLatin1String("@String("))) {
            return text.mid(8, text.size() - 9);
        } else if (text.startsWith(QLatin1String("@ByteArray("))) {
            return text.toLatin1().mid(11, text.size() - 12);
        } else if (text.startsWith(QLatin1String("@Variant("))) {
            QVariant stored;
            if (readStoredValue(text, &stored))
                return stored;
            *unread = true;
            return text;
        } else if (text.startsWith(QLatin1String("@Rect("))) {
            const QList<int> n = geometryArguments(text, 5);
            if (n.size() == 4)
                return QRect(n.at(0), n.at(1), n.at(2), n.at(3));
        } else if (text.startsWith(QLatin1String("@Size("))) {
            const QList<int> n = geometryArguments(text, 5);
            if (n.size() == 2)
                return QSize(n.at(0), n.at(1));
        } else if (text.startsWith(QLatin1String("@Point("))) {
            const QList<int> n = geometryArguments(text, 6);
            if (n.size() == 2)
                return QPoint(n.at(0), n.at(1));
        } else if (text == QLatin1String("@Invalid()")) {
            return QVariant();
        }
    }
    if (text.startsWith(QLatin1String("@@")))
        return text.mid(1);
    return text;
}

QVariant stringListToVariant(const QStringList &list, bool *unread)
{
    QStringList texts = list;
    for (QString &text : texts) {
        if (!text.startsWith(QLatin1Char('@')))
            continue;
        if (text.size() >= 2 && text.at(1) == QLatin1Char('@')) {
            text.remove(0, 1);
        } else {
            QVariantList values;
            for (const QString &item : list)
                values.append(stringToVariant(item, unread));
            return values;
        }
    }
    return texts;
}

void appendEscapedString(const QString &text, QByteArray &out)
{
    const int start = out.size();
    bool needsQuotes = false;
    bool escapeNextIfHexDigit = false;
    auto appendHexEscape = [&out](uint c) {
        out += "\\x";
        out += QByteArray::number(c, 16);
    };
    for (const QChar qc : text) {
        const uint c = qc.unicode();
        if (c == ';' || c == ',' || c == '=')
            needsQuotes = true;
        // After a \x escape a hex digit would read as part of it, so it is escaped too.
        if (escapeNextIfHexDigit && c < 0x80 && hexValue(char(c)) >= 0) {
            appendHexEscape(c);
            continue;
        }
        escapeNextIfHexDigit = false;
        const auto letter = std::find_if(std::begin(kLetterEscapes), std::end(kLetterEscapes),
            [c](const LetterEscape &escape) { return uint(uchar(escape.character)) == c; });
        if (letter != std::end(kLetterEscapes)) {
            out += '\\';
            out += letter->letter;
        } else if (c == '\0') {
            out += "\\0";
            escapeNextIfHexDigit = true;
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c <= 0x1F || c >= 0x7F) {
            appendHexEscape(c);
            escapeNextIfHexDigit = true;
        } else {
            out += char(c);
        }
    }
    if (needsQuotes || (start < out.size() && (out.at(start) == ' ' || out.at(out.size() - 1) == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

void appendEscapedStringList(const QStringList &list, QByteArray &out)
{
    // An empty list is written as an invalid value, which reads back as an empty list.
    if (list.isEmpty()) {
        out += "@Invalid()";
        return;
    }
    for (int i = 0; i < list.size(); ++i) {
        if (i != 0)
            out += ", ";
        appendEscapedString(list.at(i), out);
    }
}

// Drops the blanks at the end of text, but none of the first limit characters (a blank that came
// from an escape or from between quotes is kept).
void chopTrailingBlanks(QString &text, int limit)
{
    int n = text.size();
    while (n > limit && (text.at(n - 1) == QLatin1Char(' ') || text.at(n - 1) == QLatin1Char('\t')))
        --n;
    text.truncate(n);
}

// The value of bytes [from, to): a single text, or a list when an unquoted ',' separates items.
// Escapes: \a \b \f \n \r \t \v \" \? \' \\, \x followed by hex digits, \ followed by octal
// digits, and a \ before a line end continues the value on the next line; any other escaped
// character is dropped. Blanks around unquoted items are dropped, but not blanks written as escapes.
// unread is set when the value holds a stored value that is not read (kept as its text).
QVariant unescapedValue(const QByteArray &data, int from, int to, bool utf8, bool *unread)
{
    QString current;
    QStringList list;
    bool isList = false;
    bool inQuotes = false;
    bool currentQuoted = false;
    // The value ends inside an escape (a \ or a number escape at the very end): kept as it is.
    bool endedInEscape = false;
    int i = from;
    auto skipBlanks = [&]() {
        while (i < to && (data.at(i) == ' ' || data.at(i) == '\t'))
            ++i;
    };
    auto numberEscape = [&](int base) {
        uint value = 0;
        while (i < to) {
            const char digit = data.at(i);
            const int v = base == 16 ? hexValue(digit) : (digit >= '0' && digit <= '7' ? digit - '0' : -1);
            if (v < 0)
                break;
            value = value * uint(base) + uint(v);
            ++i;
        }
        if (i >= to)
            endedInEscape = true;
        current += QChar(char16_t(value));
    };
    skipBlanks();
    int chopLimit = current.size();
    while (i < to && !endedInEscape) {
        const char c = data.at(i);
        if (c == '\\') {
            ++i;
            if (i >= to) {
                endedInEscape = true;
                break;
            }
            const char e = data.at(i++);
            switch (e) {
            case '"':
            case '?':
            case '\'':
            case '\\':
                current += QLatin1Char(e);
                break;
            case 'x':
                if (i >= to) {
                    endedInEscape = true;
                    break;
                }
                // "\x" without digits stands for nothing.
                if (hexValue(data.at(i)) >= 0)
                    numberEscape(16);
                break;
            case '\n':
            case '\r':
                // A line continuation: \n, \r, \r\n and \n\r all end a line.
                if (i < to && (data.at(i) == '\n' || data.at(i) == '\r') && data.at(i) != e)
                    ++i;
                break;
            default: {
                const auto letter = std::find_if(std::begin(kLetterEscapes), std::end(kLetterEscapes),
                    [e](const LetterEscape &escape) { return escape.letter == e; });
                if (letter != std::end(kLetterEscapes)) {
                    current += QLatin1Char(letter->character);
                } else if (e >= '0' && e <= '7') {
                    --i;
                    numberEscape(8);
                }
                break;
            }
            }
            chopLimit = current.size();
            continue;
        }
        if (c == '"') {
            ++i;
            currentQuoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                skipBlanks();
                chopLimit = current.size();
            }
            continue;
        }
        if (c == ',' && !inQuotes) {
            if (!currentQuoted)
                chopTrailingBlanks(current, chopLimit);
            isList = true;
            list.append(current);
            current.clear();
            currentQuoted = false;
            ++i;
            skipBlanks();
            chopLimit = 0;
            continue;
        }
        int j = i + 1;
        while (j < to && data.at(j) != '\\' && data.at(j) != '"' && data.at(j) != ',')
            ++j;
        current
            += utf8 ? QString::fromUtf8(data.constData() + i, j - i) : QString::fromLatin1(data.constData() + i, j - i);
        i = j;
    }
    if (!currentQuoted && !endedInEscape)
        chopTrailingBlanks(current, chopLimit);
    if (!isList)
        return stringToVariant(current, unread);
    list.append(current);
    return stringListToVariant(list, unread);
}

// --- Lines ---

// Finds the next line from pos: its start and length (a line ends at an unquoted line end or at
// an unquoted ';' that begins a comment; lines that begin with ';' are skipped whole), and the
// place of its first unquoted '=' (-1 when it has none). Returns false at the end of the data.
bool nextLine(const QByteArray &data, int &pos, int &lineStart, int &lineLength, int &equalsAt)
{
    const int size = data.size();
    bool inQuotes = false;
    equalsAt = -1;
    lineStart = pos;
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (lineStart < size && isSpace(data.at(lineStart)))
        ++lineStart;
    int i = lineStart;
    while (i < size) {
        const char c = data.at(i++);
        if (c == '=') {
            if (!inQuotes && equalsAt == -1)
                equalsAt = i - 1;
        } else if (c == '\n' || c == '\r') {
            if (i == lineStart + 1)
                ++lineStart;
            else if (!inQuotes) {
                --i;
                break;
            }
        } else if (c == '\\') {
            if (i < size) {
                const char next = data.at(i++);
                if (i < size) {
                    const char after = data.at(i);
                    if ((next == '\n' && after == '\r') || (next == '\r' && after == '\n'))
                        ++i;
                }
            }
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (c == ';') {
            if (i == lineStart + 1) {
                // A comment line: skipped up to its line end.
                while (i < size && data.at(i) != '\n' && data.at(i) != '\r')
                    ++i;
                lineStart = i;
            } else if (!inQuotes) {
                --i;
                break;
            }
        }
    }
    pos = i;
    lineLength = i - lineStart;
    return lineLength > 0;
}

// The keys and values of an INI file's bytes; false when a line is damaged (its keys are kept).
// unreadKeys gets the keys whose stored values are kept as their text.
bool parse(const QByteArray &data, QSettings::SettingsMap &map, QStringList *unreadKeys)
{
    int pos = 0;
    bool utf8 = false;
    if (data.startsWith("\xEF\xBB\xBF")) {
        utf8 = true;
        pos = 3;
    }
    bool ok = true;
    QString prefix;
    int lineStart = 0;
    int lineLength = 0;
    int equalsAt = -1;
    while (nextLine(data, pos, lineStart, lineLength, equalsAt)) {
        const char first = data.at(lineStart);
        if (first == '[') {
            const int close = data.indexOf(']', lineStart);
            QByteArray name;
            if (close == -1 || close >= lineStart + lineLength) {
                ok = false;
                name = data.mid(lineStart + 1, lineLength - 1);
            } else {
                name = data.mid(lineStart + 1, close - lineStart - 1);
            }
            name = name.trimmed();
            if (name.toLower() == "general") {
                prefix.clear();
            } else {
                if (name.toLower() == "%general")
                    prefix = QString::fromLatin1(name.mid(1));
                else
                    prefix = unescapedKey(name, 0, name.size());
                prefix += QLatin1Char('/');
            }
            continue;
        }
        if (equalsAt == -1) {
            if (first != ';')
                ok = false;
            continue;
        }
        int keyEnd = equalsAt;
        while (keyEnd > lineStart && (data.at(keyEnd - 1) == ' ' || data.at(keyEnd - 1) == '\t'))
            --keyEnd;
        const QString key = prefix + unescapedKey(data, lineStart, keyEnd);
        bool unread = false;
        map.insert(key, unescapedValue(data, equalsAt + 1, lineStart + lineLength, utf8, &unread));
        if (unread)
            unreadKeys->append(key);
    }
    return ok;
}

// Tells the log, once for each file and key while the program runs (a file is read again after
// each of its writes), of stored values kept as their text. The log is written on the main
// thread; a file read on another thread has its line handed over to it.
void logUnreadValues(const QString &source, const QStringList &keys)
{
    static QMutex mutex;
    static QSet<QString> told;
    QStringList lines;
    {
        const QMutexLocker locker(&mutex);
        for (const QString &key : keys) {
            const QString id = source + QLatin1Char('\n') + key;
            if (told.contains(id))
                continue;
            told.insert(id);
            lines.append(QStringLiteral("%1: the value of \"%2\" is stored in a form not read here (a kind these "
                                        "files do not hold, or damaged); it is read as its text")
                             .arg(source.isEmpty() ? QStringLiteral("INI text") : source, key));
        }
    }
    QCoreApplication *app = QCoreApplication::instance();
    for (const QString &line : qAsConst(lines)) {
        if (app && QThread::currentThread() != app->thread())
            QMetaObject::invokeMethod(
                app, [line]() { qWarning().noquote() << line; }, Qt::QueuedConnection);
        else
            qWarning().noquote() << line;
    }
}

} // namespace

namespace IniFiles {

bool read(QIODevice &device, QSettings::SettingsMap &map)
{
    // A damaged line does not lose the file's other keys (QSettings would drop them all when the
    // reading failed); wellFormed() tells about the damage.
    QStringList unreadKeys;
    parse(device.readAll(), map, &unreadKeys);
    if (!unreadKeys.isEmpty()) {
        const auto *file = qobject_cast<const QFile *>(&device);
        logUnreadValues(file ? file->fileName() : QString(), unreadKeys);
    }
    return true;
}

bool wellFormed(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QSettings::SettingsMap map;
    QStringList unreadKeys;
    return parse(file.readAll(), map, &unreadKeys);
}

bool write(QIODevice &device, const QSettings::SettingsMap &map)
{
    // The keys outside any section first, under "[General]"; then sections in name order, keys
    // in name order. A key that begins with '/' was read from a section with an empty name
    // ("[]"): it is written back there, apart from the keys of [General].
    QMap<QString, QVariant> general;
    QMap<QString, QMap<QString, QVariant>> sections;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QString &fullKey = it.key();
        const int slash = fullKey.indexOf(QLatin1Char('/'));
        if (slash == -1)
            general.insert(fullKey, it.value());
        else
            sections[fullKey.left(slash)].insert(fullKey.mid(slash + 1), it.value());
    }
    bool firstSection = true;
    auto writeSection = [&](const QByteArray &header, const QMap<QString, QVariant> &entries) {
        QByteArray block;
        if (!firstSection)
            block += kLineEnd;
        firstSection = false;
        block += header;
        block += kLineEnd;
        for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry) {
            appendEscapedKey(entry.key(), block);
            block += '=';
            const QVariant &value = entry.value();
            // A list of one item is written as that item (a one-item list and its text are the
            // same in the file).
            if (value.userType() == QMetaType::QStringList
                || (value.userType() == QMetaType::QVariantList && value.toList().size() != 1)) {
                QStringList texts;
                const QVariantList items = value.toList();
                for (const QVariant &item : items)
                    texts.append(variantToString(item));
                appendEscapedStringList(texts, block);
            } else {
                appendEscapedString(variantToString(value), block);
            }
            block += kLineEnd;
        }
        return device.write(block) == block.size();
    };
    if (!general.isEmpty() && !writeSection("[General]", general))
        return false;
    for (auto section = sections.cbegin(); section != sections.cend(); ++section) {
        QByteArray name;
        appendEscapedKey(section.key(), name);
        // A section named General (in any case) is told apart from the keys outside any section;
        // its name keeps its case.
        if (name.toLower() == "general")
            name.prepend('%');
        if (!writeSection('[' + name + ']', section.value()))
            return false;
    }
    return true;
}

QSettings::Format format()
{
    static const QSettings::Format registered
        = QSettings::registerFormat(QStringLiteral("ini"), &IniFiles::read, &IniFiles::write, kKeyCase);
    return registered;
}

QString text(const QVariant &value)
{
    if (value.userType() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

} // namespace IniFiles
