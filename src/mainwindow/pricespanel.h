#pragma once

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "mainwindow/productpanel.h"
#include "storage/csvfile.h"
#include "tables/clipboardtext.h"
#include "widgets/savefailurenotice.h"

class DoubleSpinBox;
class PriceTableModel;
class PricingControls;
class QCheckBox;
class QComboBox;
class QFrame;
class QPushButton;
class QUndoStack;
class TableView;
class UndoOwner;

// The "Prices" tab of the main window: the price tables (bands) of the shown product, the grid
// of the chosen band in selling prices, and the panel of percentages that turn base prices into
// selling prices (with the size sections).
//
// A typed price is one undo step on the window's stack and is written to the band's file at
// once, and so is every undo and redo of it; a band whose write failed stays unsaved (isDirty)
// and is tried again at the next save. Changes of the percentages are written to the product's
// price settings at once.
class PricesPanel : public QWidget, public ProductPanel
{
    Q_OBJECT

public:
    PricesPanel(QUndoStack *undoStack, QWidget *parent);
    ~PricesPanel() override;

    // Shows the bands of a product ("" for none) and its first band.
    void showProduct(const QString &product) override;
    QString currentBand() const;
    // Shows a band of the product; false when it has none of that name.
    bool selectBand(const QString &band);
    // Asks for a new name of the shown band and renames it.
    void onEditPriceTable();
    PriceTableModel *model() const;
    TableView *view() const { return m_view; }

    // True while an edit of the shown table, or of a table shown before, is not written.
    bool isDirty() const override { return m_dirty || !m_unsaved.isEmpty(); }
    // Writes the shown band when it has unsaved edits, and the edits of bands shown before that
    // could not be written then, and removes bands whose file could not be removed before.
    // False when something could not be written (the user was told).
    bool save() override;
    void dropAll() override;
    UndoOwner *undoOwner() const override { return m_undoOwner; }

    // A whole product left out of uploads cannot have its prices adjusted.
    void setProductExcluded(bool excluded);
    // Shows the stored "exclude price bands" setting of the product.
    void readExclusion();
    void setVatText(const QString &text);
    // Brings the percentage controls in line with the shown model.
    void syncPriceControls();
    void sizeColumns() override;

    bool canCopy() const override { return true; }
    // The grid as the user sees it (selling prices), as CSV text.
    QString copyText() const override;
    // Replaces the shown band with a price grid from the clipboard and writes it.
    void paste(const ClipboardText::Table &table) override;

signals:
    // The panel is about to show other tables: unsaved edits elsewhere should be written first.
    void saveRequested();

private:
    void showPriceTable(const QString &band);
    void keepUnsavedContent();
    void fillBands();
    void updateBandButtons();
    void savePriceSettings();
    void applyPricingToModel();
    void onPriceDataChanged(int row, int column, const QVariant &oldValue, const QVariant &newValue);
    void onTradeModeChanged(bool trade);
    void onAdjustmentsEdited();
    void onBandChangeEdited();
    void onPercentChanged(DoubleSpinBox *box, double oldValue, double newValue);
    void onShowBaseToggled(bool checked);
    void onShowSectionsClicked();
    void onChangeSectionsClicked();
    void onAddPriceTable();
    void onRemovePriceTable();
    void onExcludeBandsClicked();
    void error(const QString &text);

    QUndoStack *m_undoStack;
    UndoOwner *m_undoOwner;
    QString m_product;
    QStringList m_pendingDeletes;
    // Edits of tables no longer shown that could not be written: file -> content.
    struct UnsavedTable
    {
        QString text;
        TextEncoding encoding;
    };
    QHash<QString, UnsavedTable> m_unsaved;
    bool m_dirty = false;
    bool m_loading = false;
    SaveFailureNotice m_saveFailures;
    QPointer<PriceTableModel> m_model;

    QComboBox *m_bands;
    QPushButton *m_addBand;
    QPushButton *m_removeBand;
    QPushButton *m_editBand;
    QCheckBox *m_excludeBands;
    QCheckBox *m_showBase;
    TableView *m_view;
    QWidget *m_pricingPanel;
    PricingControls *m_pricing;
    QPushButton *m_showSections;
    QFrame *m_sections;
    QList<DoubleSpinBox *> m_sectionBoxes;

    // Change of all bands with a preview (pricespanel_allbands.cpp): offered in retail mode when
    // the product has more than one band.
    void setupAllBandsPreview(QLayout *layout);
    void updateAllBandsButton();
    void onAllBandsPreview();
    QPushButton *m_allBandsPreview = nullptr;
};
