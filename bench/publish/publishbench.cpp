// Publishing benchmark driver (see run.sh).
//
//   publishbench make <root> <products>
//       writes a workspace under <root>: the account folder "Bench" with its account.ini and a
//       catalogue of that many products, each with 5 price bands of 20 x 20, a range set, an
//       extras group with its index and an extras price table, and the products' settings files
//   publishbench upload <root> <port> <bucket> <access key id> <secret key>
//       the product upload as the program runs it, without its boxes: the catalogue archive is
//       built product by product (with the event loop run after each product, as under the
//       progress box) in a temporary folder and uploaded as the account's "V3UlvoData.zip";
//       prints "publish_ms <milliseconds>" and "entries <count>"
//   publishbench sign <port> <bucket> <access key id> <secret key> <key>
//       prints a signed address for a PUT of that key (for curl)

#include "app/appinfo.h"
#include "app/temporarynames.h"
#include "app/workspace.h"
#include "cloud/cloudstore.h"
#include "cloud/publishing.h"
#include "cloud/qamazonconnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>

#include <quazip/quazip.h>

namespace {
bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

QByteArray grid(QRandomGenerator &random)
{
    QByteArray text;
    for (int w = 0; w < 20; ++w)
        text += ',' + QByteArray::number(500 + 100 * w);
    text += '\n';
    for (int d = 0; d < 20; ++d) {
        text += QByteArray::number(500 + 100 * d);
        for (int w = 0; w < 20; ++w)
            text += ',' + QByteArray::number(40 + random.bounded(40000) / 100.0, 'f', 2);
        text += '\n';
    }
    return text;
}

bool make(const QString &root, int products)
{
    const QString account = root + QStringLiteral("/Bench/");
    if (!writeFile(account + QStringLiteral("account.ini"), "[General]\naccount=bench@example.com\n"))
        return false;
    QDir().mkpath(account + QStringLiteral("Cfg"));
    QRandomGenerator random(11);
    for (int p = 0; p < products; ++p) {
        const QString product = account + QStringLiteral("Products/Product %1/").arg(p, 4, 10, QLatin1Char('0'));
        bool ok = true;
        for (int b = 0; b < 5; ++b)
            ok = ok && writeFile(product + QStringLiteral("Prices/Band %1.csv").arg(QChar(u'A' + b)), grid(random));
        ok = ok
            && writeFile(product + QStringLiteral("Prices/setting.ini"),
                "[all_bands]\ntrade=true\nmarkup=45.00\ndiscount=10.00\napplyVat=true\n")
            && writeFile(product + QStringLiteral("Ranges/Fabrics.csv"),
                "Range,Colour,Band,Max Width,Min Width,Max Drop\nAvalon,White,A,3000,300,3000\n"
                "Avalon,Cream,B,3000,300,3000\nBrooklyn,Grey,C,2500,300,2800\nCairo,Sand,D,2400,300,2600\n")
            && writeFile(product + QStringLiteral("Extras/Options.csv"),
                "Extra,Pricing a,Cost a,Pricing b,Cost b\nChain,fixed,5.00,,\nMotor,price table,Motors,,\n"
                "Bracket,percentage,10.00,,\n")
            && writeFile(product + QStringLiteral("Extras/_info.csv"),
                "group,required,multiple,notes\nOptions,y,,Choose the operation\n")
            && writeFile(product + QStringLiteral("Extras/Prices/Motors.csv"), grid(random))
            && writeFile(product + QStringLiteral("Extras/Prices/setting.ini"), "[all_bands]\ntrade=true\n")
            && writeFile(product + QStringLiteral("prod.ini"), "[notes]\nFabrics=Measure the recess\n");
        if (!ok)
            return false;
    }
    return true;
}

CloudEndpoint endpoint(int port)
{
    CloudEndpoint e;
    e.scheme = QStringLiteral("http");
    e.host = QStringLiteral("127.0.0.1");
    e.port = port;
    e.pathStyle = true;
    return e;
}

int upload(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const QString root = args.at(2);
    QSettings &settings = Utils::Workspace::appSettings();
    settings.setValue(QStringLiteral("rootFolder"), root);
    settings.setValue(QStringLiteral("accountName"), QStringLiteral("Bench"));
    settings.setValue(QStringLiteral("cloudScheme"), QStringLiteral("http"));
    settings.setValue(QStringLiteral("cloudHost"), QStringLiteral("127.0.0.1"));
    settings.setValue(QStringLiteral("cloudPort"), args.at(3).toInt());
    settings.setValue(QStringLiteral("cloudPathStyle"), true);
    settings.setValue(QStringLiteral("timeout"), 60000);
    settings.setValue(QStringLiteral("cloudSecurityData"),
        QString::fromLatin1(
            Utils::Cloud::encryptData(args.at(4).toUtf8() + ',' + args.at(5).toUtf8() + ',' + args.at(6).toUtf8())
                .toBase64()));
    settings.sync();
    QString error;
    if (!Utils::Workspace::openWorkspace(&error)) {
        err << "cannot open the workspace: " << error << '\n';
        return 1;
    }

    QElapsedTimer timer;
    timer.start();
    QTemporaryDir work(Utils::TemporaryNames::publishFolderTemplate());
    const QString archive = work.filePath(Publishing::catalogueObject());
    const Publishing::PackStatus status
        = Publishing::packCatalogue(Utils::Workspace::productFolder(), archive, &error, [] {
              QCoreApplication::processEvents();
              return true;
          });
    if (status != Publishing::PackStatus::Packed) {
        err << "packing failed: " << error << '\n';
        return 1;
    }
    if (!Utils::Cloud::uploadFile(archive, Publishing::catalogueObject(), &error, false)) {
        err << "upload failed: " << error << '\n';
        return 1;
    }
    Publishing::setLastSync(Publishing::Data::Catalogue, QDateTime::currentDateTime());
    const qint64 elapsed = timer.elapsed();

    QuaZip zip(archive);
    zip.open(QuaZip::mdUnzip);
    out << "publish_ms " << elapsed << '\n' << "entries " << zip.getEntriesCount() << '\n';
    return 0;
}

int sign(const QStringList &args, QTextStream &out)
{
    QAmazonConnection connection(args.at(4).toUtf8(), args.at(5).toUtf8(), endpoint(args.at(2).toInt()), 60000);
    CloudParameters parameters;
    parameters.insert(QStringLiteral("verb"), QStringLiteral("PUT"));
    parameters.insert(QStringLiteral("bucket"), args.at(3));
    parameters.insert(QStringLiteral("filename"), args.at(6));
    out << connection.createRequest(parameters).url().toEncoded() << '\n';
    return 0;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    AppInfo::apply();
    const QStringList args = QCoreApplication::arguments();
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QString mode = args.value(1);
    if (mode == QLatin1String("make") && args.size() == 4)
        return make(args.at(2), args.at(3).toInt()) ? 0 : 1;
    if (mode == QLatin1String("upload") && args.size() == 7)
        return upload(args, out, err);
    if (mode == QLatin1String("sign") && args.size() == 7)
        return sign(args, out);
    err << "usage: publishbench make <root> <products> | upload <root> <port> <bucket> <key id> <secret> | "
           "sign <port> <bucket> <key id> <secret> <key>\n";
    return 2;
}
