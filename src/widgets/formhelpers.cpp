/*
 * Builds named push buttons with autoDefault off, so taking focus never makes one the dialog's
 * default button.
 */
#include "widgets/formhelpers.h"

namespace FormHelpers {

QPushButton *button(QWidget *parent, const char *name, const QString &text, const QString &toolTip)
{
    auto *b = named(new QPushButton(text, parent), name);
    if (!toolTip.isEmpty())
        b->setToolTip(toolTip);
    b->setAutoDefault(false);
    return b;
}

} // namespace FormHelpers
