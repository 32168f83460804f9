/*
 * Tests the fallback answer of Interaction and the ScriptedInteraction double that answers dialogs
 * in place of a user. fallbackAnswer is table driven: each row gives a set of buttons, a default
 * button and the answer it expects. The scripted case queues one answer, one file and one text,
 * then calls the static Interaction functions, which reach the installed instance. Each queued
 * reply is used once, and a call with nothing queued gets a negative result instead of waiting.
 * The last case checks that the scripted object installs itself while it lives and puts the
 * previous instance back when it is destroyed.
 */
#include "app/interaction.h"
#include "scriptedinteraction.h"
#include "testmain.h"

class TestInteraction : public QObject
{
    Q_OBJECT

private slots:
    void fallbackAnswer_data()
    {
        QTest::addColumn<unsigned>("buttons");
        QTest::addColumn<unsigned>("defaultButton");
        QTest::addColumn<unsigned>("answer");
        // With no default, these rows show the fallback: Ok alone gives Ok, Yes|No gives No, and
        // once Cancel is offered it is chosen.
        QTest::newRow("ok") << unsigned(Interaction::Ok) << 0u << unsigned(Interaction::Ok);
        QTest::newRow("yes/no") << unsigned(Interaction::Yes | Interaction::No) << 0u << unsigned(Interaction::No);
        QTest::newRow("yes/no/cancel") << unsigned(Interaction::Yes | Interaction::No | Interaction::Cancel) << 0u
                                       << unsigned(Interaction::Cancel);
        // A nonzero default overrides the negative button that the row above picks for the same
        // set.
        QTest::newRow("default wins") << unsigned(Interaction::Yes | Interaction::No) << unsigned(Interaction::Yes)
                                      << unsigned(Interaction::Yes);
    }

    void fallbackAnswer()
    {
        QFETCH(unsigned, buttons);
        QFETCH(unsigned, defaultButton);
        QFETCH(unsigned, answer);
        Interaction::Message m;
        m.buttons = buttons;
        // The unsigned column is cast back to the enum, so 0 reaches fallbackAnswer as a message
        // without a default button.
        m.defaultButton = Interaction::Button(defaultButton);
        QCOMPARE(unsigned(Interaction::fallbackAnswer(m)), answer);
    }

    void scriptedAnswersInOrderAndRecords()
    {
        ScriptedInteraction ui;
        ui.answer(Interaction::Yes);
        ui.chooseFile(QStringLiteral("/tmp/x.ulz"));
        ui.typeText(QStringLiteral("Roller"));
        // This uses up the one queued Yes, and the question text is recorded for the messageTexts
        // check below.
        QCOMPARE(Interaction::question(nullptr, QStringLiteral("Ulvo"), QStringLiteral("Sure?")), Interaction::Yes);
        // Nothing queued: the negative answer, never a wait.
        QCOMPARE(Interaction::question(nullptr, QStringLiteral("Ulvo"), QStringLiteral("Again?")), Interaction::No);
        // The first file request takes the queued path, so the save request that follows has
        // nothing left and returns an empty string.
        QCOMPARE(Interaction::openFileName(nullptr, QStringLiteral("Open")), QStringLiteral("/tmp/x.ulz"));
        QVERIFY(Interaction::saveFileName(nullptr, QStringLiteral("Save")).isEmpty());
        QString text;
        QVERIFY(Interaction::getText(nullptr, QStringLiteral("Name"), QStringLiteral("Product"), &text));
        QCOMPARE(text, QStringLiteral("Roller"));
        // The queued text was taken by the call above, so this call reports false.
        QVERIFY(!Interaction::getText(nullptr, QStringLiteral("Name"), QStringLiteral("Product"), &text));
        QCOMPARE(ui.messageTexts(), (QStringList { QStringLiteral("Sure?"), QStringLiteral("Again?") }));
        // Both file requests are recorded, including the save request that got no path.
        QCOMPARE(ui.fileRequests().size(), 2);
        QObject dialog;
        // The handler answers 1 for any dialog, and exec records the class name of the object it
        // is given.
        ui.handleDialog([](QObject *) { return 1; });
        QCOMPARE(Interaction::exec(&dialog), 1);
        QCOMPARE(ui.dialogClasses(), QStringList { QStringLiteral("QObject") });
    }

    void uninstallsItself()
    {
        // The case only requires that this value is restored, whatever it is.
        Interaction *before = Interaction::instance();
        {
            ScriptedInteraction ui;
            QCOMPARE(Interaction::instance(), static_cast<Interaction *>(&ui));
        }
        QCOMPARE(Interaction::instance(), before);
    }
};

ULVO_TEST_MAIN(TestInteraction)
#include "tst_interaction.moc"
