// SPDX-License-Identifier: GPL-3.0-or-later
// The language: how the system's variables choose it, the core texts that are translated, and
// the command line and pocket-sim in German against pocket-sim on loopback (without generated
// locales: only the variables' names choose).

#include "app/language.h"
#include "firmware/firmware_blocks.h"
#include "firmware/firmware_rules.h"
#include "link/system_text.h"
#include "memory/slot_transfer.h"
#include "support/processes.h"
#include "support/window_rig.h"
#include "support/terminal.h"
#include "support/test_files.h"

#include <QAction>
#include <QMenu>
#include <QProcess>
#include <QSettings>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace qal::test {
namespace {

// Sets the locale variables for one case and puts back what was there.
class LocaleVariables {
public:
    // Saves and unsets all four names before any value is set, so a variable that a case leaves
    // out is absent during that case, whatever the shell that started the tests had exported. The
    // case with LANG=C alone therefore runs with LANGUAGE, LC_ALL and LC_MESSAGES unset.
    explicit LocaleVariables(const std::map<const char*, const char*>& values) {
        for (const char* name : kNames) {
            // Keeps "unset" apart from "set but empty", which the size of qgetenv()'s result does
            // not tell. The destructor needs the difference to put back the exact state.
            m_saved[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
            qunsetenv(name);
        }
        // A name given here must also be in kNames: the destructor goes by the saved names and
        // would leave another variable set for the tests that follow.
        for (const auto& [name, value] : values) qputenv(name, value);
    }
    // Runs at the end of the scope, also when a failed ASSERT leaves the test early, and gives
    // each saved variable its old value or unsets it again.
    ~LocaleVariables() {
        for (const auto& [name, value] : m_saved) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }

private:
    static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    // The keys compare by address, not by content. That works here because they are the pointers
    // held in kNames, and the map is walked, not searched with another literal.
    std::map<const char*, std::optional<QByteArray>> m_saved;
};

TEST(Language, ChosenFromTheSystemsVariablesAsGettextDoes) {
    struct Case {
        const char* name;
        std::map<const char*, const char*> variables;
        const char* language;
    };
    // The rows fix the precedence: LC_ALL beats LC_MESSAGES, which beats LANG. LANGUAGE then
    // overrides the outcome as a colon-separated list, except where the locale is C or POSIX. With
    // LANG=fr_FR.UTF-8 and LANGUAGE=fr:de:en, French is not available, so the next entry gives
    // "de"; with no usable entry the answer is "en".
    const Case cases[] = {
        {"nothing set", {}, "en"},
        {"LANG German", {{"LANG", "de_DE.UTF-8"}}, "de"},
        {"LANG Austrian German", {{"LANG", "de_AT.UTF-8"}}, "de"},
        {"LANG English", {{"LANG", "en_GB.UTF-8"}}, "en"},
        {"LANG C", {{"LANG", "C"}}, "en"},
        {"LANG C, LANGUAGE German: C wins", {{"LANG", "C.UTF-8"}, {"LANGUAGE", "de"}}, "en"},
        {"LANG POSIX, LANGUAGE German", {{"LANG", "POSIX"}, {"LANGUAGE", "de"}}, "en"},
        {"LANGUAGE German before LANG English", {{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "de"}}, "de"},
        {"LANGUAGE English before LANG German", {{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "en"}}, "en"},
        {"LANGUAGE: the first the program has", {{"LANG", "fr_FR.UTF-8"}, {"LANGUAGE", "fr:de:en"}}, "de"},
        {"a language the program lacks", {{"LANG", "fr_FR.UTF-8"}}, "en"},
        {"empty LANGUAGE is passed over", {{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", ""}}, "de"},
        {"LC_MESSAGES before LANG", {{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "de_DE.UTF-8"}}, "de"},
        {"LC_ALL before LC_MESSAGES", {{"LC_MESSAGES", "de_DE.UTF-8"}, {"LC_ALL", "C"}}, "en"},
        {"a modifier", {{"LANG", "de_DE.UTF-8@euro"}}, "de"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Needs a name: an unnamed temporary would end at the semicolon and restore the old
        // variables before systemLanguages() reads them.
        const LocaleVariables variables(c.variables);
        EXPECT_EQ(chooseLanguage(systemLanguages()), QLatin1String(c.language));
    }
}

TEST(Language, EveryEnglishTextOfTheCoresIsTranslatedTheGermanOnesStay) {
    // The list is kept by hand, so a new English text of the cores is checked here once it is
    // added to the array.
    const std::string_view english[] = {
        kTransferStartText,
        kTransferSuccessText,
        kClearingMemoryCaption,
        kBytesSentCaption,
        kNoConnectionOrFileText,
        kNoTargetText,
        kNoQswFileText,
        kNoBinFileText,
        kOlderFirmwareQuestion,
        kOlderLanDriverQuestion,
        kOldFirmwareNewLanDriverText,
        kNewFirmwareOldLanDriverText,
        kEmptyFileText,
        kFileTooLargeText,
        kNameTooShortText,
        kVersionTextTooShortText,
        kSlotReadErrorText,
        kSlotWriteErrorText,
    };
    for (const std::string_view text : english) EXPECT_TRUE(isTranslatedSystemText(text)) << text;
    // A transfer's end text is picked by its state number, so the states 1 to 7 go through
    // transferEndText() instead of being listed above.
    for (std::int32_t state = 1; state <= 7; ++state)
        EXPECT_TRUE(isTranslatedSystemText(transferEndText(state))) << transferEndText(state);
    // The device's own German texts stay as they are in every language.
    for (const std::string_view text : {kSlotClearErrorText, kSlotClearQuestion}) {
        EXPECT_FALSE(isTranslatedSystemText(text)) << text;
        // The size is passed along because a string_view need not end in a zero byte.
        EXPECT_EQ(systemText(text), QString::fromUtf8(text.data(), qsizetype(text.size())));
    }
}

TEST(LanguageMenu, ViewLanguageSavesTheChoiceForTheNextStart) {
    WindowRig rig;
    auto* menu = rig.window->findChild<QMenu*>(QStringLiteral("M_Language"));
    // Fatal, because the menu is dereferenced right below.
    ASSERT_NE(menu, nullptr);
    QStringList shown;
    for (const QAction* action : menu->actions()) shown << action->text();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("&System"), QStringLiteral("&English"), QStringLiteral("&Deutsch")}));
    // Finds the action by object name, so the steps below do not depend on the visible captions.
    const auto action = [&](const char* name) { return rig.window->findChild<QAction*>(QLatin1String(name)); };
    EXPECT_TRUE(action("MI_LanguageSystem")->isChecked());  // nothing saved yet

    action("MI_LanguageGerman")->trigger();
    // Checks the raw value in the settings as well as what savedLanguageChoice() makes of it,
    // since writer and reader must agree on "de" for the next start to pick German.
    EXPECT_EQ(QSettings().value(QStringLiteral("view/language")).toString(), QStringLiteral("de"));
    EXPECT_EQ(savedLanguageChoice(), LanguageChoice::German);
    EXPECT_TRUE(action("MI_LanguageGerman")->isChecked());
    // The rig's scripted dialogs log a message as "kind: text" instead of opening a box, which
    // would block the test.
    EXPECT_EQ(rig.dialogs.log,
              QStringList{QStringLiteral("information: The language changes when qal-pocket starts again.")});

    action("MI_LanguageGerman")->trigger();  // the same again: nothing to say
    EXPECT_EQ(rig.dialogs.log.size(), 1);
    action("MI_LanguageSystem")->trigger();  // back to the system: nothing saved
    // The system choice is stored as a missing key, not as a value of its own, so
    // savedLanguageChoice() has to read a missing key as System.
    EXPECT_FALSE(QSettings().contains(QStringLiteral("view/language")));
    EXPECT_EQ(savedLanguageChoice(), LanguageChoice::System);
}

// The program in German without a generated de_DE locale.
const QStringList kGerman{QStringLiteral("LANG=de_DE.UTF-8"), QStringLiteral("LANGUAGE="), QStringLiteral("LC_ALL="),
                          QStringLiteral("LC_MESSAGES=")};

// Starts the program with the test's own environment plus fixed entries and collects its exit code
// and output through finishCli(). The test process's own variables stay untouched, so no
// LocaleVariables guard is needed here.
CliResult runProgram(const QString& program, const QStringList& arguments, const QStringList& variables) {
    QProcess process;
    auto environment = QProcessEnvironment::systemEnvironment();
    // A default address on loopback, so a run without --device does not go looking for a device on
    // the network.
    environment.insert(QStringLiteral("QAL_POCKET_DEVICE"), QStringLiteral("127.0.0.1:1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Applied last, so an entry given by the caller wins over the ones above. "LANG=de_DE.UTF-8"
    // splits at the first "=" into name and value; "LANGUAGE=" sets an empty value, which replaces
    // an inherited one that could outrank LANG.
    for (const QString& variable : variables)
        environment.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    // Must come before start(): a running process does not see later changes to its environment.
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    return finishCli(process);
}

CliResult runGerman(const QStringList& arguments) {
    return runProgram(QStringLiteral(QAL_POCKET_BIN), arguments, kGerman);
}

TEST(GermanCommandLine, HelpAndUsageErrors) {
    struct Case {
        QStringList arguments;
        int exitCode;
        QString out;  // a part of standard output
        QString err;  // a part of standard error
    };
    // The parts are fragments, looked for anywhere in the stream. Help is expected on standard
    // output with exit code 0, usage errors on standard error with exit code 2.
    const Case cases[] = {
        {{"--help"},
         0,
         "Aufruf: qal-pocket [--device HOST[:PORT]] [BEFEHL …]\n\nOhne Befehl öffnet sich das Fenster.",
         ""},
        {{"--help"}, 0, "  info [--json]\n      das Gerät suchen, anzeigen, welches Firmware-Image läuft", ""},
        {{"--help"}, 0, "Exit-Codes: 0 Erfolg", ""},
        // Qt's own headings in German, and the command's help cut at them all the same.
        {{"memory", "show", "--help"}, 0, "Optionen:\n", ""},
        {{"memory", "show", "--help"}, 0, "Beispiel:\n  qal-pocket memory show backup.Mem --csv > slots.csv\n", ""},
        {{"screen", "--help"}, 0, "Die Farbe des 5 Pixel breiten Rahmens (Vorgabe #000000).", ""},
        {{"memory", "--help"}, 0, "(qal-pocket memory AUFTRAG --help zeigt die Optionen eines Auftrags)", ""},
        {{"recorder", "copy", "-1"},
         2,
         "",
         "qal-pocket recorder copy: keine Zeilennummer: -1\nAufruf: qal-pocket recorder copy ROW|--all"},
        {{"nonsense"}, 2, "", "Unbekannter Befehl: nonsense\n"},
        {{"--device", "", "info"},
         2,
         "",
         "qal-pocket info: --device: keine Adresse angegeben (erwartet HOST[:PORT])\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CliResult result = runGerman(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
        // Qt wraps the options' descriptions: compared with the spaces simplified.
        EXPECT_TRUE(result.out.simplified().contains(c.out.simplified())) << result.out.toStdString();
        // Standard error is compared with its line breaks intact, unlike the help text above, so a
        // usage error must keep its lines as written.
        EXPECT_TRUE(result.err.contains(c.err)) << result.err.toStdString();
        // No English heading is left in German help.
        EXPECT_FALSE(result.out.contains(QLatin1String("Usage:")));
        EXPECT_FALSE(result.out.contains(QLatin1String("Options:")));
    }
}

TEST(GermanCommandLine, AFailureInGermanWithWhereAndWhy) {
    const quint16 port = unusedPort();
    const QString device = QStringLiteral("127.0.0.1:%1").arg(port);
    const CliResult result = runGerman({QStringLiteral("--device"), device, QStringLiteral("info")});
    EXPECT_EQ(result.exitCode, 1);
    // The order matters: first the headline, then the address tried, then a colon and the reason.
    // The reason itself is left unchecked.
    EXPECT_TRUE(result.err.startsWith(QStringLiteral("Zugangspunkt QAL Pocket nicht gefunden!\n%1: ").arg(device)))
        << result.err.toStdString();
}

TEST(GermanCommandLine, JsonStaysEnglish) {
    const QString device = QStringLiteral("127.0.0.1:%1").arg(unusedPort());
    const CliResult german =
        runGerman({QStringLiteral("--device"), device, QStringLiteral("info"), QStringLiteral("--json")});
    EXPECT_EQ(german.exitCode, 1);
    // The match includes the quotes and the blank after the colon, so it depends on the JSON
    // layout as well as on the text.
    EXPECT_TRUE(german.out.contains(QLatin1String("\"text\": \"Access Point QAL Pocket not found!\"")))
        << german.out.toStdString();
    // With --json the message on standard error stays English too, not just the JSON field.
    EXPECT_TRUE(german.err.contains(QLatin1String("Access Point QAL Pocket not found!"))) << german.err.toStdString();
}

TEST(GermanCommandLine, ProgressLinesAndSuccessInGerman) {
    TempFiles files;
    // 12388 bytes, deliberately not a multiple of 4096: three full blocks and a rest of 100.
    const int size = 3 * 4096 + 100;
    const QString path = files.write(QStringLiteral("POCKET_119.QSW"), patternFile(size));
    SimProcess sim({QStringLiteral("--clear-ms"), QStringLiteral("700")});
    ASSERT_TRUE(sim.started());
    // TERM=dumb: one line per stage, each whole.
    const auto run =
        runOnTerminal({QStringLiteral("--device"), sim.device(), QStringLiteral("firmware"), QStringLiteral("update"),
                       path, QStringLiteral("--target"), QStringLiteral("pocket")},
                      kGerman + QStringList{QStringLiteral("TERM=dumb")});
    // The terminal output arrives as bytes; without decoding them as UTF-8 the umlauts below would
    // not match.
    const QString text = QString::fromUtf8(run.output);
    ASSERT_EQ(run.exitCode, 0) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Speicher wird gelöscht: "))) << text.toStdString();
    // arg() replaces %1 with 12388 before the pattern is compiled. The later "%" is followed by a
    // backslash and not a digit, so arg() leaves it alone. A matching line is "Bytes gesendet:
    // 12388 von 12388 (100 %)".
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Bytes gesendet: \\d+ von %1 \\(\\d+ %\\)").arg(size))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Dateiübertragung erfolgreich beendet!"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("Bytes sent"))) << text.toStdString();
}

TEST(GermanPocketSim, HelpInGerman) {
    // The same environment as for the command line, but with the simulator's binary, which has to
    // pick its language from the variables by itself.
    const CliResult result = runProgram(QStringLiteral(POCKET_SIM_BIN), {QStringLiteral("--help")}, kGerman);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.out.contains(QStringLiteral("Ein simulierter QAL Pocket"))) << result.out.toStdString();
    // Qt wraps the options' descriptions: compared with the spaces simplified.
    EXPECT_TRUE(result.out.simplified().contains(QStringLiteral("Gerätenummer, 0..0xFFFF (Vorgabe 0x0012).")))
        << result.out.toStdString();
    EXPECT_TRUE(result.out.contains(QStringLiteral("Aufruf: "))) << result.out.toStdString();  // Qt's own, in German
}

}  // namespace
}  // namespace qal::test
