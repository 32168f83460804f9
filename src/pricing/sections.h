#pragma once

#include "storage/cataloguesettings.h"

#include <QString>

#include <filesystem>

// Sections: a product's price grids are split by size into three sections so that larger blinds
// can carry a different change. Section 1 holds the cells within section 1's width and drop;
// of the rest, a cell wider than section 2's width, or within it but with a drop above section
// 2's drop, is in section 3, the others in section 2. The limits are per product (its
// Prices/setting.ini) and may be edited at any time, so they are read from the file whenever
// it changed: SectionLimitsCache keeps the last read and checks the file's modification time
// (and this process's own writes) before each use, and reads it again while that time is too
// recent to tell two edits apart, so an edit on disk takes effect at the next computation. The
// check is one cheap status call of the file system; a pass over a whole grid takes the limits
// once (PriceGridPass).
namespace Pricing {

// 1, 2 or 3.
int sectionOf(const SectionLimits &limits, int width, int drop);
// A grid heading (a width or a drop) as whole millimetres; 0 when it is not a whole number.
int sizeFromHeading(const QString &heading);

} // namespace Pricing

class SectionLimitsCache
{
public:
    SectionLimitsCache() = default;
    explicit SectionLimitsCache(const QString &settingsFile);

    void setSettingsFile(const QString &settingsFile);
    QString settingsFile() const { return m_file; }

    // The limits as the file holds them now (defaults when it is missing). The file is read
    // again only when it changed since the last read.
    SectionLimits limits();
    // The section of a cell by its width and drop headings, with the current limits.
    int sectionOf(const QString &widthHeading, const QString &dropHeading);

private:
    QString m_file;
    std::filesystem::path m_path;
    SectionLimits m_limits;
    bool m_read = false;
    bool m_existed = false;
    bool m_recent = false;
    std::filesystem::file_time_type m_modified;
    quint64 m_changeCount = 0;
};
