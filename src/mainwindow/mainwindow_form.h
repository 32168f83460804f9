#pragma once

#include "mainwindow/mainwindow.h"

#include <QHash>

class ExtrasPriceTablesForm;
class PricesPanel;
class ProductMeasuresEtc;
class QAction;
class QCheckBox;
class QComboBox;
class QPushButton;
class QTabWidget;
class QToolBar;
class TableSetPanel;

// The widgets the window itself works with: the product row, the tabs and their panels, the tool
// bar and the actions (by object name).
struct MainWindow::Form
{
    QComboBox *cbProducts = nullptr;
    QPushButton *addProduct = nullptr;
    QPushButton *removeProduct = nullptr;
    QPushButton *btnEditProduct = nullptr;
    QCheckBox *excludeProduct_chk = nullptr;
    QTabWidget *tabWidget_top = nullptr;
    QTabWidget *tabWidget_Extras = nullptr;

    PricesPanel *prices = nullptr;
    TableSetPanel *ranges = nullptr;
    TableSetPanel *extras = nullptr;
    ExtrasPriceTablesForm *extrasPriceTablesForm = nullptr;
    ProductMeasuresEtc *measure_form = nullptr;

    QToolBar *mainToolBar = nullptr;
    QAction *undoAction = nullptr;
    QAction *redoAction = nullptr;
    QHash<QString, QAction *> actions;
    QAction *action(const char *name) const { return actions.value(QLatin1String(name)); }
};
