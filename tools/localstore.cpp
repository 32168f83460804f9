// The local cloud store a new installation starts with: an S3-compatible server on this computer
// (127.0.0.1 only), so that publishing, downloading, the example catalogue and the detection of
// newer cloud data can be tried without an account at a cloud provider. scripts/run.sh runs the
// server; this tool does the program's side of it:
//
//   ulvo-local-store folder       prints the folder that keeps the store's data, made (or
//                                 repaired) readable by this user only
//   ulvo-local-store status       prints "none" (no cloud settings), "local <port>" (settings of
//                                 the local store) or "other" (settings of another store)
//   ulvo-local-store credentials  prints the local store's bucket, access key id and secret key,
//                                 one a line (to start its server again)
//   ulvo-local-store configure <port>
//                                 reads three lines (bucket, access key id, secret key) and writes
//                                 the endpoint settings and the security text for the local store;
//                                 refused when any cloud settings exist
//   ulvo-local-store publish-example <catalogue folder>
//                                 packs the folder (holding "Products/") into a catalogue file and
//                                 stores it as "0_cfg/ExampleData.ulz" in the local store
//
// Cloud settings another installation or an administrator made are never changed.

#include "app/appinfo.h"
#include "app/utils.h"
#include "app/workspace.h"
#include "cloud/cloudstore.h"
#include "cloud/qamazonconnection.h"
#include "exchange/ziputils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>

namespace {
const char *const kLocalStore = "cloudLocalStore";
const QString kExampleKey = QStringLiteral("0_cfg/ExampleData.ulz");

// Every application setting that says where the cloud is or how to reach it.
const char *const kCloudKeys[] = { "cloudSecurityData", "cloudHost", "cloudScheme", "cloudPort", "cloudPathStyle",
    "cloudSignature", "cloudRegion", "cloudCipherKey" };

int usage(QTextStream &err)
{
    err << "Usage: ulvo-local-store folder | status | credentials | configure <port> | publish-example <folder>\n";
    return 2;
}

bool isLocalStore(const QSettings &settings)
{
    return settings.value(QLatin1String(kLocalStore)).toBool()
        && settings.value(QStringLiteral("cloudHost")).toString() == QLatin1String("127.0.0.1");
}

bool hasCloudSettings(const QSettings &settings)
{
    for (const char *key : kCloudKeys) {
        if (settings.contains(QLatin1String(key)))
            return true;
    }
    return false;
}

int configure(QSettings &settings, const QString &portText, QTextStream &in, QTextStream &err)
{
    bool ok = false;
    const int port = portText.toInt(&ok);
    if (!ok || port <= 0 || port > 65535) {
        err << "The port must be a number from 1 to 65535.\n";
        return 2;
    }
    if (hasCloudSettings(settings)) {
        err << "Cloud settings exist already; they are left as they are.\n";
        return 1;
    }
    QStringList fields;
    for (int i = 0; i < 3 && !in.atEnd(); ++i)
        fields.append(in.readLine().trimmed());
    if (fields.size() != 3 || fields.contains(QString())) {
        err << "Give three lines: the bucket name, the access key id and the secret key.\n";
        return 2;
    }
    for (const QString &field : fields) {
        if (field.contains(QLatin1Char(','))) {
            err << "None of the three values may contain a comma.\n";
            return 2;
        }
    }
    const QByteArray cipherText
        = Utils::Cloud::cloudCipher(Utils::Cloud::cloudCipherKey()).encrypt(fields.join(QLatin1Char(',')).toUtf8());
    if (cipherText.isEmpty()) {
        err << "Enciphering failed.\n";
        return 1;
    }
    if (!Utils::Workspace::protectSettingsFile(settings)) {
        err << "The settings cannot be made readable by their owner only: " << settings.fileName() << "\n";
        return 1;
    }
    settings.setValue(QStringLiteral("cloudSecurityData"), QString::fromLatin1(cipherText.toBase64()));
    settings.setValue(QStringLiteral("cloudScheme"), QStringLiteral("http"));
    settings.setValue(QStringLiteral("cloudHost"), QStringLiteral("127.0.0.1"));
    settings.setValue(QStringLiteral("cloudPort"), port);
    settings.setValue(QStringLiteral("cloudPathStyle"), true);
    settings.setValue(QStringLiteral("cloudSignature"), QStringLiteral("v4"));
    settings.setValue(QStringLiteral("cloudRegion"), QStringLiteral("us-east-1"));
    settings.setValue(QLatin1String(kLocalStore), true);
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        err << "The settings could not be written: " << settings.fileName() << "\n";
        return 1;
    }
    return 0;
}

