#pragma once

#include "mainwindow/productpanel.h"
#include "storage/productmeasures.h"

#include <QModelIndex>
#include <QWidget>

class QCheckBox;
class QListView;
class QPushButton;
class QStringListModel;

// The "Measure" tab of the main window: the measure types the mobile app asks for when a window
// of the current product is measured, and whether the default measure types of the mobile
// settings are offered as well. Every change is written to the product's "prod.ini" at once; the
// main window's save is not involved. A change that cannot be written is reported and the form
// shows what is stored again.
class ProductMeasuresEtc : public QWidget, public ProductPanel
{
    Q_OBJECT

public:
    explicit ProductMeasuresEtc(QWidget *parent = nullptr);
    ~ProductMeasuresEtc() override;

    // The page as the main window sees it: every change is written as it is made, so there is
    // never anything to save, and there is no table to copy.
    void showProduct(const QString &product) override;
    bool isDirty() const override { return false; }
    bool save() override { return true; }
    void dropAll() override { load(QString()); }

    // Shows the measure types of the product in productFolder (the product's own folder, with or
    // without a trailing "/"). An empty folder (no product) empties and disables the form.
    void load(const QString &productFolder);

    QString iniFile() const { return m_measures.fileName(); }
    QStringList shownMeasures() const;

public slots:
    void on_btnAddMeasure_clicked();
    void on_btnRemoveMeasure_clicked();
    void on_btnEditMeasure_clicked();
    void on_measures_lv_doubleClicked(const QModelIndex &index);
    void on_includeStd_chk_stateChanged(int state);

private:
    // Fills the list and the check box from the file.
    void showStored();
    void reportFailure(const QString &errorText);

    ProductMeasures m_measures { QString() };
    QStringListModel *m_model;
    QListView *m_list;
    QCheckBox *m_includeStd;
    QPushButton *m_add;
    QPushButton *m_remove;
    QPushButton *m_edit;
};
