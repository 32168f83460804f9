#include "app/utils.h"

#include "app/temporarynames.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryDir>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
QString &lastErrorText()
{
    static QString text;
    return text;
}

// The translation context of the texts of these helpers.
struct UtilsText
{
    Q_DECLARE_TR_FUNCTIONS(Utils)
};
} // namespace

namespace Utils {

QString lastError()
{
    return lastErrorText();
}
void setLastError(const QString &error)
{
    lastErrorText() = error;
}

} // namespace Utils

// --- Files ---

namespace Utils::Fs {

QString withTrailingSlash(const QString &path)
{
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('/');
}

QString writeFailedText(const QString &path, const QString &reason, int errorCode)
{
    return UtilsText::tr("Failed to write file: %1.\nReason: %2.\nError code: %3.").arg(path, reason).arg(errorCode);
}

namespace {
// saveToFile; with permissions, the new file has them before its first byte is written (QSaveFile
// otherwise gives a new file the usual permissions and a replacing one those of the old file).
bool save(const QString &path, QIODevice &source, const QFileDevice::Permissions *permissions, QString *errorText,
    int *errorCode)
{
    QSaveFile file(path);
    // The reason is taken before cancelWriting(), which replaces it with its own.
    auto fail = [errorText, errorCode](const QString &reason, int code) {
        if (errorText)
            *errorText = reason;
        if (errorCode)
            *errorCode = code;
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString(), int(file.error()));
#ifdef Q_OS_UNIX
    if (permissions && !file.setPermissions(*permissions)) {
        fail(file.errorString(), int(file.error()));
        file.cancelWriting();
        return false;
    }
#else
    Q_UNUSED(permissions)
#endif
    char buffer[65536];
    for (;;) {
        const qint64 n = source.read(buffer, sizeof buffer);
        if (n < 0) {
            const auto *sourceFile = qobject_cast<const QFileDevice *>(&source);
            fail(source.errorString(), sourceFile ? int(sourceFile->error()) : int(QFileDevice::ReadError));
            file.cancelWriting();
            return false;
        }
        if (n == 0)
            break;
        if (file.write(buffer, n) != n) {
            fail(file.errorString(), int(file.error()));
            file.cancelWriting();
            return false;
        }
    }
    // Without commit() the temporary file is discarded and the old file stays as it was.
    if (!file.commit())
        return fail(file.errorString(), int(file.error()));
    return true;
}
} // namespace

bool saveToFile(const QString &path, QIODevice &source, QString *errorText, int *errorCode)
{
    return save(path, source, nullptr, errorText, errorCode);
}

bool saveToFile(const QString &path, const QByteArray &data, QString *errorText, int *errorCode)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return saveToFile(path, buffer, errorText, errorCode);
}

std::filesystem::path nativePath(const QString &path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

bool renameOver(const QString &from, const QString &to, QString *errorText)
{
    const QFileInfo target(to);
    if (target.exists())
        QFile::setPermissions(from, target.permissions());
    std::error_code error;
    std::filesystem::rename(nativePath(from), nativePath(to), error);
    if (error) {
        if (errorText)
            *errorText = QString::fromStdString(error.message());
        return false;
    }
    return true;
}

PendingFile::PendingFile(const QString &target)
    : m_target(target)
{ }

PendingFile::~PendingFile()
{
    if (!m_committed && !m_file.fileName().isEmpty()) {
        m_file.close();
        m_file.remove();
    }
}

bool PendingFile::open(QIODevice::OpenMode extraFlags)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        m_file.setFileName(TemporaryNames::pendingFilePath(m_target, QRandomGenerator::global()->generate()));
        if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | extraFlags))
            return true;
        if (!m_file.exists())
            break;
    }
    m_file.setFileName(QString());
    return false;
}

bool syncToDisk(QFileDevice &file)
{
    if (!file.isOpen() || !file.flush())
        return false;
    const int handle = file.handle();
    if (handle < 0)
        return false;
#ifdef Q_OS_WIN
    return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(handle))) != 0;
#elif defined(Q_OS_LINUX)
    return ::fdatasync(handle) == 0;
#else
    return ::fsync(handle) == 0;
#endif
}

bool PendingFile::commit(QString *errorText)
{
    const QString temporary = m_file.fileName();
    // The content reaches the disk before the rename makes it the target: otherwise a power
    // cut could leave the new name pointing at data that was never written. A writer that
    // closed the file (one that opened it by name) has it opened again for this.
    if (!temporary.isEmpty() && m_file.error() == QFileDevice::NoError
        && (m_file.isOpen() || m_file.open(QIODevice::ReadWrite)) && !syncToDisk(m_file)) {
        if (errorText)
            *errorText = m_file.errorString();
        m_file.close();
        return false;
    }
    m_file.close();
    if (temporary.isEmpty() || m_file.error() != QFileDevice::NoError) {
        if (errorText)
            *errorText = m_file.errorString();
        return false;
    }
    QString error;
    if (!renameOver(temporary, m_target, &error)) {
        qDebug() << "Failed to move into place" << m_target << error;
        if (errorText)
            *errorText = error;
        return false;
    }
    m_committed = true;
    return true;
}

bool copyFileAtomic(const QString &source, const QString &destination, QString *errorText)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        if (errorText)
            *errorText = in.errorString();
        return false;
    }
    const QFileDevice::Permissions permissions = in.permissions() | QFileDevice::WriteOwner | QFileDevice::ReadOwner;
    if (!save(destination, in, &permissions, errorText, nullptr))
        return false;
    QFile(destination).setPermissions(permissions);
    return true;
}

