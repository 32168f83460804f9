#pragma once

#include <QDialog>
#include <QString>

class QButtonGroup;
class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// "Add New Price Table": creates a price band file in a product's Prices folder, either an
// empty grid (filled afterwards by pasting) or a complete square-metre table. For the first
// table of a product it also asks whether the product's base prices are trade or retail prices.
// Run it through Interaction::exec(); when accepted, name() is the new band.
class DlgAddPriceTable : public QDialog
{
    Q_OBJECT

public:
    explicit DlgAddPriceTable(const QString &product, QWidget *parent = nullptr);
    ~DlgAddPriceTable() override;

    // The new band's name (white space simplified) and file, once accepted.
    QString name() const { return m_name; }
    QString tableFile() const;
    QString pricesFolder() const { return m_pricesFolder; }
    bool isSquareMetre() const;
    bool isTrade() const;
    // Whether the trade or retail choice was offered (the product had no table yet).
    bool isPriceKindAsked() const { return m_askPriceKind; }

    void done(int result) override;

private slots:
    void on_ok_btn_clicked();
    void updateControls();

private:
    QString m_pricesFolder;
    QString m_name;
    bool m_askPriceKind = true;

    QLineEdit *name_le;
    QGroupBox *priceKind_gb;
    QRadioButton *rbTrade;
    QRadioButton *rbRetail;
    QRadioButton *rbGrid;
    QRadioButton *rbSqm;
    QDoubleSpinBox *sbSqmPrice;
    QCheckBox *chkMinPrice;
    QDoubleSpinBox *sbMinPrice;
    QCheckBox *chkMinSize;
    QSpinBox *sbMinWidth;
    QSpinBox *sbMinDrop;
    QPushButton *ok_btn;
    QPushButton *cancel_btn;
    QButtonGroup *m_kindGroup;
    QButtonGroup *m_tableGroup;
};
