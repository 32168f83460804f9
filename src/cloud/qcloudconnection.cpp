#include "cloud/qcloudconnection.h"

QCloudConnection::QCloudConnection(QObject *parent)
    : QObject(parent)
{ }

QCloudConnection::~QCloudConnection() = default;
