#include "app/core/diff_profile.h"
#include "state_test_support.h"

#include <gtest/gtest.h>

using namespace quorvane;
using quorvane::testing::CaseName;

namespace {

DiffProfile trickyProfile()
{
    DiffProfile profile;
    profile.id = "1700000000000001";
    profile.name = QString::fromUtf8("Käse \"Pro\" \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80");
    profile.ignoreCase = true;
    profile.ignoreAllWhitespace = true;
    profile.diffAlgorithm = DiffAlgorithm::patience;
    profile.detectMoves = false;
    profile.ignorePatterns = QStringLiteral("^\\s*//.*$\r\n\\d+\ttab\x01/end");
    return profile;
}

} // namespace

TEST(DiffProfileTest, ExportLayoutIsExact)
{
    DiffProfile plain;
    plain.id = "1";
    plain.name = "Plain";
    const QByteArray expected =
        R"([{"id": "1", "name": "Plain", "ignoreCase": false, "ignoreLineEndings": false, )"
        R"("ignoreTrailingWhitespace": false, "ignoreAllWhitespace": false, )"
        R"("diffAlgorithm": "histogram", "detectMoves": true, "ignorePatterns": ""},)"
        "\n"
        R"({"id": "1700000000000001", "name": "Käse \"Pro\" 日本 😀", "ignoreCase": true, )"
        R"("ignoreLineEndings": false, "ignoreTrailingWhitespace": false, )"
        R"("ignoreAllWhitespace": true, "diffAlgorithm": "patience", "detectMoves": false, )"
        R"("ignorePatterns": "^\\s*//.*$\r\n\\d+\ttab\u0001/end"}])";
    EXPECT_EQ(diffProfilesExportText({plain, trickyProfile()}), expected);
    EXPECT_EQ(diffProfilesExportText({}), "[]");
}

TEST(DiffProfileTest, StoredAndExportFormsRoundTrip)
{
    const QList<DiffProfile> profiles{trickyProfile(), DiffProfile{}};
    EXPECT_EQ(diffProfilesFromStoredJson(diffProfilesToStoredJson(profiles)), profiles);
    EXPECT_EQ(diffProfilesFromStoredJson(QString::fromUtf8(diffProfilesExportText(profiles))),
              profiles);
    // The stored form is the compact encoding.
    EXPECT_TRUE(diffProfilesToStoredJson({DiffProfile{}}).startsWith(R"([{"id":"","name":"",)"));
}

namespace {

struct FromJsonCase
{
    const char *name;
    const char *json;
    bool valid;
    DiffAlgorithm algorithm = DiffAlgorithm::histogram;
    bool detectMoves = true;
};

class DiffProfileFromJsonTest : public ::testing::TestWithParam<FromJsonCase>
{
};

} // namespace

TEST_P(DiffProfileFromJsonTest, DefaultsAndTypeChecks)
{
    const FromJsonCase &c = GetParam();
    const auto object = nlohmann::json::parse(c.json);
    if (!c.valid) {
        EXPECT_ANY_THROW(DiffProfile::fromJson(object));
        return;
    }
    const DiffProfile profile = DiffProfile::fromJson(object);
    EXPECT_EQ(profile.diffAlgorithm, c.algorithm);
    EXPECT_EQ(profile.detectMoves, c.detectMoves);
}

INSTANTIATE_TEST_SUITE_P(
    Objects, DiffProfileFromJsonTest,
    ::testing::Values(FromJsonCase{"Empty", "{}", true},
                      FromJsonCase{"NoAlgorithmNoMoves", R"({"name":"x","ignoreCase":true})", true},
                      FromJsonCase{"UnknownAlgorithm", R"({"diffAlgorithm":"quantum"})", true},
                      FromJsonCase{"Semantic",
                                   R"({"diffAlgorithm":"semantic","detectMoves":false})", true,
                                   DiffAlgorithm::semantic, false},
                      FromJsonCase{"NumberName", R"({"name":3})", false},
                      FromJsonCase{"TextSwitch", R"({"ignoreCase":"yes"})", false},
                      FromJsonCase{"NullPatterns", R"({"ignorePatterns":null})", false},
                      FromJsonCase{"NumberAlgorithm", R"({"diffAlgorithm":1})", false},
                      FromJsonCase{"NotObject", "[1]", false}),
    CaseName());

TEST(DiffProfileTest, StoredListMustHoldOnlyObjects)
{
    EXPECT_TRUE(diffProfilesFromStoredJson("[]").isEmpty());
    EXPECT_ANY_THROW(diffProfilesFromStoredJson("[{}, 3]"));
    EXPECT_ANY_THROW(diffProfilesFromStoredJson("{}"));
    EXPECT_ANY_THROW(diffProfilesFromStoredJson("nope"));
}

TEST(DiffProfileTest, OptionsConversionKeepsOnlyProfileFields)
{
    DiffOptions options;
    options.ignoreLineEndings = true;
    options.ignoreTrailingWhitespace = true;
    options.algorithm = DiffAlgorithm::myers;
    options.detectMoves = false;
    options.ignorePatterns = "x";
    options.anchors = {{1, 2}};
    options.semanticLanguage = "go";
    options.ignoreHeadersFooters = true;

    const DiffProfile profile = DiffProfile::fromOptions("id", "name", options);
    DiffOptions expected;
    expected.ignoreLineEndings = true;
    expected.ignoreTrailingWhitespace = true;
    expected.algorithm = DiffAlgorithm::myers;
    expected.detectMoves = false;
    expected.ignorePatterns = "x";
    EXPECT_EQ(profile.toDiffOptions(), expected);
}

TEST(DiffProfileTest, ExportPathGetsJsonExtension)
{
    EXPECT_EQ(profileExportPathWithExtension("/p/profiles"), "/p/profiles.json");
    EXPECT_EQ(profileExportPathWithExtension("/p/profiles.json"), "/p/profiles.json");
    EXPECT_EQ(profileExportPathWithExtension("/p/profiles.JSON"), "/p/profiles.JSON.json");
}
