// Cloud transfer benchmark: uploads and downloads one archive through the program's S3 client
// and through curl with the same signed requests, against the same local S3 server, in turns,
// and prints the median times and their ratios ("name value" lines). Both read the archive from
// disk for an upload and save it to disk after a download. The transfers run once signed with
// signature version 2 and once with version 4 (figures ending in "_v4").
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

// The times of each kind of transfer, in milliseconds.
struct Samples
{
    QVector<double> clientUp, curlUp, clientDown, memoryDown, curlDown;
};

// Runs one round of the transfers with requests signed as the endpoint says; false (with a
// message) on a failed transfer.
bool measure(const CloudEndpoint &endpoint, const QString &bucket, const QByteArray &accessKeyId,
    const QByteArray &secretKey, const QString &archive, int run, Samples *samples, QTextStream &err)
{
    const qint64 size = QFileInfo(archive).size();
    // Downloads are saved beside the archive, as the program saves what it collects.
    const QString clientCopy = archive + QStringLiteral(".client");
    const QString curlCopy = archive + QStringLiteral(".curl");
    const QString version
        = endpoint.signature == CloudEndpoint::Signature::V4 ? QStringLiteral("v4") : QStringLiteral("v2");

    QVector<double> &clientUp = samples->clientUp;
    QVector<double> &curlUp = samples->curlUp;
    QVector<double> &clientDown = samples->clientDown;
    QVector<double> &memoryDown = samples->memoryDown;
    QVector<double> &curlDown = samples->curlDown;
    const QString clientKey = QStringLiteral("bench@example.com/%1/client%2.zip").arg(version).arg(run);
    const QString curlKey = QStringLiteral("bench@example.com/%1/curl%2.zip").arg(version).arg(run);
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
                return false;
            }
            if (!connection.putObject(clientKey, bucket, &file, false)) {
                err << "client upload failed: " << connection.lastError() << '\n';
                return false;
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
                return false;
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
                return false;
            }
            QAmazonConnection::BodySink sink;
            sink.device = &file;
            QNetworkReply *reply = connection.getObject(bucket, clientKey, sink);
            file.close();
            if (QAmazonConnection::replyFailed(reply) || QFileInfo(clientCopy).size() != size) {
                err << "client download failed: " << connection.replyErrorText(reply) << '\n';
                return false;
            }
            clientDown.append(timer.nsecsElapsed() / 1e6);
        } else if (kind == 1) {
            QAmazonConnection connection(accessKeyId, secretKey, endpoint, 30000);
            timer.start();
            QByteArray bytes;
            QAmazonConnection::BodySink sink;
            sink.bytes = &bytes;
            QNetworkReply *reply = connection.getObject(bucket, clientKey, sink);
            if (QAmazonConnection::replyFailed(reply) || bytes.size() != size) {
                err << "client download failed: " << connection.replyErrorText(reply) << '\n';
                return false;
            }
            QFile file(clientCopy);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != size) {
                err << "cannot write " << clientCopy << '\n';
                return false;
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
                return false;
            curlDown.append(ms);
        }
    }
    return true;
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

    // The two signature versions take turns, so neither always meets a warmer server.
    Samples v2;
    Samples v4;
    CloudEndpoint endpointV4 = endpoint;
    endpointV4.signature = CloudEndpoint::Signature::V4;
    for (int run = 0; run < runs; ++run) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool second = (turn == 0) == (run % 2 == 0);
            if (!measure(second ? endpointV4 : endpoint, bucket, accessKeyId, secretKey, archive, run,
                    second ? &v4 : &v2, err))
                return 1;
        }
    }

    const auto line
        = [&out](const char *name, double value) { out << name << ' ' << QString::number(value, 'f', 3) << '\n'; };
    line("upload_vs_curl", median(v2.clientUp) / median(v2.curlUp));
    line("download_vs_curl", median(v2.clientDown) / median(v2.curlDown));
    line("download_in_memory_vs_curl", median(v2.memoryDown) / median(v2.curlDown));
    line("upload_vs_curl_v4", median(v4.clientUp) / median(v4.curlUp));
    line("download_vs_curl_v4", median(v4.clientDown) / median(v4.curlDown));
    line("upload_client_ms", median(v2.clientUp));
    line("upload_curl_ms", median(v2.curlUp));
    line("download_client_ms", median(v2.clientDown));
    line("download_in_memory_ms", median(v2.memoryDown));
    line("download_curl_ms", median(v2.curlDown));
    line("upload_client_v4_ms", median(v4.clientUp));
    line("upload_curl_v4_ms", median(v4.curlUp));
    line("download_client_v4_ms", median(v4.clientDown));
    line("download_curl_v4_ms", median(v4.curlDown));
    return 0;
}
