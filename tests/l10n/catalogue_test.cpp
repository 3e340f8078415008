/*
 * Checks the message catalogue against key lists read from data files and against translations
 * written out in the tests. Keys are turned into message ids, ids into raw patterns or formatted
 * text for a language, and the results are compared with what is expected. Some tests walk the
 * whole id range in the supported locales to check rules such as declared parameters and
 * punctuation; others pin exact wording, above all the plural forms for zero, one and larger
 * counts. The file-local helpers record a test failure themselves when a file or key is not found,
 * and then carry on with an empty list or a default id.
 */
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "l10n/message_pattern.h"
#include "l10n/plural_rules.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace quorvane;

namespace {

// Returns the lines of a test data file that carry data, leaving out blank lines and those
// starting with "#". The final newline of a file yields an empty last piece, which the same filter
// drops.
QStringList dataLines(const char *name)
{
    QFile file(QStringLiteral(QUORVANE_TEST_DATA_DIR "/") + QLatin1String(name));
    // EXPECT works in a function that returns a value, where ASSERT would not compile. After a
    // failed open, the read yields nothing and the caller gets an empty list along with the
    // recorded failure.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    QStringList lines;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            lines.append(line);
    }
    return lines;
}

// Lets the tables below name messages by key instead of by enumerator, so a misspelt key shows up
// as a test failure at run time and not as a compile error.
MessageId idOf(const char *key)
{
    const auto id = AppLocalizations::messageIdForKey(QString::fromLatin1(key));
    if (!id)
        ADD_FAILURE() << "no message " << key;
    // Falls back to the zero-valued id so the calling test can go on to its other rows. A mismatch
    // reported right after "no message" is then only a consequence of the missing key.
    return id.value_or(MessageId{});
}

// Hands out a reference to the looked-up catalogue, not a copy. The address comparison in
// ScreenNamesResolveToTheirMessages relies on two lookups of one code reaching the same object.
const AppLocalizations &language(const char *code)
{
    return lookupAppLocalizations(QString::fromLatin1(code));
}

// Formats by key with arguments given by position. Their order has to be that of the message's
// declared parameters, which HoldsEveryMessageWithItsParametersInCallOrder checks.
QString format(const char *lang, const char *key, const std::vector<MessageArg> &args)
{
    return language(lang).formatMessage(idOf(key), args);
}

} // namespace

TEST(Catalogue, HoldsEveryMessageWithItsParametersInCallOrder)
{
    // Beyond the listed ones: the folder screen's plain "Delete" and its note
    // that both sides of a remote pair must be listable folders, what the
    // stand-in for the remote-source manager says, the text screen's notes that
    // lines were paired by position or that no syntax tree was built, and the
    // panel of a screen that is not part of this build with the names of the
    // screens; the folder screen's confirmations that name the entries and their
    // side, its notice that a copy into an archive was undone, and the git
    // screen's binary change.
    QSet<QString> expected = {QStringLiteral("deleteAction"),
                              QStringLiteral("deleteNamedLeft"),
                              QStringLiteral("deleteNamedRight"),
                              QStringLiteral("deleteItemsLeft"),
                              QStringLiteral("deleteItemsRight"),
                              QStringLiteral("overwriteNamedLeft"),
                              QStringLiteral("overwriteNamedRight"),
                              QStringLiteral("overwriteItemsLeft"),
                              QStringLiteral("overwriteItemsRight"),
                              QStringLiteral("archiveNotSaved"),
                              QStringLiteral("binaryFilesDiffer"),
                              QStringLiteral("remoteFoldersMustBeListable"),
                              QStringLiteral("remoteSourcesUnavailable"),
                              QStringLiteral("linesPairedByPosition"),
                              QStringLiteral("structuralComparisonFellBack"),
                              QStringLiteral("screenNotInBuild"),
                              QStringLiteral("screenKindFolderComparison"),
                              QStringLiteral("screenKindFileComparison"),
                              QStringLiteral("screenKindThreeWayMerge"),
                              QStringLiteral("screenKindGitComparison"),
                              QStringLiteral("screenKindWorkbookComparison"),
                              QStringLiteral("screenKindArchiveComparison"),
                              QStringLiteral("screenKindTextComparison"),
                              QStringLiteral("screenKindByteComparison"),
                              QStringLiteral("screenKindImageComparison"),
                              QStringLiteral("screenKindPdfComparison"),
                              QStringLiteral("screenKindWordComparison")};
    // A line holds a key followed by its parameter names, separated by single blanks. Once the key
    // is taken off, what is left is the parameter list in call order; a line with only a key
    // leaves an empty list, which must match a message without parameters.
    for (const QString &line : dataLines("catalogue_keys.txt")) {
        QStringList fields = line.split(QLatin1Char(' '));
        const QString key = fields.takeFirst();
        expected.insert(key);
        const auto id = AppLocalizations::messageIdForKey(key);
        // Ends the test when a key is unknown, because the id is dereferenced in the next checks.
        ASSERT_TRUE(id.has_value()) << key.toStdString();
        // Going from key to id and back must give the same key, so two keys that share one id
        // would be noticed.
        EXPECT_EQ(AppLocalizations::messageKey(*id), key);
        // Compared without sorting, as callers pass arguments by position: swapping two parameters
        // would put values into the wrong places even though the names still agree.
        EXPECT_EQ(AppLocalizations::parameterNames(*id), fields) << key.toStdString();
    }
    // The set starts with the 27 names above, so the data file has to bring 430 further distinct
    // keys. Repeated keys collapse in the set and don't count twice. Adding or removing a message
    // means changing this number along with the lists.
    EXPECT_EQ(expected.size(), 457);
    // The opposite direction: an id whose key is in neither the data file nor the list above fails
    // here, so a new message can't slip in unlisted. The cast relies on ids running without gaps
    // from 0 to kMessageCount - 1.
    for (int i = 0; i < kMessageCount; ++i) {
        const QString key = AppLocalizations::messageKey(static_cast<MessageId>(i));
        EXPECT_TRUE(expected.contains(key)) << "unexpected message " << key.toStdString();
    }
}

