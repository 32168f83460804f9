// Makes the security text that gives the program access to its cloud bucket: the bucket name,
// the S3 access key id and the secret key, comma-separated, enciphered with the program's string
// cipher and written in Base64. The program reads it from the application setting
// "cloudSecurityData"; nothing of it is built into the program.
//
// The three values are read from standard input, one a line, so that the secret key never
// appears on a command line or in a shell history:
//
//   ulvo-security-text [--cipher-key <key>]                  make a text and print it
//   ulvo-security-text [--cipher-key <key>] --install [--print]
//                                                             make a text and store it
//   ulvo-security-text --check [--cipher-key <key>]          read a text, show bucket and key id
//
// --cipher-key  the string cipher's key (decimal, or hexadecimal with "0x"); by default the key
//               the program itself uses (its "cloudCipherKey" setting, or the built-in key).
// --install     store the text as "cloudSecurityData" in this user's application settings, which
//               are made readable by their owner only first. The text is not printed (it would
//               stay in a terminal's scroll-back) unless --print asks for it.

#include "app/appinfo.h"
#include "app/workspace.h"
#include "cloud/cloudstore.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTextStream>

namespace {
int usage(QTextStream &err)
{
    err << "Usage: ulvo-security-text [--cipher-key <key>] [--install [--print]] < three lines: bucket, access key "
           "id, secret key\n"
           "       ulvo-security-text --check [--cipher-key <key>] < one line: the security text\n";
    return 2;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    AppInfo::apply();
    QTextStream out(stdout);
    QTextStream err(stderr);
    QTextStream in(stdin);

    bool check = false;
    bool install = false;
    bool print = false;
    quint64 key = Utils::Cloud::cloudCipherKey();
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--check")) {
            check = true;
        } else if (args.at(i) == QLatin1String("--install")) {
            install = true;
        } else if (args.at(i) == QLatin1String("--print")) {
            print = true;
        } else if (args.at(i) == QLatin1String("--cipher-key") && i + 1 < args.size()) {
            bool ok = false;
            key = args.at(++i).toULongLong(&ok, 0);
            if (!ok) {
                err << "The cipher key must be a number (decimal, or hexadecimal with 0x).\n";
                return 2;
            }
        } else {
            return usage(err);
        }
    }
    if (check && (install || print))
        return usage(err);
    DataCipher cipher = Utils::Cloud::cloudCipher(key);

    if (check) {
        const QByteArray text = in.readLine().trimmed().toLatin1();
        const QByteArray::FromBase64Result decoded
            = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
        const QByteArray plain = decoded ? cipher.decrypt(decoded.decoded) : QByteArray();
        const QList<QByteArray> fields = plain.split(',');
        if (plain.isEmpty() || fields.size() != 3) {
            err << "Not a security text for this cipher key.\n";
            return 1;
        }
        QString bucket = QString::fromUtf8(fields.at(0));
        out << "bucket: " << bucket.replace(QLatin1Char('.'), QLatin1Char('-')) << '\n'
            << "access key id: " << QString::fromUtf8(fields.at(1)) << '\n'
            << "secret key: " << fields.at(2).size() << " characters\n";
        return 0;
    }

    QStringList fields;
    for (int i = 0; i < 3 && !in.atEnd(); ++i)
        fields.append(in.readLine().trimmed());
    if (fields.size() != 3) {
        err << "Give three lines: the bucket name, the access key id and the secret key.\n";
        return 2;
    }
    for (const QString &field : fields) {
        if (field.isEmpty() || field.contains(QLatin1Char(','))) {
            err << "None of the three values may be empty or contain a comma.\n";
            return 2;
        }
    }
    const QByteArray cipherText = cipher.encrypt(fields.join(QLatin1Char(',')).toUtf8());
    if (cipherText.isEmpty()) {
        err << "Enciphering failed.\n";
        return 1;
    }
    const QString text = QString::fromLatin1(cipherText.toBase64());
    if (!install || print)
        out << text << '\n';
    if (install) {
        QSettings settings;
        if (!Utils::Workspace::protectSettingsFile(settings)) {
            err << "The application settings cannot be made readable by their owner only (" << settings.fileName()
                << "); the text is not stored.\n";
            return 1;
        }
        settings.setValue(QStringLiteral("cloudSecurityData"), text);
        settings.sync();
        if (settings.status() != QSettings::NoError) {
            err << "The text could not be stored in the application settings.\n";
            return 1;
        }
        err << "Stored as cloudSecurityData in the application settings (" << settings.fileName() << ").\n";
    }
    return 0;
}
