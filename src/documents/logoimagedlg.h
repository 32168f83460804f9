#pragma once

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QPushButton;

// Chooses the business logo: the picked picture is shrunk to the logo size and kept as
// "logo0.png" in the Cfg folder. Once the dialog is accepted, uploadLogo() publishes it.
class LogoImageDlg : public QDialog
{
    Q_OBJECT
public:
    explicit LogoImageDlg(QWidget *parent = nullptr);
    ~LogoImageDlg() override;

    // Uploads "logo0.png" as a publicly readable object of the account; tells the user when it
    // fails.
    bool uploadLogo();
    QString logoPath() const;

public slots:
    void on_imagePath_btn_clicked();

private:
    void showLogo();

    QLabel *m_image;
    QPushButton *m_imagePath;
    QDialogButtonBox *m_buttons;
};
