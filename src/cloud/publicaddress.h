#pragma once

#include "cloud/qamazonconnection.h"

#include <QString>

// The public web address of an object uploaded with public read access: what a browser or the
// mobile app fetches without credentials.
namespace Utils::Cloud {

// The address of an object key in the bucket at the endpoint: scheme://bucket.host/key, or
// scheme://host/bucket/key when the endpoint addresses buckets by path. The key is encoded as the
// requests encode it; the port is kept when one is configured.
QString publicObjectUrl(const CloudEndpoint &endpoint, const QString &bucket, const QString &key);

// The public address of one of the open account's objects ("<account>/<name>") in the
// configured bucket and endpoint. Empty, with the error, when there is no account or the
// security data cannot be read.
QString publicAddress(const QString &name, QString *error);

} // namespace Utils::Cloud
