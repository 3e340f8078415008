/*
 * Drives language selection, text lookup, plural categories and number formatting through their
 * public calls and compares the results with literal texts. A device locale and a preference go
 * into the one LocalizationScope instance, which settles on a language;
 * AppLocalizations::current() then answers in that language, while lookupAppLocalizations() takes
 * a locale name directly. That instance outlives a test, so tests that change it put back an empty
 * preference and en_US at their end. The plural and formatting tests pass their locale as an
 * argument and set nothing in the scope.
 */
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"
#include "l10n/plural_rules.h"

#include <gtest/gtest.h>
#include <optional>

using namespace quorvane;

namespace {

struct ResolutionCase
{
    // No value means that no device locale is known, which is a different input from an empty
    // name; the table has a row for both.
    std::optional<QString> device;
    // Empty means follow the device. Otherwise it wins even when unsupported: device fr_FR with
    // preference xx gives en, not fr.
    QString preference;
    QString expected;
};

class LocalizationScopeTest : public ::testing::Test
{
protected:
    // Runs even when a fatal assertion ends the test early, so the language set there cannot leak
    // into the next test.
    void TearDown() override
    {
        LocalizationScope::instance().setLocalePreference(QString());
        LocalizationScope::instance().setDeviceLocale(QStringLiteral("en_US"));
    }
};

} // namespace

TEST(LocaleResolution, PicksTheLanguageByCodeIgnoringRegionAndScript)
{
    // The code is mapped before it is looked up: iw becomes he, which is not a supported language,
    // so the row expects en just as nb does.
    const ResolutionCase cases[] = {
        {std::nullopt, {}, QStringLiteral("en")},
        {QStringLiteral("pt-BR"), {}, QStringLiteral("pt")},
        {QStringLiteral("pt_PT"), {}, QStringLiteral("pt")},
        {QStringLiteral("zh-Hant-TW"), {}, QStringLiteral("zh")},
        {QStringLiteral("nb-NO"), {}, QStringLiteral("en")},
        {QStringLiteral("iw-IL"), {}, QStringLiteral("en")},
        {QStringLiteral("fr_CA"), {}, QStringLiteral("fr")},
        {QStringLiteral("DE"), {}, QStringLiteral("de")},
        {QStringLiteral("C"), {}, QStringLiteral("en")},
        {QStringLiteral(""), {}, QStringLiteral("en")},
        {QStringLiteral("de_DE"), QStringLiteral("ja"), QStringLiteral("ja")},
        {std::nullopt, QStringLiteral("es"), QStringLiteral("es")},
        {QStringLiteral("fr_FR"), QStringLiteral("xx"), QStringLiteral("en")},
    };
    for (const ResolutionCase &c : cases) {
        LocalizationScope &scope = LocalizationScope::instance();
        // Both inputs are set in each round, so a row inherits nothing from the one before.
        // Between the two calls the old preference still applies, hence the checks come after the
        // second.
        scope.setDeviceLocale(c.device);
        scope.setLocalePreference(c.preference);
        EXPECT_EQ(scope.localeName(), c.expected)
            << c.device.value_or(QStringLiteral("<none>")).toStdString() << " / "
            << c.preference.toStdString();
        EXPECT_EQ(AppLocalizations::current().localeName(), c.expected);
    }
    // A plain TEST has no TearDown from the fixture, so the scope is restored by hand. The loop
    // uses EXPECT, not ASSERT, so a failing row still reaches this point.
    LocalizationScope::instance().setLocalePreference(QString());
    LocalizationScope::instance().setDeviceLocale(QStringLiteral("en_US"));
}

