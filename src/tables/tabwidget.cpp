#include "tables/tabwidget.h"

#include <QToolButton>

TabWidget::TabWidget(QWidget *parent)
    : QTabWidget(parent)
    , m_newTabButton(new QToolButton(this))
{
    m_newTabButton->setObjectName(QStringLiteral("newTab_btn"));
    m_newTabButton->setText(QStringLiteral("+"));
    m_newTabButton->setAutoRaise(true);
    m_newTabButton->setToolTip(tr("New tab"));
    connect(m_newTabButton, &QToolButton::clicked, this, &TabWidget::newTab);
    setCornerWidget(m_newTabButton, Qt::TopRightCorner);
    m_newTabButton->hide();
}

void TabWidget::setNewTabButtonVisible(bool visible)
{
    m_newTabButton->setVisible(visible);
}

bool TabWidget::isNewTabButtonVisible() const
{
    return !m_newTabButton->isHidden();
}

void TabWidget::newTab()
{
    emit newTabClicked();
}