TEST(Catalogue, EveryLanguageUsesExactlyTheDeclaredParameters)
{
    // Combines each supported locale with each message id. The label in "where", such as
    // "de/saveFailed", is what identifies the failing pair in the output.
    for (const QString &locale : supportedLocales()) {
        const AppLocalizations &l10n = lookupAppLocalizations(locale);
        for (int i = 0; i < kMessageCount; ++i) {
            const auto id = static_cast<MessageId>(i);
            const QString where = locale + QLatin1Char('/') + AppLocalizations::messageKey(id);
            // Works on the raw pattern and not on formatted text, so no arguments are needed and a
            // syntax error in a translation is found whatever values are later passed.
            const ParsedPattern parsed = parseMessagePattern(l10n.rawText(id));
            EXPECT_TRUE(parsed.error.isEmpty()) << where.toStdString();
            EXPECT_FALSE(l10n.rawText(id).isEmpty()) << where.toStdString();
            QStringList used = patternArgumentNames(parsed.pieces);
            QStringList declared = AppLocalizations::parameterNames(id);
            // Word order differs between languages, so a translation may use its arguments in
            // another order than declared; sorting both lists removes that difference. They remain
            // lists and not sets, so a name returned twice does not match one declared once.
            used.sort();
            declared.sort();
            EXPECT_EQ(used, declared) << where.toStdString();
        }
    }
}

TEST(Catalogue, ScreenNamesResolveToTheirMessages)
{
    // Two names the text screens use are also catalogue keys of other texts; the
    // catalogue's meaning holds ("Clear All" and the document wording have their
    // own keys, clearAllTitle and noBookmarksInDocument).
    const QSet<QString> catalogueMeaning = {QStringLiteral("clearAll"),
                                            QStringLiteral("noBookmarks")};
    const AppLocalizations &en = language("en");
    for (const QString &line : dataLines("screen_keys.txt")) {
        // Fields are separated by tabs because the English text itself contains blanks. The first
        // is the key and the second, if there is one, the English wording.
        const QStringList fields = line.split(QLatin1Char('\t'));
        const auto id = AppLocalizations::messageIdForKey(fields[0]);
        ASSERT_TRUE(id.has_value()) << fields[0].toStdString();
        // value(1) gives an empty string when the line has no second field. Such a line only
        // checks that the key exists, as the wording comparison is skipped for empty text.
        QString english = fields.value(1);
        // The data file holds one entry per line, so a line break inside a message is written
        // there as a backslash and an "n" and has to be turned back before comparing.
        english.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        if (!english.isEmpty() && !catalogueMeaning.contains(fields[0])) {
            EXPECT_EQ(en.rawText(*id), english) << fields[0].toStdString();
        }
    }
    EXPECT_EQ(language("en").clearAllTitle(), QStringLiteral("Clear All"));
    EXPECT_EQ(language("en").noBookmarksInDocument(),
              QStringLiteral("No bookmarks in this document"));
    // Second names are plain forwarding accessors.
    EXPECT_EQ(language("fr").searchHitCounter(3, 10), QStringLiteral("3 sur 10"));
    // Compares addresses, so equal wording is not enough: both accessors must return a reference
    // to the same string object.
    EXPECT_EQ(&language("de").encodingAuto(), &language("de").auto_());
}

