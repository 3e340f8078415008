/*
 * Checks the options of a diff and the text forms of its enums. The cache key must change with
 * each option that can change a result, so the tests compare whole keys as well as pairs of keys.
 * copyWith takes a set of changes and leaves alone what is not given.
 */
#include "engine/diff_model.h"

#include <gtest/gtest.h>

using namespace quorvane;

TEST(DiffOptionsTest, CacheKeyOfDefaultsAndAnchors)
{
    // The four ignore flags, the algorithm digit, the move flag and the anchors run together up to
    // the first bar. The patterns, both languages and the header flag follow.
    EXPECT_EQ(defaultDiffOptions().cacheKey(), "000021||||0");
    DiffOptions o;
    o.anchors = {{3, 5}, {10, 12}};
    o.ignorePatterns = "^#";
    EXPECT_EQ(o.cacheKey(), "0000213:5,10:12|^#|||0");

    // An empty anchor list is a given value and clears the anchors, while the patterns are not
    // given and stay.
    DiffOptions all = o.copyWith({.ignoreCase = true,
                                  .ignoreLineEndings = true,
                                  .ignoreTrailingWhitespace = true,
                                  .ignoreAllWhitespace = true,
                                  .algorithm = DiffAlgorithm::semantic,
                                  .detectMoves = false,
                                  .anchors = QList<AnchorPair>{},
                                  .semanticLanguage = QString("go"),
                                  .rightSemanticLanguage = QString("rust"),
                                  .ignoreHeadersFooters = true});
    EXPECT_EQ(all.cacheKey(), "111130|^#|go|rust|1");
}

TEST(DiffOptionsTest, CacheKeyTellsApartOrderAndPdfToggle)
{
    DiffOptions a;
    a.anchors = {{1, 2}, {3, 4}};
    DiffOptions b = a;
    b.anchors = {{3, 4}, {1, 2}};
    EXPECT_NE(a.cacheKey(), b.cacheKey());
    EXPECT_NE(a.cacheKey(), a.copyWith({.ignoreHeadersFooters = true}).cacheKey());
}

TEST(DiffOptionsTest, CopyWithKeepsUnlessGivenAndClearsLanguages)
{
    DiffOptions o;
    o.ignoreCase = true;
    o.semanticLanguage = "python";
    o.rightSemanticLanguage = "go";
    o.anchors = {{1, 1}};
    EXPECT_EQ(o.copyWith({}), o);

    // nullopt means "not given", so it cannot clear a language; noLanguage does that.
    const DiffOptions kept = o.copyWith({.ignoreCase = std::nullopt});
    EXPECT_TRUE(kept.ignoreCase);
    EXPECT_EQ(kept.semanticLanguage, QString("python"));

    const DiffOptions cleared = o.copyWith({.semanticLanguage = noLanguage});
    EXPECT_FALSE(cleared.semanticLanguage.has_value());
    EXPECT_EQ(cleared.rightSemanticLanguage, QString("go"));
    EXPECT_EQ(cleared.anchors, o.anchors);
}

TEST(DiffModelTest, TextForms)
{
    EXPECT_EQ(diffAlgorithmText(DiffAlgorithm::histogram), "DiffAlgorithm.histogram");
    EXPECT_EQ(diffAlgorithmFromName("patience"), DiffAlgorithm::patience);
    // Parsing takes the bare name only, not the longer form that diffAlgorithmText returns.
    EXPECT_FALSE(diffAlgorithmFromName("DiffAlgorithm.myers").has_value());
    EXPECT_EQ(diffStatusText(DiffStatus::moved), "DiffStatus.moved");
    EXPECT_EQ(diffStatusName(DiffStatus::modified), "modified");
    EXPECT_EQ(entityKindText(EntityKind::class_), "EntityKind.class");
    EXPECT_EQ(entityKindText(EntityKind::typeAlias), "EntityKind.typeAlias");
    EXPECT_EQ(entityKindFromName("enum"), EntityKind::enum_);
}
