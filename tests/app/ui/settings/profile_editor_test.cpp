/*
 * Drives the dialog that adds and edits diff profiles through simulated clicks and keys, then
 * checks what reaches the profile list in `m_state`. Each test starts with the settings page open,
 * opens the dialog from the add button or from a row's edit button, changes some fields and then
 * saves or cancels. `editor()` looks the dialog up afresh on each call, so a null result is how a
 * test sees that it has closed.
 */
#include "settings_fixture.h"

#include "app/core/app_state.h"
#include "app/ui/settings/diff_options_panel.h"
#include "app/ui/settings/profile_editor_dialog.h"
#include "app/ui/settings_elements.h"
#include "app/ui/top_bar.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace quorvane::testing {
namespace {

class ProfileEditorTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        openPage();
    }
    ProfileEditorDialog *editor() const
    {
        // Null when no dialog is open and also when the open one is of another type.
        return qobject_cast<ProfileEditorDialog *>(openDialog());
    }
    ProfileEditorDialog *openEditorOfRow(int row)
    {
        // The index is not checked, so the profile has to be in `m_state` before this is called.
        QTest::mouseClick(page()->profileRows()[row]->editButton(), Qt::LeftButton);
        return editor();
    }
    void typeName(const QString &text)
    {
        QLineEdit *field = editor()->nameField();
        // With the old text selected, the first key replaces it. An empty `text` sends no key and
        // so leaves the old name in place.
        field->selectAll();
        QTest::keyClicks(field, text);
    }
    void save() { QTest::mouseClick(editor()->saveButton(), Qt::LeftButton); }
    DiffProfile seeded(const QString &id, const QString &name, DiffAlgorithm algorithm)
    {
        DiffProfile profile;
        profile.id = id;
        profile.name = name;
        profile.diffAlgorithm = algorithm;
        // Differs from the empty default, so a test can tell whether an edit keeps a field it
        // never touched.
        profile.ignorePatterns = QStringLiteral("^#");
        return profile;
    }
};

TEST_F(ProfileEditorTest, NewProfileNeedsANameAndIsStoredTrimmedWithANewId)
{
    QTest::mouseClick(page()->addProfileButton(), Qt::LeftButton);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->title()->text(), QStringLiteral("New Profile"));
    EXPECT_EQ(editor()->nameField()->placeholderText(), QStringLiteral("Profile name"));
    EXPECT_TRUE(editor()->nameField()->hasFocus());
    EXPECT_EQ(editor()->workingOptions(), DiffOptions{});

    // Three blanks are not an empty string, so the error proves that the check looks at the
    // trimmed name.
    typeName(QStringLiteral("   "));
    save();
    ASSERT_NE(editor(), nullptr) << "the dialog stays open";
    EXPECT_TRUE(editor()->nameError()->isVisible());
    EXPECT_EQ(editor()->nameError()->text(), QStringLiteral("Profile name cannot be empty"));
    // Sent without `typeName()`, so the key lands behind the blanks already there. One change of
    // the text is enough to hide the error.
    QTest::keyClicks(editor()->nameField(), QStringLiteral("x"));
    EXPECT_FALSE(editor()->nameError()->isVisible()) << "typing clears the error";
    EXPECT_TRUE(m_state->profiles().isEmpty());

    // Blanks on both ends show that trimming also applies to the stored name, not just to the
    // check for an empty one.
    typeName(QStringLiteral("  Server logs  "));
    save();
    EXPECT_EQ(editor(), nullptr);
    ASSERT_EQ(m_state->profiles().size(), 1);
    EXPECT_EQ(m_state->profiles()[0].name, QStringLiteral("Server logs"));
    EXPECT_FALSE(m_state->profiles()[0].id.isEmpty());

    QTest::mouseClick(page()->addProfileButton(), Qt::LeftButton);
    typeName(QStringLiteral("Server logs"));
    save();
    ASSERT_EQ(m_state->profiles().size(), 2) << "names may repeat";
    // With equal names the id is all that tells the two profiles apart, so each save of a new
    // profile has to make a fresh one.
    EXPECT_NE(m_state->profiles()[1].id, m_state->profiles()[0].id);
}