TEST(Catalogue, PluralMessagesChooseTheRightFormInEveryLanguage)
{
    // One message in one language with its expected text for each kind of count. The zero and one
    // forms contain their final text, digit included, while forMany leaves the count open.
    struct Case
    {
        const char *key;
        const char *lang;
        const char *forZero;
        const char *forOne;
        const char *forMany; // used for 2, 5 and 1000000; "%1" is the count
    };
    // The rows show where languages part. French uses the singular for zero ("0 minute"), whereas
    // German, English, Spanish and Portuguese use the plural ("0 minutos"). Japanese and Chinese
    // keep one wording for all counts. conflictCount has a zero text of its own without any
    // number, such as "All resolved". Some wordings, like the English "region(s)", don't change
    // with the count at all and are expected exactly so.
    const Case cases[] = {
        {"filesUnsavedAcrossTabs", "de",
         "0 Dateien haben nicht gespeicherte Änderungen in geöffneten Tabs.\nVor dem Schließen "
         "speichern?",
         "1 Datei hat nicht gespeicherte Änderungen in geöffneten Tabs.\nVor dem Schließen "
         "speichern?",
         "%1 Dateien haben nicht gespeicherte Änderungen in geöffneten Tabs.\nVor dem Schließen "
         "speichern?"},
        {"filesUnsavedAcrossTabs", "en",
         "0 files have unsaved changes across open tabs.\nDo you want to save before closing?",
         "1 file has unsaved changes across open tabs.\nDo you want to save before closing?",
         "%1 files have unsaved changes across open tabs.\nDo you want to save before closing?"},
        {"filesUnsavedAcrossTabs", "es",
         "0 archivos tienen cambios sin guardar en las pestañas abiertas.\n¿Desea guardar antes de "
         "cerrar?",
         "1 archivo tiene cambios sin guardar en las pestañas abiertas.\n¿Desea guardar antes de "
         "cerrar?",
         "%1 archivos tienen cambios sin guardar en las pestañas abiertas.\n¿Desea guardar antes "
         "de cerrar?"},
        {"filesUnsavedAcrossTabs", "fr",
         "0 fichier a des modifications non enregistrées dans les onglets ouverts.\nVoulez-vous "
         "enregistrer avant de fermer ?",
         "1 fichier a des modifications non enregistrées dans les onglets ouverts.\nVoulez-vous "
         "enregistrer avant de fermer ?",
         "%1 fichiers ont des modifications non enregistrées dans les onglets "
         "ouverts.\nVoulez-vous "
         "enregistrer avant de fermer ?"},
        {"filesUnsavedAcrossTabs", "ja",
         "開いているタブに未保存の変更が 0 件あります。\n閉じる前に保存しますか？",
         "開いているタブに未保存の変更が 1 件あります。\n閉じる前に保存しますか？",
         "開いているタブに未保存の変更が %1 件あります。\n閉じる前に保存しますか？"},
        {"filesUnsavedAcrossTabs", "pt",
         "0 ficheiros têm alterações não guardadas nos separadores abertos.\nDeseja guardar antes "
         "de fechar?",
         "1 ficheiro tem alterações não guardadas nos separadores abertos.\nDeseja guardar antes "
         "de fechar?",
         "%1 ficheiros têm alterações não guardadas nos separadores abertos.\nDeseja guardar antes "
         "de fechar?"},
        {"filesUnsavedAcrossTabs", "zh",
         "已打开标签页中有 0 个文件存在未保存的更改。\n关闭前是否保存？",
         "已打开标签页中有 1 个文件存在未保存的更改。\n关闭前是否保存？",
         "已打开标签页中有 %1 个文件存在未保存的更改。\n关闭前是否保存？"},

        {"minutesCount", "de", "0 Minuten", "1 Minute", "%1 Minuten"},
        {"minutesCount", "en", "0 minutes", "1 minute", "%1 minutes"},
        {"minutesCount", "es", "0 minutos", "1 minuto", "%1 minutos"},
        {"minutesCount", "fr", "0 minute", "1 minute", "%1 minutes"},
        {"minutesCount", "ja", "0分", "1分", "%1分"},
        {"minutesCount", "pt", "0 minutos", "1 minuto", "%1 minutos"},
        {"minutesCount", "zh", "0 分钟", "1 分钟", "%1 分钟"},

        {"secondsCount", "de", "0 Sekunden", "1 Sekunde", "%1 Sekunden"},
        {"secondsCount", "en", "0 seconds", "1 second", "%1 seconds"},
        {"secondsCount", "es", "0 segundos", "1 segundo", "%1 segundos"},
        {"secondsCount", "fr", "0 seconde", "1 seconde", "%1 secondes"},
        {"secondsCount", "ja", "0秒", "1秒", "%1秒"},
        {"secondsCount", "pt", "0 segundos", "1 segundo", "%1 segundos"},
        {"secondsCount", "zh", "0 秒", "1 秒", "%1 秒"},

        {"tabsFromLastSession", "de", "0 Tabs aus Ihrer letzten Sitzung sind verfügbar.",
         "1 Tab aus Ihrer letzten Sitzung ist verfügbar.",
         "%1 Tabs aus Ihrer letzten Sitzung sind verfügbar."},
        {"tabsFromLastSession", "en", "0 tabs from your last session are available.",
         "1 tab from your last session is available.",
         "%1 tabs from your last session are available."},
        {"tabsFromLastSession", "es", "0 pestañas de su última sesión están disponibles.",
         "1 pestaña de su última sesión está disponible.",
         "%1 pestañas de su última sesión están disponibles."},
        {"tabsFromLastSession", "fr", "0 onglet de votre dernière session est disponible.",
         "1 onglet de votre dernière session est disponible.",
         "%1 onglets de votre dernière session sont disponibles."},
        {"tabsFromLastSession", "ja", "前回のセッションから 0 個のタブが利用可能です。",
         "前回のセッションから 1 個のタブが利用可能です。",
         "前回のセッションから %1 個のタブが利用可能です。"},
        {"tabsFromLastSession", "pt", "0 separadores da sua última sessão estão disponíveis.",
         "1 separador da sua última sessão está disponível.",
         "%1 separadores da sua última sessão estão disponíveis."},
        {"tabsFromLastSession", "zh", "上次会话中有 0 个标签页可以恢复。",
         "上次会话中有 1 个标签页可以恢复。", "上次会话中有 %1 个标签页可以恢复。"},

        {"conflictCount", "de", "Alle gelöst", "1 Konflikt", "%1 Konflikte"},
        {"conflictCount", "en", "All resolved", "1 conflict", "%1 conflicts"},
        {"conflictCount", "es", "Todos resueltos", "1 conflicto", "%1 conflictos"},
        {"conflictCount", "fr", "Tous résolus", "1 conflit", "%1 conflits"},
        {"conflictCount", "ja", "すべて解決済み", "1 件のコンフリクト", "%1 件のコンフリクト"},
        {"conflictCount", "pt", "Todos resolvidos", "1 conflito", "%1 conflitos"},
        {"conflictCount", "zh", "全部已解决", "1 个冲突", "%1 个冲突"},

        {"permanentlyDeleteItems", "de",
         "0 Elemente dauerhaft löschen? Dieser Vorgang kann nicht rückgängig gemacht werden.",
         "1 Element dauerhaft löschen? Dieser Vorgang kann nicht rückgängig gemacht werden.",
         "%1 Elemente dauerhaft löschen? Dieser Vorgang kann nicht rückgängig gemacht werden."},
        {"permanentlyDeleteItems", "en", "Permanently delete 0 items? This cannot be undone.",
         "Permanently delete 1 item? This cannot be undone.",
         "Permanently delete %1 items? This cannot be undone."},
        {"permanentlyDeleteItems", "es",
         "¿Eliminar permanentemente 0 elementos? Esta acción no se puede deshacer.",
         "¿Eliminar permanentemente 1 elemento? Esta acción no se puede deshacer.",
         "¿Eliminar permanentemente %1 elementos? Esta acción no se puede deshacer."},
        {"permanentlyDeleteItems", "fr",
         "Supprimer définitivement 0 élément ? Cette action est irréversible.",
         "Supprimer définitivement 1 élément ? Cette action est irréversible.",
         "Supprimer définitivement %1 éléments ? Cette action est irréversible."},
        {"permanentlyDeleteItems", "ja",
         "0 件のアイテムを完全に削除しますか？この操作は元に戻せません。",
         "1 件のアイテムを完全に削除しますか？この操作は元に戻せません。",
         "%1 件のアイテムを完全に削除しますか？この操作は元に戻せません。"},
        {"permanentlyDeleteItems", "pt",
         "Eliminar permanentemente 0 itens? Esta ação não pode ser desfeita.",
         "Eliminar permanentemente 1 item? Esta ação não pode ser desfeita.",
         "Eliminar permanentemente %1 itens? Esta ação não pode ser desfeita."},
        {"permanentlyDeleteItems", "zh", "永久删除 0 个项目？此操作无法撤销。",
         "永久删除 1 个项目？此操作无法撤销。", "永久删除 %1 个项目？此操作无法撤销。"},

        {"targetsWillBeOverwritten", "de",
         "0 Ziele sind bereits vorhanden und werden überschrieben.",
         "1 Ziel ist bereits vorhanden und wird überschrieben.",
         "%1 Ziele sind bereits vorhanden und werden überschrieben."},
        {"targetsWillBeOverwritten", "en", "0 targets already exist and will be overwritten.",
         "1 target already exists and will be overwritten.",
         "%1 targets already exist and will be overwritten."},
        {"targetsWillBeOverwritten", "es", "0 destinos ya existe(n) y será(n) sobrescrito(s).",
         "1 destino ya existe(n) y será(n) sobrescrito(s).",
         "%1 destinos ya existe(n) y será(n) sobrescrito(s)."},
        {"targetsWillBeOverwritten", "fr", "0 cible existe(nt) déjà et sera(ont) écrasée(s).",
         "1 cible existe(nt) déjà et sera(ont) écrasée(s).",
         "%1 cibles existe(nt) déjà et sera(ont) écrasée(s)."},
        {"targetsWillBeOverwritten", "ja", "0 件のターゲットがすでに存在し、上書きされます。",
         "1 件のターゲットがすでに存在し、上書きされます。",
         "%1 件のターゲットがすでに存在し、上書きされます。"},
        {"targetsWillBeOverwritten", "pt", "0 destinos já existe(m) e será(ão) substituído(s).",
         "1 destino já existe(m) e será(ão) substituído(s).",
         "%1 destinos já existe(m) e será(ão) substituído(s)."},
        {"targetsWillBeOverwritten", "zh", "0 个目标 已存在，将被覆盖。",
         "1 个目标 已存在，将被覆盖。", "%1 个目标 已存在，将被覆盖。"},

        {"modifiedRegions", "de", "0 geänderte Bereiche", "1 geänderter Bereich",
         "%1 geänderte Bereiche"},
        {"modifiedRegions", "en", "0 modified region(s)", "1 modified region(s)",
         "%1 modified region(s)"},
        {"modifiedRegions", "es", "0 regiones modificadas", "1 región modificada",
         "%1 regiones modificadas"},
        {"modifiedRegions", "fr", "0 région modifiée", "1 région modifiée", "%1 régions modifiées"},
        {"modifiedRegions", "ja", "0 箇所が変更されています", "1 箇所が変更されています",
         "%1 箇所が変更されています"},
        {"modifiedRegions", "pt", "0 regiões modificadas", "1 região modificada",
         "%1 regiões modificadas"},
        {"modifiedRegions", "zh", "0 个修改区域", "1 个修改区域", "%1 个修改区域"},

        {"profilesImported", "de", "0 Profile importiert", "1 Profil importiert",
         "%1 Profile importiert"},
        {"profilesImported", "en", "0 profiles imported", "1 profile imported",
         "%1 profiles imported"},
        {"profilesImported", "es", "0 perfiles importados", "1 perfil importado",
         "%1 perfiles importados"},
        {"profilesImported", "fr", "0 profil importé", "1 profil importé", "%1 profils importés"},
        {"profilesImported", "ja", "0 件のプロファイルをインポートしました",
         "1 件のプロファイルをインポートしました", "%1 件のプロファイルをインポートしました"},
        {"profilesImported", "pt", "0 perfis importados", "1 perfil importado",
         "%1 perfis importados"},
        {"profilesImported", "zh", "已导入 0 个配置文件", "已导入 1 个配置文件",
         "已导入 %1 个配置文件"},
    };
    // Collects "key/language" pairs while the rows run, to show at the end that the table has no
    // gaps.
    QSet<QString> covered;
    for (const Case &c : cases) {
        covered.insert(QString::fromLatin1(c.key) + QLatin1Char('/') + QLatin1String(c.lang));
        // This message shows its count in the compact notation of the language, while the other
        // eight print plain digits. The expected text has to be built the same way, or the row for
        // 1000000 would not match.
        const bool compact = QLatin1String(c.key) == QLatin1String("tabsFromLastSession");
        // 0 and 1 reach their own forms; 2, 5 and 1000000 must all give the third. The large value
        // covers plural rules that treat millions separately and shows that plain counts get no
        // grouping marks.
        for (const qint64 n : {0LL, 1LL, 2LL, 5LL, 1000000LL}) {
            const QString count =
                compact ? formatCompactNumber(QString::fromLatin1(c.lang), n) : QString::number(n);
            // For minutesCount in German, 0 picks "0 Minuten", 1 picks "1 Minute", and 5 picks "%1
            // Minuten", which becomes "5 Minuten" in the comparison.
            const char *form = n == 0 ? c.forZero : n == 1 ? c.forOne : c.forMany;
            // The zero and one forms have no "%1", so arg() returns them unchanged, though Qt
            // prints a warning about the missing place marker. The message after the check names
            // key, language and count, since one row is tested with five counts.
            EXPECT_EQ(format(c.lang, c.key, {MessageArg(n)}), QString::fromUtf8(form).arg(count))
                << c.key << "/" << c.lang << " with " << n;
        }
    }
    // Nine messages in seven languages make 63 pairs. A row entered twice adds nothing to the set,
    // so a duplicate that took the place of a missing language would be noticed. A further message
    // or language changes these factors.
    EXPECT_EQ(covered.size(), 9 * 7);
}

