// The S3 listing reader: any reply body is read without harm; a page that says more follows
// also names where to go on.
#include "cloud/qamazonconnection.h"

#include <QByteArray>
#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), int(size));
    QStringList keys;
    QString token;
    QString error;
    QAmazonConnection::readListing(body, &keys, &token, &error);
    return 0;
}
