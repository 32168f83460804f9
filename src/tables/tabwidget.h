#pragma once

#include <QTabWidget>

class QToolButton;

// A tab widget that can offer a "+" button beside its tabs; a click on it (or a call of newTab)
// emits newTabClicked so the owner can add a tab.
class TabWidget : public QTabWidget
{
    Q_OBJECT

public:
    explicit TabWidget(QWidget *parent = nullptr);

    // The "+" button sits in the top right corner; hidden until shown here.
    void setNewTabButtonVisible(bool visible);
    bool isNewTabButtonVisible() const;

signals:
    void newTabClicked();

public slots:
    void newTab();

private:
    QToolButton *m_newTabButton;
};