TEST(Catalogue, GivenTranslationsStandAsWritten)
{
    // A single translation to check. The list of arguments also decides how the text is fetched:
    // an empty one means the message is a constant.
    struct Case
    {
        const char *lang;
        const char *key;
        std::vector<MessageArg> args;
        const char *expected;
    };
    // Sample values that are the same in every language, so a difference in the result comes from
    // the translation around them.
    const QString name = QStringLiteral("a.txt");
    const QString err = QStringLiteral("disk full");
    // Spot checks of wording where punctuation, spacing or word order is easily changed by
    // accident: French guillemets with inner blanks, full-width colons in Chinese, "30秒" against
    // "30 秒", or the single and double blanks around the dot in bytesAndDifferingRows. Numbers are
    // expected without grouping, so 1200 stays "1200" in German. Arguments stand in declared
    // order, as in 3 and 10 for "3 von 10".
    const Case cases[] = {
        // home window and common actions
        {"zh", "saveFailed", {err}, "保存失败：disk full"},
        {"fr", "errorWithDetail", {err}, "Erreur : disk full"},
        {"ja", "errorWithDetail", {err}, "エラー: disk full"},
        {"ja", "restorePreviousSession", {}, "前のセッションを復元しますか？"},
        {"de", "orDropFilesAnywhere", {}, "…oder Dateien beliebig hierhin ziehen"},
        {"pt", "workspaceSaved", {}, "Espaço de trabalho guardado"},
        {"fr", "save", {}, "Enregistrer"},
        {"ja", "secondsCount", {30}, "30秒"},
        {"zh", "secondsCount", {30}, "30 秒"},
        {"de", "secondsCount", {30}, "30 Sekunden"},
        {"es", "approximateCount", {12}, "~12"},
        // text comparison and merge
        {"en", "linesUnchanged", {42}, "··· 42 lines unchanged ···"},
        {"de", "linesUnchanged", {1200}, "··· 1200 unveränderte Zeilen ···"},
        {"en", "countRemoved", {3}, "−3 removed"},
        {"es", "countMoved", {4}, "⇕4 movidos"},
        {"ja", "countTotal", {7}, "合計 7"},
        {"zh", "countTotal", {7}, "共 7"},
        {"fr", "positionOfTotal", {3, 10}, "3 sur 10"},
        {"de", "positionOfTotal", {3, 10}, "3 von 10"},
        {"es", "applyBlockToRight", {}, "Aplicar bloque ↳"},
        {"es", "bothLeftRight", {}, "Ambos (I+D)"},
        {"fr", "bothRightLeft", {}, "Les deux (D+G)"},
        {"es", "clearL", {}, "Limpiar L"},
        {"fr", "clearR", {}, "Effacer D"},
        {"ja", "leftOursLabel", {}, "左（ours）"},
        {"zh", "copySelectionLeftRight", {}, "复制选区左侧 ↳ 右侧"},
        {"es", "mergeConflict", {}, "Conflicto de merge"},
        // folder, archive and git
        {"en", "confirmDeleteName", {name}, "Are you sure you want to delete \"a.txt\"?"},
        {"fr", "confirmDeleteName", {name}, "Êtes-vous sûr de vouloir supprimer « a.txt » ?"},
        {"ja", "confirmDeleteName", {name}, "「a.txt」を削除してもよろしいですか？"},
        {"en", "compareWithName", {name}, "Compare with 'a.txt'"},
        {"de", "compareWithName", {name}, "Mit \"a.txt\" vergleichen"},
        {"fr", "compareWithName", {name}, "Comparer avec « a.txt »"},
        {"zh", "onlyExistsOnOneSide", {name}, "\"a.txt\"仅存在于一侧"},
        {"de", "deleteCountItems", {3}, "3 Elemente löschen"},
        {"zh", "deleteCountItems", {3}, "删除 3 个项目"},
        {"zh", "copyCountItemsLeft", {3}, "将 3 个项目复制到左侧"},
        {"ja", "renameFailed", {err}, "名前変更失敗: disk full"},
        {"ja", "noGitRepositoryFound", {}, "選択したフォルダにgitリポジトリが見つかりません。"},
        // remote sources
        {"en", "notFoundWithCode", {404}, "Not found (404)"},
        {"ja", "notFoundWithCode", {404}, "見つかりません（404）"},
        {"zh", "fetchFailed", {err}, "获取失败：disk full"},
        {"de", "hostKeyMismatch", {}, "Host-Key stimmt nicht überein – möglicher MITM-Angriff"},
        {"fr",
         "remoteFileTooLarge",
         {},
         "Fichier trop volumineux - limite de 50 Mo pour les sources distantes"},
        {"pt", "connectionRefused", {}, "Ligação recusada"},
        // documents, images and bytes
        {"en", "bytesAndDifferingRows", {10, 2}, "10 bytes  ·  2 differing rows"},
        {"de", "bytesAndDifferingRows", {10, 2}, "10 Bytes · 2 abweichende Zeilen"},
        {"fr", "bytesAndDifferingRows", {10, 2}, "10 octets  · 2 lignes différentes"},
        {"fr", "heatmap", {}, "Carte thermique"},
        {"de", "noSheets", {}, "Keine Tabellenblätter"},
        {"ja", "pdfMayNotCompare", {}, "このPDFは正しく比較できない可能性があります"},
        // settings, tour and updates
        {"ja", "youHaveVersion", {}, "1.1.0 をお使いです"},
        {"es", "welcomeTitle", {}, "Bienvenido a Quorvane"},
        {"de", "welcomeTitle", {}, "Willkommen bei Quorvane"},
        {"fr", "welcomeTitle", {}, "Bienvenue dans Quorvane"},
        {"ja",
         "clickToDiffDirectoryTrees",
         {QStringLiteral("Folders")},
         "Foldersをクリックしてディレクトリツリー全体を比較できます。ツールバーのヘルプボタンから"
         "いつでもこのツアーを再実行できます。"},
        {"zh",
         "clickToCompareTextFiles",
         {QStringLiteral("Files")},
         "点击Files比较两个文本文件，或直接将它们拖放到窗口中。"},
        {"fr", "invalidPattern", {err}, "Motif invalide : disk full"},
        {"de", "checkForUpdates", {}, "Jetzt nach Updates suchen"},
    };
    for (const Case &c : cases) {
        // Messages without parameters are read through constantText and the others through
        // formatMessage, so both ways of getting a text are exercised. A row that leaves out the
        // arguments of a parameterised message would take the wrong branch.
        const QString actual = c.args.empty() ? language(c.lang).constantText(idOf(c.key))
                                              : format(c.lang, c.key, c.args);
        // The source literals are UTF-8, so they are decoded as such; reading them as Latin-1
        // would garble the accented and East Asian texts.
        EXPECT_EQ(actual, QString::fromUtf8(c.expected)) << c.lang << "/" << c.key;
    }
}

