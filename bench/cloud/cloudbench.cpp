// Cloud transfer benchmark: uploads and downloads one archive through the program's S3 client
// and through curl with the same signed requests, against the same local S3 server, in turns,
// and prints the median times and their ratios ("name value" lines). Both read the archive from
// disk for an upload and save it to disk after a download.
//
//   cloudbench <port> <bucket> <access key id> <secret key> <archive> <runs>

#include "cloud/qamazonconnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QProcess>
#include <QTextStream>

#include <algorithm>

namespace {
double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    const int n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

QUrl signedUrl(QAmazonConnection &connection, const QString &verb, const QString &bucket, const QString &key)
{
    CloudParameters parameters;
    parameters.insert(QStringLiteral("verb"), verb);
    parameters.insert(QStringLiteral("bucket"), bucket);
    parameters.insert(QStringLiteral("filename"), key);
    return connection.createRequest(parameters).url();
}

// Runs curl and returns the time of its transfer in milliseconds, as curl measures it (from the
// start of its request to the end of the transfer, without starting the process); -1 on failure.
double runCurl(QStringList arguments, QTextStream &err)
{
    arguments.prepend(QStringLiteral("%{time_total}"));
    arguments.prepend(QStringLiteral("-w"));
    QProcess curl;
    curl.start(QStringLiteral("curl"), arguments);
    if (!curl.waitForFinished(600000) || curl.exitStatus() != QProcess::NormalExit || curl.exitCode() != 0) {
        err << "curl failed: " << curl.readAllStandardError() << '\n';
        return -1;
    }
    bool ok = false;
    const double seconds = curl.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok ? seconds * 1000 : -1;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 7) {
        err << "Usage: cloudbench <port> <bucket> <access key id> <secret key> <archive> <runs>\n";
        return 2;
    }
    CloudEndpoint endpoint;
    endpoint.scheme = QStringLiteral("http");
    endpoint.host = QStringLiteral("127.0.0.1");
    endpoint.port = args.at(1).toInt();
    endpoint.pathStyle = true;
    const QString bucket = args.at(2);
    const QByteArray accessKeyId = args.at(3).toLatin1();
    const QByteArray secretKey = args.at(4).toLatin1();
    const QString archive = args.at(5);
    const int runs = qMax(1, args.at(6).toInt());
    const qint64 size = QFileInfo(archive).size();
    // Downloads are saved beside the archive, as the program saves what it collects.
    const QString clientCopy = archive + QStringLiteral(".client");
    const QString curlCopy = archive + QStringLiteral(".curl");

    QVector<double> clientUp, curlUp, clientDown, memoryDown, curlDown;
    for (int run = 0; run < runs; ++run) {
        const QString clientKey = QStringLiteral("bench@example.com/client%1.zip").arg(run);
        const QString curlKey = QStringLiteral("bench@example.com/curl%1.zip").arg(run);
        // Alternate which goes first, so neither always meets a warmer server.
        for (int turn = 0; turn < 2; ++turn) {
            const bool clientTurn = (turn == 0) == (run % 2 == 0);
            QElapsedTimer timer;
            if (clientTurn) {
                // As an upload of the program: the file is sent as it is read.
                QFile file(archive);
                QAmazonConnection connection(accessKeyId, secretKey, endpoint, 30000);
                timer.start();
                if (!file.open(QIODevice::ReadOnly)) {
                    err << "cannot read " << archive << '\n';
                    return 1;
                }
                if (!connection.putObject(clientKey, bucket, &file, false)) {
                    err << "client upload failed: " << connection.lastError() << '\n';
                    return 1;
                }
                clientUp.append(timer.nsecsElapsed() / 1e6);
            } else {
                QAmazonConnection connection(accessKeyId, secretKey, endpoint, 30000);
                const QUrl url = signedUrl(connection, QStringLiteral("PUT"), bucket, curlKey);
                const double ms
                    = runCurl({ QStringLiteral("-sS"), QStringLiteral("-f"), QStringLiteral("-H"),
                                  QStringLiteral("Expect:"), QStringLiteral("-T"), archive, QStringLiteral("-o"),
                                  QStringLiteral("/dev/null"), QString::fromLatin1(url.toEncoded()) },
                        err);
                if (ms < 0)
                    return 1;
                curlUp.append(ms);
            }
        }
        // Three downloads in a rotating order: into a file as the data arrives, into memory and
        // then saved (readCloudFile with bytes, then the caller's write), and curl.
        for (int turn = 0; turn < 3; ++turn) {
            const int kind = (turn + run) % 3;
            QElapsedTimer timer;
            if (kind == 0) {
                QFile file(clientCopy);
                QAmazonConnection connection(accessKeyId, secretKey, endpoint, 30000);
                timer.start();
                if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                    err << "cannot write " << clientCopy << '\n';
                    return 1;
                }
                QAmazonConnection::BodySink sink;
                sink.device = &file;
                QNetworkReply *reply = connection.getObject(bucket, clientKey, sink);
                file.close();
                if (reply->error() != QNetworkReply::NoError || QFileInfo(clientCopy).size() != size) {
                    err << "client download failed: " << connection.replyErrorText(reply) << '\n';
                    return 1;
                }
                clientDown.append(timer.nsecsElapsed() / 1e6);
            } else if (kind == 1) {
                QAmazonConnection connection(accessKeyId, secretKey, endpoint, 30000);
                timer.start();
                QByteArray bytes;
                QAmazonConnection::BodySink sink;
                sink.bytes = &bytes;
                QNetworkReply *reply = connection.getObject(bucket, clientKey, sink);
                if (reply->error() != QNetworkReply::NoError || bytes.size() != size) {
                    err << "client download failed: " << connection.replyErrorText(reply) << '\n';
                    return 1;
                }
                QFile file(clientCopy);
                if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != size) {
                    err << "cannot write " << clientCopy << '\n';
                    return 1;
                }
                file.close();
                memoryDown.append(timer.nsecsElapsed() / 1e6);
            } else {
                QAmazonConnection connection(accessKeyId, secretKey, endpoint, 30000);
                const QUrl url = signedUrl(connection, QStringLiteral("GET"), bucket, curlKey);
                const double ms = runCurl({ QStringLiteral("-sS"), QStringLiteral("-f"), QStringLiteral("-o"), curlCopy,
                                              QString::fromLatin1(url.toEncoded()) },
                    err);
                if (ms < 0)
                    return 1;
                curlDown.append(ms);
            }
        }
    }

    const auto line
        = [&out](const char *name, double value) { out << name << ' ' << QString::number(value, 'f', 3) << '\n'; };
    line("upload_vs_curl", median(clientUp) / median(curlUp));
    line("download_vs_curl", median(clientDown) / median(curlDown));
    line("download_in_memory_vs_curl", median(memoryDown) / median(curlDown));
    line("upload_client_ms", median(clientUp));
    line("upload_curl_ms", median(curlUp));
    line("download_client_ms", median(clientDown));
    line("download_in_memory_ms", median(memoryDown));
    line("download_curl_ms", median(curlDown));
    return 0;
}
