#include "storage/productmeasures.h"

#include "app/utils.h"
#include "storage/catalogue.h"
#include "storage/cataloguesettings.h"

#include <QCoreApplication>
#include <QSettings>

namespace {
const QString kMeasures = QStringLiteral("measures");
const QString kIncludeStandard = QStringLiteral("incStdMeasures_b");

// Stores one value and writes the file. When the write fails the value is put back as it was,
// so nothing unsaved lingers in the settings cache to be read (or written) later as if stored.
bool storeValue(const QString &fileName, const QString &key, const QVariant &value, QString *errorText)
{
    if (fileName.isEmpty()) {
        if (errorText)
            *errorText = QCoreApplication::translate("ProductMeasures", "No product is selected.");
        return false;
    }
    ProductIni ini(fileName);
    QSettings &settings = ini.settings();
    const bool existed = settings.contains(key);
    const QVariant before = settings.value(key);
    settings.setValue(key, value);
    QString reason;
    if (ini.sync(&reason))
        return true;
    if (existed)
        settings.setValue(key, before);
    else
        settings.remove(key);
    if (errorText)
        *errorText = Utils::Fs::writeFailedText(fileName, reason, int(settings.status()));
    return false;
}
} // namespace

ProductMeasures::ProductMeasures(const QString &iniFile)
    : m_fileName(iniFile)
{ }

QString ProductMeasures::iniFileOf(const QString &productFolder)
{
    if (productFolder.isEmpty())
        return QString();
    return Utils::Fs::withTrailingSlash(productFolder) + Catalogue::productIniFileName();
}

QStringList ProductMeasures::measures() const
{
    if (m_fileName.isEmpty())
        return QStringList();
    ProductIni ini(m_fileName);
    return ini.settings().value(kMeasures).toStringList();
}

bool ProductMeasures::includeStandard() const
{
    if (m_fileName.isEmpty())
        return false;
    ProductIni ini(m_fileName);
    return ini.settings().value(kIncludeStandard, false).toBool();
}

bool ProductMeasures::setMeasures(const QStringList &measures, QString *errorText)
{
    return storeValue(m_fileName, kMeasures, measures, errorText);
}

bool ProductMeasures::setIncludeStandard(bool include, QString *errorText)
{
    return storeValue(m_fileName, kIncludeStandard, include, errorText);
}

bool ProductMeasures::removeMeasure(const QString &text, QString *errorText)
{
    QStringList stored = measures();
    const int index = stored.indexOf(text);
    if (index < 0)
        return true;
    stored.removeAt(index);
    return setMeasures(stored, errorText);
}

bool ProductMeasures::addTo(QStringList &list, const QString &text)
{
    const QString measure = text.trimmed();
    if (measure.isEmpty() || list.contains(measure, Qt::CaseInsensitive))
        return false;
    list.append(measure);
    return true;
}

bool ProductMeasures::replaceIn(QStringList &list, int row, const QString &text)
{
    const QString measure = text.trimmed();
    if (measure.isEmpty() || row < 0 || row >= list.size())
        return false;
    list[row] = measure;
    return true;
}