TEST(Catalogue, SharedTextsAreTheSameInEveryLanguage)
{
    // Keys whose text is not translated. When one of them gets a translation in any language, it
    // has to leave this list.
    const char *const shared[] = {"entityKindFn",     "entityKindClass",     "entityKindEnum",
                                  "entityKindImport", "entityKindVar",       "entityKindConst",
                                  "entityKindType",   "entityKindDecorator", "entityKindEntity",
                                  "algorithmMyers",   "algorithmPatience",   "algorithmHistogram",
                                  "approximateCount"};
    for (const char *key : shared) {
        // Compares raw patterns, so approximateCount can be checked here too, without passing a
        // count. English is the reference.
        for (const QString &locale : supportedLocales())
            EXPECT_EQ(lookupAppLocalizations(locale).rawText(idOf(key)),
                      language("en").rawText(idOf(key)))
                << key << "/" << locale.toStdString();
    }
}

TEST(Catalogue, FollowsEachLanguagesTypography)
{
    // French sets a blank before ":" and "?"; Japanese and Chinese use full-width
    // question marks and brackets; only English writes the "➜" arrow.
    static const QRegularExpression frenchTight(QStringLiteral("[^\\s][?!]|[^\\s:/]:(\\s|$)"));
    // Finds the ASCII question mark and round brackets. Their full-width counterparts are
    // different characters and don't match.
    static const QRegularExpression halfWidth(QStringLiteral("[?()]"));
    // Raw texts are searched, so messages with parameters are covered without values for them.
    // This also means that pattern syntax counts as text: a bracket or question mark there would
    // be reported like one in the wording.
    for (int i = 0; i < kMessageCount; ++i) {
        const auto id = static_cast<MessageId>(i);
        const std::string key = AppLocalizations::messageKey(id).toStdString();
        EXPECT_FALSE(language("fr").rawText(id).contains(frenchTight)) << key;
        for (const char *lang : {"ja", "zh"})
            EXPECT_FALSE(language(lang).rawText(id).contains(halfWidth)) << lang << "/" << key;
        // English is left out of this list because it may contain the arrow, U+279C; the six other
        // languages may not.
        for (const char *lang : {"de", "es", "fr", "ja", "pt", "zh"})
            EXPECT_FALSE(language(lang).rawText(id).contains(QChar(0x279C))) << lang << "/" << key;
    }
}