TEST(LocaleResolution, MapsWithdrawnLanguageCodes)
{
    EXPECT_EQ(languageCodeOf(QStringLiteral("iw_IL")), QStringLiteral("he"));
    EXPECT_EQ(languageCodeOf(QStringLiteral("in")), QStringLiteral("id"));
    EXPECT_EQ(languageCodeOf(QStringLiteral("mo-MD")), QStringLiteral("ro"));
    EXPECT_EQ(languageCodeOf(QStringLiteral("zh-Hant-TW")), QStringLiteral("zh"));
    // The fallback is en even though the list passed in holds nothing but de.
    EXPECT_EQ(resolveAppLocale(QStringLiteral("ja_JP"), {QStringLiteral("de")}),
              QStringLiteral("en"));
    EXPECT_TRUE(AppLocalizationsDelegate::isSupported(QStringLiteral("pt-BR")));
    EXPECT_FALSE(AppLocalizationsDelegate::isSupported(QStringLiteral("nb-NO")));
    // The comparison includes the order, so a new language has to be entered here at its sorted
    // place.
    EXPECT_EQ(supportedLocales(), QStringList({"de", "en", "es", "fr", "ja", "pt", "zh"}));
}

TEST(LocaleLookup, GivesOneImmutableVariantPerLanguage)
{
    const AppLocalizations &brazil = lookupAppLocalizations(QStringLiteral("pt-BR"));
    EXPECT_EQ(brazil.localeName(), QStringLiteral("pt"));
    // Compares addresses, not texts: both regions of Portuguese must lead to the same object.
    EXPECT_EQ(&brazil, &AppLocalizationsDelegate::load(QStringLiteral("pt_PT")));
    EXPECT_EQ(lookupAppLocalizations(QStringLiteral("zh-Hant-TW")).localeName(),
              QStringLiteral("zh"));
    // Getters hand out the table's own text: same object, no copy, on every call.
    EXPECT_EQ(&brazil.save(), &brazil.save());
    EXPECT_FALSE(AppLocalizationsDelegate::shouldReload(AppLocalizationsDelegate{}));
}

TEST(LocaleLookup, UnsupportedLanguageFailsWithItsName)
{
    try {
        lookupAppLocalizations(QStringLiteral("nb-NO"));
        // Without this line the test would pass when the lookup returns normally. The scope turns
        // the same nb-NO into en, but a direct lookup has to throw.
        FAIL() << "expected a LocalizationError";
    } catch (const LocalizationError &error) {
        EXPECT_EQ(error.kind(), LocalizationErrorKind::unsupportedLocale);
        // The message quotes the name as it was passed, nb-NO and not the reduced nb. Text between
        // this beginning and the final full stop is left open.
        EXPECT_TRUE(error.message().startsWith(
            QStringLiteral("AppLocalizations.delegate failed to load unsupported locale "
                           "\"nb-NO\". ")));
        EXPECT_TRUE(error.message().endsWith(QLatin1Char('.')));
    }
}

TEST_F(LocalizationScopeTest, LanguageSwitchChangesEveryLookupAndNotifiesOnce)
{
    LocalizationScope &scope = LocalizationScope::instance();
    // Set before the slot is connected, so these two calls do not count as notifications.
    scope.setDeviceLocale(QStringLiteral("en_GB"));
    scope.setLocalePreference(QString());
    int notifications = 0;
    QString seenInSlot;
    // Reading the text inside the slot checks the order of events: current() must already give the
    // new language when the signal arrives.
    const auto connection = QObject::connect(&scope, &LocalizationScope::localeChanged, [&] {
        ++notifications;
        seenInSlot = AppLocalizations::current().save();
    });
    EXPECT_EQ(AppLocalizations::current().save(), QStringLiteral("Save"));

    scope.setLocalePreference(QStringLiteral("de"));
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(seenInSlot, QStringLiteral("Speichern"));
    EXPECT_EQ(AppLocalizations::of(nullptr).secondsCount(30), QStringLiteral("30 Sekunden"));

    scope.setLocalePreference(QStringLiteral("de-AT")); // same language: nothing to re-read
    EXPECT_EQ(notifications, 1);

    scope.setLocalePreference(QString()); // back to following the device
    EXPECT_EQ(notifications, 2);
    EXPECT_EQ(AppLocalizations::current().save(), QStringLiteral("Save"));

    // Counts as a change because the preference is empty at this point; with one set, the device
    // locale would not decide.
    scope.setDeviceLocale(QStringLiteral("fr_FR")); // the system language changed
    EXPECT_EQ(notifications, 3);
    EXPECT_EQ(seenInSlot, QStringLiteral("Enregistrer"));

    // Preference first, device second: the Japanese text proves it, as de_DE would win otherwise.
    // Both values change but one notification is expected.
    scope.configure(QStringLiteral("ja"), QStringLiteral("de_DE"));
    EXPECT_EQ(notifications, 4);
    EXPECT_EQ(seenInSlot, QStringLiteral("保存"));
    // The slot holds references to locals of this test, and TearDown changes the language again
    // after they are gone.
    QObject::disconnect(connection);
}