bool copyFolder(const QString &source, const QString &destination, bool overwrite)
{
    setLastError(QString());
    QDir sourceDir(source);
    if (!sourceDir.exists()) {
        setLastError(UtilsText::tr("Folder does not exist: ") + source);
        return false;
    }
    if (!QDir().mkpath(destination)) {
        setLastError(UtilsText::tr("Failed to create path ") + destination);
        qWarning().noquote() << lastError();
        return false;
    }

    const QStringList folders = sourceDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString &folder : folders) {
        if (folder == QLatin1String("logs"))
            continue;
        const QString to = QDir(destination).filePath(folder);
        if (!QDir().mkpath(to)) {
            setLastError(UtilsText::tr("Failed to create path ") + to);
            qWarning().noquote() << lastError();
            return false;
        }
        if (!copyFolder(sourceDir.filePath(folder), to, overwrite))
            return false;
    }

    const QString from = withTrailingSlash(source);
    const QString into = withTrailingSlash(destination);
    const QStringList files = sourceDir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString &name : files) {
        const QString target = into + name;
        if (QFileInfo::exists(target) && !overwrite) {
            const QString error = UtilsText::tr("Destination file exists");
            qDebug() << name << "copy error" << error;
            setLastError(error);
            return false;
        }
        // An existing file is replaced only by a complete copy, never removed first.
        QString error;
        if (!copyFileAtomic(from + name, target, &error)) {
            qDebug() << name << "copy error" << error;
            setLastError(error);
            return false;
        }
    }
    return true;
}

bool copyFileToFolder(const QString &file, const QString &folder)
{
    if (!QDir().mkpath(folder)) {
        qCritical() << "Failed to create folder" << folder;
        return false;
    }
    const QString target
        = QFileInfo(QStringLiteral("%1/%2").arg(folder, QFileInfo(file).fileName())).absoluteFilePath();
    QString error;
    if (!copyFileAtomic(file, target, &error)) {
        qCritical() << "Failed to create file" << target << error;
        return false;
    }
    qDebug() << "Copied to " << target;
    return true;
}

bool replaceFile(const QString &source, const QString &destination)
{
    QString error;
    if (!copyFileAtomic(source, destination, &error)) {
        qDebug() << "Failed to copy to" << destination << error;
        return false;
    }
    return true;
}

QString readTextFile(const QString &path, bool *ok)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (ok)
            *ok = false;
        return QString();
    }
    if (ok)
        *ok = true;
    return QString::fromUtf8(file.readAll());
}

bool replaceInFile(const QString &path, const QString &before, const QString &after, QString *errorText)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        if (errorText)
            *errorText = file.errorString();
        return false;
    }
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    text.replace(before, after, Qt::CaseSensitive);
    // The new text replaces the old one whole, so a shorter result leaves nothing of the old
    // text behind.
    QString error;
    int code = 0;
    if (!saveToFile(path, text.toLocal8Bit(), &error, &code)) {
        qCritical() << "Failed to write" << path << error;
        if (errorText)
            *errorText = writeFailedText(QDir::toNativeSeparators(path), error, code);
        return false;
    }
    return true;
}

QStringList listBaseNames(const QString &folder, const QStringList &nameFilters)
{
    QStringList names;
    const QFileInfoList files = QDir(folder).entryInfoList(nameFilters, QDir::Files, QDir::Name | QDir::IgnoreCase);
    names.reserve(files.size());
    for (const QFileInfo &info : files)
        names << info.completeBaseName();
    return names;
}

QStringList listEntries(const QString &folder, QDir::Filters filter)
{
    return QDir(folder).entryList(filter, QDir::Name | QDir::IgnoreCase);
}

// --- Owner-only files ---

#ifdef Q_OS_UNIX
namespace {
constexpr mode_t kOthersBits = S_IRWXG | S_IRWXO;

// chmod() to the owner's bits of the mode found; false when the path is missing or refused.
bool tighten(const QByteArray &path, bool *changed = nullptr)
{
    struct stat status = {};
    if (::stat(path.constData(), &status) != 0)
        return false;
    if (changed)
        *changed = (status.st_mode & kOthersBits) != 0;
    if ((status.st_mode & kOthersBits) == 0)
        return true;
    return ::chmod(path.constData(), status.st_mode & S_IRWXU) == 0;
}
} // namespace
#endif

bool makeOwnerOnly(const QString &path)
{
#ifdef Q_OS_UNIX
    return tighten(QFile::encodeName(path));
#else
    Q_UNUSED(path)
    return true;
#endif
}

bool makeOwnerOnlyFolder(const QString &path)
{
    return QDir().mkpath(path) && makeOwnerOnly(path);
}

bool ensureOwnerOnlyFile(const QString &path)
{
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    // Created exclusively and owner-only in one step, so it is never open to others for a moment;
    // an existing file (or the file a link of that name points at) is tightened.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    return errno == EEXIST && tighten(name);
#else
    Q_UNUSED(path)
    return true;
#endif
}

QStringList repairOwnerOnly(const QStringList &paths)
{
    QStringList repaired;
#ifdef Q_OS_UNIX
    for (const QString &path : paths) {
        bool changed = false;
        if (tighten(QFile::encodeName(path), &changed) && changed)
            repaired.append(path);
    }
#else
    Q_UNUSED(paths)
#endif
    return repaired;
}

QString runTemporaryFolder()
{
    // QTemporaryDir makes the folder owner-only (0700) under a name no one can guess or hold
    // beforehand; it goes with its content when the program ends.
    static const QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/ulvo-run-XXXXXX"));
    return folder.isValid() ? folder.path() : QString();
}

} // namespace Utils::Fs
