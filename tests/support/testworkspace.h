#pragma once

#include <QString>
#include <QTemporaryDir>

// A workspace of its own for one test: a temporary root folder holding one account folder
// (account.ini, Cfg/, Products/), with the application settings cleared and pointed at it, and
// the workspace opened. Everything is removed when the object goes.
class TestWorkspace
{
public:
    struct Options
    {
        QString accountName = QStringLiteral("TestAccount");
        QString account = QStringLiteral("retailer@example.com");
        bool createAccount = true; // create the account folder
        bool defaultCfg = false; // copy the shipped default Cfg files into it
        bool open = true; // open the workspace (Utils::Workspace::openWorkspace)
    };

    TestWorkspace();
    explicit TestWorkspace(const Options &options);
    ~TestWorkspace();

    bool isValid() const { return m_dir.isValid() && m_ok; }
    QString path() const { return m_dir.path(); }
    QString rootFolder() const { return m_dir.path() + QStringLiteral("/root"); }
    QString accountFolder() const { return rootFolder() + QLatin1Char('/') + m_options.accountName + QLatin1Char('/'); }
    QString cfgFolder() const { return accountFolder() + QStringLiteral("Cfg/"); }
    QString productFolder() const { return accountFolder() + QStringLiteral("Products/"); }

    // Writes a file (creating its folders) relative to the account folder, or absolute.
    QString writeFile(const QString &path, const QByteArray &content) const;
    QByteArray readFile(const QString &path) const;

    // The shipped template account folder of the source tree.
    static QString templateAccountFolder();
    // Clears the application settings of the test process.
    static void clearAppSettings();

private:
    void setUp();

    QTemporaryDir m_dir;
    Options m_options;
    bool m_ok = false;
};
