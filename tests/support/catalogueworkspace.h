#pragma once

#include "app/inifiles.h"
#include "testworkspace.h"

#include <QFileInfo>
#include <QSettings>
#include <QVariant>

// A test workspace with short hands for the files of its catalogue: every path is relative to
// the product folder ("Roller/Prices/Band A.csv").
class CatalogueWorkspace : public TestWorkspace
{
public:
    using TestWorkspace::TestWorkspace;

    QString products() const { return productFolder(); }
    QString write(const QString &path, const QByteArray &content = ",500\n1000,1\n") const
    {
        return writeFile(productFolder() + path, content);
    }
    QByteArray read(const QString &path) const { return readFile(productFolder() + path); }
    bool exists(const QString &path) const { return QFileInfo::exists(productFolder() + path); }
    QVariant ini(const QString &path, const QString &key) const
    {
        return QSettings(productFolder() + path, IniFiles::format()).value(key);
    }
};
