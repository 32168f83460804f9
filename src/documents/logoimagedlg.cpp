/*
 * A dialog that turns a picture the user picks into the account's logo. The button opens a file
 * chooser in the last folder used; readLogoImage checks and shrinks the picture, saveLogoImage
 * writes it as logo0.png in the Cfg folder, and the label is redrawn from that file. The window's
 * geometry is restored at construction and saved at destruction under the "logodlg" group.
 * Uploading is a separate call: uploadLogo sends the saved file to the cloud and tells the user
 * when it fails.
 */
#include "documents/logoimagedlg.h"

#include "app/interaction.h"
#include "app/windowgeometry.h"
#include "app/workspace.h"
#include "cloud/cloudstore.h"
#include "documents/logoimage.h"
#include "widgets/formhelpers.h"

#include <QDebug>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QSettings>
#include <QStandardPaths>
#include <QVBoxLayout>

using FormHelpers::named;

namespace {
const QString kGeometryGroup = QStringLiteral("logodlg");
const QString kLogoDir = QStringLiteral("logoDir_s");
} // namespace

LogoImageDlg::LogoImageDlg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
    , m_image(named(new QLabel(this), "image_lbl"))
    , m_imagePath(FormHelpers::button(this, "imagePath_btn", tr("Select your logo image file...")))
    , m_buttons(named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this), "buttonBox"))
{
    setObjectName(QStringLiteral("LogoImageDlg"));
    setWindowTitle(tr("Your Logo"));
    m_image->setAlignment(Qt::AlignCenter);
    // The label is never smaller than the largest logo, 300 x 200, so any saved logo is shown
    // whole at its own size.
    m_image->setMinimumSize(Documents::logoMaximumSize());

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_image, 1);
    layout->addWidget(m_imagePath);
    layout->addWidget(new QLabel(tr("The image will be re-sized to a maximum of 300x200 pixels."), this));
    layout->addWidget(m_buttons);

    connect(m_imagePath, &QPushButton::clicked, this, &LogoImageDlg::on_imagePath_btn_clicked);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    Utils::Window::restoreGeometry(this, kGeometryGroup, QSize(350, 350));
    showLogo();
}

LogoImageDlg::~LogoImageDlg()
{
    Utils::Window::saveGeometry(this, kGeometryGroup);
}

QString LogoImageDlg::logoPath() const
{
    return Utils::Workspace::cfgFolder() + Documents::logoFileName();
}

void LogoImageDlg::showLogo()
{
    // The label is always drawn from the file on disk, not from the picture just chosen; before
    // any logo exists the load gives a null image and the label is emptied.
    const QImage logo(logoPath());
    if (logo.isNull())
        m_image->clear();
    else
        m_image->setPixmap(QPixmap::fromImage(logo));
}

void LogoImageDlg::on_imagePath_btn_clicked()
{
    QSettings &settings = Utils::Workspace::appSettings();
    // value(0) gives an empty string when no pictures folder is known; this is only the start
    // folder used before a logo folder has been stored.
    const QString pictures = QStandardPaths::standardLocations(QStandardPaths::PicturesLocation).value(0);
    const QString path = Interaction::openFileName(this, tr("Logo Image File"),
        settings.value(kLogoDir, pictures).toString(), tr("Image Files (*.png *.jpg *.bmp)"));
    // An empty path ends here without touching the stored folder or the logo.
    if (path.isEmpty())
        return;
    // The folder is remembered before the picture is checked, so after an invalid file the next
    // chooser still opens in that folder.
    settings.setValue(kLogoDir, QFileInfo(path).absolutePath());

    const QImage image = Documents::readLogoImage(path);
    if (image.isNull()) {
        Interaction::information(this, tr("Ulvo"), tr("Invalid image file ") + path);
        return;
    }
    QString error;
    if (!Documents::saveLogoImage(image, logoPath(), &error)) {
        qCritical().noquote() << "Failed to save logo file" << logoPath() << error;
        Interaction::information(this, tr("Ulvo"), tr("Failed to save logo file"));
    }
    // The logo kept: the new one, or the old one when the new one could not be saved.
    showLogo();
}

bool LogoImageDlg::uploadLogo()
{
    QString error;
    if (!Utils::Cloud::uploadFile(logoPath(), Documents::logoFileName(), &error, true)) {
        // The failure is reported only by this message, with the error text on its own line; the
        // caller just gets false.
        Interaction::information(this, tr("Ulvo"), tr("Failed to upload Logo\n") + error);
        return false;
    }
    return true;
}
