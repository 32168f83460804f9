#include "app/temporarynames.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QVector>

namespace {
// QTemporaryDir and QTemporaryFile put six random letters (older Qt versions: letters and
// digits) in place of "XXXXXX".
const QString kRandom = QStringLiteral("XXXXXX");
const QString kRandomPattern = QStringLiteral("[A-Za-z0-9]{6}");

// A temporary of the system's temporary folder: prefix, the random part, suffix.
struct InTemporaryFolder
{
    const char *prefix;
    const char *suffix;
    bool folder;
};
enum Kind { Import, Publish, Settings, Download };
constexpr InTemporaryFolder kInTemporaryFolder[] = {
    { "ulvo-import-", "", true },
    { "ulvo-publish-", "", true },
    { "ulvo-settings-", "", true },
    { "ulvo-download-", ".ulz", false },
};

QString templateOf(Kind kind)
{
    const InTemporaryFolder &name = kInTemporaryFolder[kind];
    return QDir::tempPath() + QLatin1Char('/') + QLatin1String(name.prefix) + kRandom + QLatin1String(name.suffix);
}

// The copies of a folder replaced by cloud data: "." + name + one of these + the random part.
const QString kNewCopy = QStringLiteral(".new-");
const QString kOldCopy = QStringLiteral(".old-");

QString besideFolder(const QString &folder, const QString &copy)
{
    const QFileInfo info(QDir::cleanPath(folder));
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + copy + kRandom;
}

struct Rule
{
    QRegularExpression name;
    bool folder;
};

const QVector<Rule> &temporaryRules()
{
    static const QVector<Rule> rules = [] {
        QVector<Rule> made;
        for (const InTemporaryFolder &name : kInTemporaryFolder) {
            made.append(
                { QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(QLatin1String(name.prefix))
                      + kRandomPattern + QRegularExpression::escape(QLatin1String(name.suffix)) + QLatin1Char('$')),
                    name.folder });
        }
        made.append({ QRegularExpression(QStringLiteral("^\\..+(%1|%2)%3$")
                                             .arg(QRegularExpression::escape(kNewCopy),
                                                 QRegularExpression::escape(kOldCopy), kRandomPattern)),
            true });
        // Only archives are written through a pending file: "." + archive name + "." + a base-36
        // number of up to 7 digits + ".part".
        made.append({ QRegularExpression(QStringLiteral("^\\..+\\.(ulz|zip)\\.[0-9a-z]{1,7}\\.part$"),
                          QRegularExpression::CaseInsensitiveOption),
            false });
        return made;
    }();
    return rules;
}
} // namespace

namespace Utils::TemporaryNames {

QString importFolderTemplate()
{
    return templateOf(Import);
}

QString publishFolderTemplate()
{
    return templateOf(Publish);
}

QString settingsFolderTemplate()
{
    return templateOf(Settings);
}

QString downloadFileTemplate()
{
    return templateOf(Download);
}

QString newFolderTemplate(const QString &folder)
{
    return besideFolder(folder, kNewCopy);
}

QString oldFolderTemplate(const QString &folder)
{
    return besideFolder(folder, kOldCopy);
}

QString pendingFilePath(const QString &target, quint32 random)
{
    const QFileInfo info(target);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') + QString::number(random, 36)
        + QStringLiteral(".part");
}

bool isTemporary(const QString &name, bool folder)
{
    for (const Rule &rule : temporaryRules()) {
        if (rule.folder == folder && rule.name.match(name).hasMatch())
            return true;
    }
    return false;
}

QStringList saveLeftoverPatterns()
{
    // A saved file's name has an extension; its copy adds "." and six letters or digits, its
    // lock ".lock".
    QString random;
    for (int i = 0; i < kRandom.size(); ++i)
        random += QStringLiteral("[A-Za-z0-9]");
    return { QStringLiteral("*.*.") + random, QStringLiteral("*.*.lock") };
}

bool isSaveLeftover(const QString &name)
{
    static const QVector<QRegularExpression> rules = [] {
        QVector<QRegularExpression> made;
        for (const QString &pattern : saveLeftoverPatterns())
            made.append(QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern)));
        return made;
    }();
    for (const QRegularExpression &rule : rules) {
        if (rule.match(name).hasMatch())
            return true;
    }
    return false;
}

QString savedFileOf(const QString &leftover)
{
    return leftover.left(leftover.lastIndexOf(QLatin1Char('.')));
}

} // namespace Utils::TemporaryNames
