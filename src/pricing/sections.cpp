#include "pricing/sections.h"

#include "app/utils.h"

#include <QFile>

#include <chrono>

namespace Pricing {

int sectionOf(const SectionLimits &limits, int width, int drop)
{
    if (width <= limits.maxWidth1 && drop <= limits.maxDrop1)
        return 1;
    if (width > limits.maxWidth2)
        return 3;
    return drop > limits.maxDrop2 ? 3 : 2;
}

int sizeFromHeading(const QString &heading)
{
    bool ok = false;
    const int size = heading.toInt(&ok, 10);
    return ok ? size : 0;
}

} // namespace Pricing

SectionLimitsCache::SectionLimitsCache(const QString &settingsFile)
{
    setSettingsFile(settingsFile);
}

void SectionLimitsCache::setSettingsFile(const QString &settingsFile)
{
    m_file = settingsFile;
    m_path = Utils::Fs::nativePath(settingsFile);
    m_read = false;
}

SectionLimits SectionLimitsCache::limits()
{
    std::error_code error;
    const std::filesystem::file_time_type modified
        = m_file.isEmpty() ? std::filesystem::file_time_type() : std::filesystem::last_write_time(m_path, error);
    const bool exists = !m_file.isEmpty() && !error;
    const quint64 changeCount = CatalogueIni::changeCount();
    if (m_read && !m_recent && exists == m_existed && (!exists || modified == m_modified)
        && changeCount == m_changeCount)
        return m_limits;
    m_limits = exists ? PriceSettings::readSectionLimits(m_file) : SectionLimits();
    m_read = true;
    m_existed = exists;
    m_modified = modified;
    m_changeCount = changeCount;
    // File times tick coarsely (a few milliseconds on some systems), so a file written again
    // within the same tick keeps its time. Until the time read is safely in the past, the next
    // call reads the file again.
    m_recent = exists && std::filesystem::file_time_type::clock::now() - modified < std::chrono::seconds(2);
    return m_limits;
}

int SectionLimitsCache::sectionOf(const QString &widthHeading, const QString &dropHeading)
{
    return Pricing::sectionOf(limits(), Pricing::sizeFromHeading(widthHeading), Pricing::sizeFromHeading(dropHeading));
}