int publishExample(const QString &folder, QTextStream &out, QTextStream &err)
{
    if (!QFileInfo(folder + QStringLiteral("/Products")).isDir()) {
        err << "No Products folder in " << folder << "\n";
        return 2;
    }
    QString bucket;
    QByteArray keyId;
    QByteArray secret;
    QString error;
    if (!Utils::Cloud::readSecurityData(&bucket, &keyId, &secret, &error)) {
        err << error << "\n";
        return 1;
    }
    QTemporaryDir temporary;
    if (!temporary.isValid()) {
        err << "No temporary folder.\n";
        return 1;
    }
    const QString archive = temporary.filePath(QStringLiteral("ExampleData.ulz"));
    if (!Utils::Zip::zipFolder(QFileInfo(folder).absoluteFilePath(), archive, QStringList(), &error)) {
        err << "Packing the example catalogue failed: " << error << "\n";
        return 1;
    }
    QFile file(archive);
    if (!file.open(QIODevice::ReadOnly)) {
        err << "Cannot read " << archive << ": " << file.errorString() << "\n";
        return 1;
    }
    QAmazonConnection connection(keyId, secret);
    if (!connection.putObject(kExampleKey, bucket, &file, false)) {
        err << "Storing the example catalogue failed: " << connection.lastError() << "\n";
        return 1;
    }
    out << "Example catalogue stored as " << kExampleKey << " (" << file.size() << " bytes).\n";
    return 0;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    AppInfo::apply();
    QTextStream out(stdout);
    QTextStream err(stderr);
    QTextStream in(stdin);

    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return usage(err);
    const QString &command = args.first();
    QSettings settings;

    if (command == QLatin1String("folder") && args.size() == 1) {
        // Every object of the bucket lies in it: for this user only.
        const QString folder = Utils::Workspace::localStoreFolder();
        if (!Utils::Fs::makeOwnerOnlyFolder(folder)) {
            err << "The folder cannot be made readable by this user only: " << folder << "\n";
            return 1;
        }
        out << folder << "\n";
        return 0;
    }
    if (command == QLatin1String("status") && args.size() == 1) {
        if (isLocalStore(settings))
            out << "local " << settings.value(QStringLiteral("cloudPort")).toInt() << "\n";
        else if (hasCloudSettings(settings))
            out << "other\n";
        else
            out << "none\n";
        return 0;
    }
    if (command == QLatin1String("credentials") && args.size() == 1) {
        if (!isLocalStore(settings)) {
            err << "The cloud settings are not those of the local store.\n";
            return 1;
        }
        QString bucket;
        QByteArray keyId;
        QByteArray secret;
        QString error;
        if (!Utils::Cloud::readSecurityData(&bucket, &keyId, &secret, &error)) {
            err << error << "\n";
            return 1;
        }
        out << bucket << "\n" << keyId << "\n" << secret << "\n";
        return 0;
    }
    if (command == QLatin1String("configure") && args.size() == 2)
        return configure(settings, args.at(1), in, err);
    if (command == QLatin1String("publish-example") && args.size() == 2) {
        if (!isLocalStore(settings)) {
            err << "The cloud settings are not those of the local store; nothing is stored.\n";
            return 1;
        }
        return publishExample(args.at(1), out, err);
    }
    return usage(err);
}