TEST(Catalogue, ContextMenuDescriptionQuotesTheExtensionsOwnLabels)
{
    // The English text is compared in full, line breaks included. The loop that follows only looks
    // for the quoted labels, as the wording around them differs by language.
    EXPECT_EQ(
        language("en").contextMenuDescription(),
        QString::fromUtf8("Add Quorvane entries to the right-click context menu.\nRight-click "
                          "one file or folder and choose \"Set as left in Quorvane\", then "
                          "right-click another and choose \"Compare with \u2018name\u2019 in "
                          "Quorvane\".\nRight-clicking two items at once compares them "
                          "directly."));
    for (const QString &locale : supportedLocales()) {
        const QString text = lookupAppLocalizations(locale).contextMenuDescription();
        // The label stays in English inside each translation, because the user has to find the
        // menu entry under exactly this name.
        EXPECT_TRUE(text.contains(QStringLiteral("Set as left in Quorvane")))
            << locale.toStdString();
        // The quotes around "name" are the typographic ones, U+2018 and U+2019. A translation that
        // uses straight apostrophes or its own quotation marks here does not match.
        EXPECT_TRUE(text.contains(QString::fromUtf8("Compare with \u2018name\u2019 in Quorvane")))
            << locale.toStdString();
        // This other wording for the first step must not appear, so a text that mentions both
        // labels fails as well.
        EXPECT_FALSE(text.contains(QStringLiteral("Select as left"))) << locale.toStdString();
    }
}