TEST(PluralRules, FollowTheLanguagesCldrCategories)
{
    struct Case
    {
        const char *locale;
        qint64 n;
        const char *category;
    };
    // Zero is "one" in French and Portuguese but "other" in English. A million is "many" in
    // French, Spanish and Portuguese, yet "other" in German.
    const Case cases[] = {
        {"en", 0, "other"}, {"en", 1, "one"},        {"en", 2, "other"},
        {"de", 1, "one"},   {"fr", 0, "one"},        {"fr", 1, "one"},
        {"fr", 2, "other"}, {"fr", 1000000, "many"}, {"es", 1000000, "many"},
        {"pt", 0, "one"},   {"pt", 1000000, "many"}, {"ja", 1, "other"},
        {"zh", 1, "other"}, {"es", 1, "one"},        {"de", 1000000, "other"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pluralCategory(QString::fromLatin1(c.locale), c.n),
                  QString::fromLatin1(c.category))
            << c.locale << " " << c.n;
}

TEST(ParameterFormatting, IntegersArePlainAsciiDigitsInEveryLanguage)
{
    for (const QString &locale : supportedLocales()) {
        const AppLocalizations &l10n = lookupAppLocalizations(locale);
        EXPECT_EQ(l10n.approximateCount(12), QStringLiteral("~12"));
        EXPECT_EQ(l10n.approximateCount(-1234567), QStringLiteral("~-1234567"));
        // Too large for 32 bits, so the count must stay 64 bits wide all the way; no grouping
        // separators may appear either.
        EXPECT_EQ(l10n.approximateCount(9000000000LL), QStringLiteral("~9000000000"));
    }
}

TEST(ParameterFormatting, TextsAreInsertedVerbatim)
{
    const AppLocalizations &en = lookupAppLocalizations(QStringLiteral("en"));
    // Holds things that a second formatting pass would replace or trim: a placeholder, a plural
    // sign, a Qt argument marker, outer spaces and a line break.
    const QString odd = QStringLiteral("  {count} # \"x\" %1 \n");
    EXPECT_EQ(en.errorWithDetail(odd), QStringLiteral("Error: ") + odd);
    EXPECT_EQ(en.errorWithDetail(QString()), QStringLiteral("Error: "));
}

TEST(ParameterFormatting, SessionTabCountUsesTheCompactForm)
{
    const AppLocalizations &en = lookupAppLocalizations(QStringLiteral("en"));
    EXPECT_EQ(en.tabsFromLastSession(1),
              QStringLiteral("1 tab from your last session is available."));
    EXPECT_EQ(en.tabsFromLastSession(3),
              QStringLiteral("3 tabs from your last session are available."));
    EXPECT_EQ(en.tabsFromLastSession(999),
              QStringLiteral("999 tabs from your last session are available."));
    // 1500 is shortened to 1.5K, while 999 above stays in full. Japanese below counts in units of
    // 10,000, so 12000 becomes 1.2万.
    EXPECT_EQ(en.tabsFromLastSession(1500),
              QStringLiteral("1.5K tabs from your last session are available."));
    EXPECT_EQ(formatCompactNumber(QStringLiteral("ja"), 12000), QStringLiteral("1.2万"));
    EXPECT_EQ(formatCompactNumber(QStringLiteral("de"), 42), QStringLiteral("42"));
    const QString fr = lookupAppLocalizations(QStringLiteral("fr")).tabsFromLastSession(2000000);
    // Start, unit and ending are checked apart, which leaves the spacing between 2 and M open.
    EXPECT_TRUE(fr.startsWith(QStringLiteral("2")) && fr.contains(QStringLiteral("M")) &&
                fr.endsWith(QStringLiteral(" onglets de votre dernière session sont disponibles.")))
        << fr.toStdString();
}
