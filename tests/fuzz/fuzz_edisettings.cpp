// The order-transfer settings: any edi.cfg reads without harm (a password that does not
// decipher only says so), details saved read back as saved, and the free options read back from
// the text they are written as.
#include "fuzzsandbox.h"

#include "settings/edisettings.h"

#include <QDir>
#include <QMap>

#include <cstdlib>

namespace {
// The options whose names the settings library keeps as they are (it takes "/" and "\" as group
// separators and drops empty steps).
EdiSettings::Pairs plainOptions(const EdiSettings::Pairs &pairs)
{
    EdiSettings::Pairs plain;
    for (const auto &pair : pairs) {
        if (!pair.first.contains(QLatin1Char('/')) && !pair.first.contains(QLatin1Char('\\')))
            plain.append(pair);
    }
    return plain;
}

// The options as they read back: by name, the last of a repeated name counting.
QMap<QString, QString> byName(const EdiSettings::Pairs &pairs)
{
    QMap<QString, QString> options;
    for (const auto &pair : pairs)
        options.insert(pair.first, pair.second);
    return options;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString cfg = FuzzSandbox::folder() + QStringLiteral("/Cfg/");
    QDir().mkpath(cfg);
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    FuzzSandbox::write(EdiSettings::filePath(cfg), bytes);
    QString passwordError;
    EdiSettings::Details details = EdiSettings::read(cfg, &passwordError);
    EdiSettings::enabled(cfg);

    const QString text = QString::fromUtf8(bytes);
    const EdiSettings::Pairs pairs = EdiSettings::parseOther(text);
    if (EdiSettings::parseOther(EdiSettings::formatOther(pairs)) != pairs)
        std::abort();

    // Saved and read again, the details are what was saved (texts trimmed).
    details.password = text.left(64);
    details.address = text.mid(64, 64);
    details.other = plainOptions(pairs);
    QString error;
    if (!EdiSettings::write(cfg, details, &error))
        std::abort();
    const EdiSettings::Details again = EdiSettings::read(cfg, &passwordError);
    if (!passwordError.isEmpty() || again.password != details.password.trimmed()
        || again.address != details.address.trimmed() || again.remote != details.remote
        || again.userName != details.userName.trimmed())
        std::abort();
    if (byName(again.other) != byName(details.other))
        std::abort();
    return 0;
}
