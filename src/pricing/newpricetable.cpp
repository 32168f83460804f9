#include "pricing/newpricetable.h"

#include "app/utils.h"
#include "storage/catalogue.h"
#include "storage/cataloguesettings.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>

namespace {
QString shortest(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Keys of the Prices settings file that the settings class has no single setter for.
const QString kTradeKey = QStringLiteral("all_bands/trade");
const QString kSqmKey = QStringLiteral("sqm");
} // namespace

namespace NewPriceTable {

QString squareMetreText(const SquareMetreTable &table)
{
    switch (table.minimum) {
    case Minimum::Size: {
        const double minimumPrice = table.price * table.minimumWidth * table.minimumDrop / 1000000.0;
        return QStringLiteral(",Price/Sq metre,%2x%3\nPrice,%1,%4")
            .arg(shortest(table.price), QString::number(table.minimumWidth), QString::number(table.minimumDrop),
                QString::number(minimumPrice, 'f', 2));
    }
    case Minimum::Price:
        return Catalogue::sqmHeader()
            + QStringLiteral("\nPrice,%1,%2").arg(shortest(table.price), shortest(table.minimumPrice));
    case Minimum::None:
        break;
    }
    return Catalogue::sqmHeader() + QStringLiteral("\nPrice,%1,0").arg(shortest(table.price));
}

QString settingsFile(const QString &pricesFolder)
{
    return QDir(pricesFolder).filePath(Catalogue::settingsFileName());
}

bool isFirstTable(const QString &pricesFolder)
{
    return !QFileInfo::exists(settingsFile(pricesFolder)) || Catalogue::tableNames(pricesFolder).isEmpty();
}

QString tableFile(const QString &pricesFolder, const QString &name)
{
    return Catalogue::tableFile(pricesFolder, name);
}

CreateResult createTableFile(
    const QString &pricesFolder, const QString &name, const QByteArray &content, QString *errorText)
{
    const QString path = tableFile(pricesFolder, name);
    if (QFileInfo::exists(path))
        return CreateResult::Exists;
    QDir().mkpath(pricesFolder);
    int code = 0;
    if (!Utils::Fs::saveToFile(path, content, errorText, &code))
        return code == QFileDevice::OpenError ? CreateResult::CreateFailed : CreateResult::WriteFailed;
    return CreateResult::Created;
}

bool saveTableSettings(const QString &pricesFolder, bool writeTrade, bool trade, bool squareMetre, QString *errorText)
{
    PriceSettings settings(settingsFile(pricesFolder));
    if (writeTrade)
        settings.settings().setValue(kTradeKey, trade);
    if (squareMetre)
        settings.setSqm(true);
    else
        settings.settings().remove(kSqmKey);
    return settings.sync(errorText);
}

} // namespace NewPriceTable
