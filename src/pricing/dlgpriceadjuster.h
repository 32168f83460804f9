#pragma once

#include "pricing/priceadjustment.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTreeWidget;

// "Price Adjuster": changes the pricing of many products in one operation. The tab shown
// decides what "Apply..." does to the items checked in the catalogue tree:
//  0 "Trade Prices": switches them to trade pricing with the mark-up, discount and VAT given;
//  1 "Retail Prices": switches them to retail pricing;
//  2 "Base prices % change": changes their base prices by a percentage, with optional rounding.
// Before changing anything it offers a backup (exportData(), answered by setBackupMade()) and
// asks for confirmation (a base price change first shows what it will do, DlgPricePreview);
// afterwards it emits adjusted() so the main window reloads. The work
// itself is PriceAdjustment's; a base price change is complete or, after a failed write, undone.
class DlgPriceAdjuster : public QDialog
{
    Q_OBJECT

public:
    explicit DlgPriceAdjuster(QWidget *parent = nullptr);
    ~DlgPriceAdjuster() override;

    // The catalogue paths of the checked items that are changed by Apply.
    QStringList checkedItems() const;

signals:
    // The user wants a backup before prices change: the receiver runs the export and answers
    // with setBackupMade() before returning.
    void exportData();
    // Catalogue files were changed.
    void adjusted();

public slots:
    void setBackupMade(bool made) { m_backupMade = made; }
    // Rebuilds the tree for the tab shown.
    void populate();
    void on_apply_btn_clicked();

private:
    void buildTradeTab();
    void buildRetailTab();
    void buildPercentTab();
    // Offers the backup and asks for confirmation; true to go on.
    bool confirm();
    // The new base prices of the chosen items, worked out without writing anything.
    PriceAdjustment::Plan planBasePrices(const QStringList &items) const;
    // Shows what the plan changes; true when the user goes on.
    bool showPreview(const PriceAdjustment::Plan &plan);
    void changeBasePrices(const PriceAdjustment::Plan &plan);
    void changePricingMode(const QStringList &items, bool trade);
    // A catalogue path for a file of the product folder, for messages.
    QString shownPath(const QString &file) const;
    QString fileList(const QStringList &files) const;

    bool m_backupMade = false;
    QString m_productFolder;

    QTabWidget *tabWidget;
    QCheckBox *chkDiscount;
    QDoubleSpinBox *sbDiscount;
    QCheckBox *chkMarkup;
    QDoubleSpinBox *sbMarkup;
    QCheckBox *chkVAT;
    QDoubleSpinBox *sbPercent;
    QCheckBox *chkRound;
    QLabel *lblMinimum;
    QDoubleSpinBox *sbMinimum;
    QTreeWidget *treeWidget;
    QPushButton *close_btn;
    QPushButton *apply_btn;
};