TEST_F(ProfileEditorTest, EditKeepsIdPlaceAndDefaultMarkAndCancelStoresNothing)
{
    // The edited profile is the middle one of three and also the default. An edit done as remove
    // and append would move it to index 2 and could lose the mark.
    m_state->addProfile(seeded("a", "First", DiffAlgorithm::myers));
    m_state->addProfile(seeded("b", "Second", DiffAlgorithm::patience));
    m_state->addProfile(seeded("c", "Third", DiffAlgorithm::histogram));
    m_state->setDefaultProfile(QStringLiteral("b"));

    ASSERT_NE(openEditorOfRow(1), nullptr);
    EXPECT_EQ(editor()->title()->text(), QStringLiteral("Edit Profile"));
    EXPECT_EQ(editor()->nameField()->text(), QStringLiteral("Second"));
    // Segments run myers 0, patience 1, histogram 2, so the patience profile selects index 1.
    EXPECT_EQ(editor()->optionsPanel()->algorithmChoice()->selectedIndex(), 1);
    EXPECT_EQ(editor()->optionsPanel()->patternsField()->toPlainText(), QStringLiteral("^#"));
    typeName(QStringLiteral("Renamed"));
    QTest::mouseClick(editor()->cancelButton(), Qt::LeftButton);
    // Edits stay inside the dialog until it is saved, so the cancelled name never reached the
    // list.
    EXPECT_EQ(m_state->profiles()[1].name, QStringLiteral("Second"));

    openEditorOfRow(1);
    typeName(QStringLiteral("Renamed"));
    // The first row is the ignore-case option. It starts off in the seeded profile, so one click
    // turns it on.
    QTest::mouseClick(editor()->optionsPanel()->checkRows()[0], Qt::LeftButton);
    save();
    ASSERT_EQ(m_state->profiles().size(), 3);
    const DiffProfile &edited = m_state->profiles()[1];
    EXPECT_EQ(edited.id, QStringLiteral("b"));
    EXPECT_EQ(edited.name, QStringLiteral("Renamed"));
    EXPECT_TRUE(edited.ignoreCase);
    EXPECT_EQ(edited.diffAlgorithm, DiffAlgorithm::patience);
    EXPECT_EQ(edited.ignorePatterns, QStringLiteral("^#"));
    EXPECT_EQ(m_state->defaultProfileId(), std::optional<QString>("b"));
    EXPECT_EQ(page()->profileRows()[1]->nameLabel()->text(), QStringLiteral("Renamed"));
}

// The semantic algorithm has no segment of its own and is shown as histogram. Saving has to keep
// the stored value rather than write back what the control displays, or opening and saving a
// profile would silently change it.
TEST_F(ProfileEditorTest, SemanticIsKeptUnlessASegmentIsChosen)
{
    m_state->addProfile(seeded("s", "Structural", DiffAlgorithm::semantic));
    openEditorOfRow(0);
    SegmentedChoice *choice = editor()->optionsPanel()->algorithmChoice();
    EXPECT_EQ(choice->selectedIndex(), 2) << "histogram is highlighted";
    save();
    EXPECT_EQ(m_state->profiles()[0].diffAlgorithm, DiffAlgorithm::semantic);

    openEditorOfRow(0);
    // The earlier control went with the dialog that was saved, so the pointer is fetched again
    // after each opening.
    choice = editor()->optionsPanel()->algorithmChoice();
    // Segment 2 is highlighted already, so the index does not change. A control that reported only
    // index changes would miss this click and leave semantic stored.
    QTest::mouseClick(choice, Qt::LeftButton, {}, choice->segmentRect(2).center());
    save();
    EXPECT_EQ(m_state->profiles()[0].diffAlgorithm, DiffAlgorithm::histogram)
        << "choosing the highlighted segment is a choice";

    openEditorOfRow(0);
    choice = editor()->optionsPanel()->algorithmChoice();
    // The profile holds histogram by now, so this click does move the selection, from 2 to 0.
    QTest::mouseClick(choice, Qt::LeftButton, {}, choice->segmentRect(0).center());
    save();
    EXPECT_EQ(m_state->profiles()[0].diffAlgorithm, DiffAlgorithm::myers);
}

TEST_F(ProfileEditorTest, EveryOptionRowAndThePatternsReachTheSavedProfile)
{
    QTest::mouseClick(page()->addProfileButton(), Qt::LeftButton);
    typeName(QStringLiteral("All"));
    const QVector<OptionCheckRow *> &rows = editor()->optionsPanel()->checkRows();
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(
        rows[4]->text(),
        QStringLiteral("Detect moved blocks (lines removed from one place and added at another)"));
    // The click lands 4 pixels from the right edge, which shows that a row reacts over its full
    // width. Each row is flipped once: the first four start off and end on, while moved-block
    // detection starts on and ends off.
    for (OptionCheckRow *row : rows)
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 4, row->height() / 2));
    QPlainTextEdit *patterns = editor()->optionsPanel()->patternsField();
    EXPECT_EQ(patterns->placeholderText(),
              QStringLiteral("One regex pattern per line\ne.g. ^#.*$ to ignore comments"));
    patterns->setFocus();
    // The blank before the first pattern and the one after the last are part of the regex, so the
    // saved text has to keep both.
    QTest::keyClicks(patterns, QStringLiteral(" ^#"));
    QTest::keyClick(patterns, Qt::Key_Return);
    QTest::keyClicks(patterns, QStringLiteral("\\d "));
    save();
    ASSERT_EQ(m_state->profiles().size(), 1);
    const DiffProfile &saved = m_state->profiles()[0];
    EXPECT_TRUE(saved.ignoreCase);
    EXPECT_TRUE(saved.ignoreLineEndings);
    EXPECT_TRUE(saved.ignoreTrailingWhitespace);
    EXPECT_TRUE(saved.ignoreAllWhitespace);
    EXPECT_FALSE(saved.detectMoves) << "unchecking moved-block detection stores false";
    EXPECT_EQ(saved.ignorePatterns, QStringLiteral(" ^#\n\\d ")) << "patterns are not trimmed";
}

} // namespace
} // namespace quorvane::testing
