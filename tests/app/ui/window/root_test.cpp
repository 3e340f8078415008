/*
 * Checks the application root, the restoring of its window's geometry, and the list of licence
 * texts. AppRoot makes its state and tab manager in the constructor, passes the state to an
 * optional callback, and hands out the window through homeWindow(). The geometry tests store a
 * size, a position and a signature of the display arrangement, then restore them; a matching
 * signature is what lets the stored position be used. Each root test has its own INI store in a
 * temporary directory.
 */
#include "app/core/app_settings.h"
#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "app/core/window_geometry.h"
#include "app/ui/app_root.h"
#include "app/ui/current_displays.h"
#include "app/ui/home_window.h"
#include "app/ui/licences.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace quorvane::testing {
namespace {

class RootTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_store = std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("prefs.ini")),
                                              QSettings::IniFormat);
    }
    QString autosavePath() const { return m_dir.filePath(QStringLiteral("autosave.quorvane")); }

    // The directory is declared first so that it outlives the store, which may still write its
    // file when destroyed.
    QTemporaryDir m_dir;
    std::unique_ptr<QSettings> m_store;
};

TEST_F(RootTest, StateIsReadyForTheCallbackAndAPendingAutosaveIsDroppedAtDisposal)
{
    AppState *seen = nullptr;
    {
        // The callback runs during construction, so the pointer is already set on the next line.
        AppRoot root(m_store.get(), AppLaunch{}, [&seen](AppState *state) { seen = state; });
        ASSERT_EQ(seen, root.appState());
        EXPECT_EQ(&seen->tabManager(), root.tabManager());
        // The path is set before the tab is added, so the autosave which that change schedules has
        // somewhere to go.
        root.tabManager()->setAutosavePath(autosavePath());
        root.appState()->load();
        root.appState()->addTab(ComparisonType::file, QStringLiteral("/x/a"),
                                QStringLiteral("/x/b"));
        EXPECT_TRUE(root.tabManager()->isAutosavePending());
        root.homeWindow();
    }
    // Leaving the block destroyed the root while the write was still pending. It must be dropped,
    // not carried out on the way down.
    EXPECT_FALSE(QFile::exists(autosavePath()));
}

// The window's smallest size: 820 by 400, or the screen's free size where that is less.
QSize minimumOnTheDisplay()
{
    // Each dimension is limited by itself: a free area of 800 by 600 gives 800 by 400.
    return QSize(820, 400).boundedTo(QGuiApplication::primaryScreen()->availableGeometry().size());
}

// A size that fits the test's display (the window opens no larger than it).
QSize sizeOnTheDisplay()
{
    // A free area of 1920 by 1040 gives 900 by 500, and one of 800 by 600 gives 800 by 500. The
    // result lies within what the window accepts, so a restore can be compared with it exactly.
    return QGuiApplication::primaryScreen()
        ->availableGeometry()
        .size()
        .boundedTo(QSize(900, 500))
        .expandedTo(minimumOnTheDisplay());
}

TEST_F(RootTest, WindowGeometryIsRestoredAndMovesAreSavedDebounced)
{
    const QSize stored = sizeOnTheDisplay();
    // The signature of the present displays is stored, so the position (40, 60) must be used as it
    // is.
    writeWindowGeometry(*m_store, stored, QPointF(40, 60),
                        screenConfigSignature(currentDisplays()));
    AppRoot root(m_store.get(), AppLaunch{});
    HomeScreen *window = root.homeWindow();
    restoreWindowGeometry(window, m_store.get());
    EXPECT_EQ(window->size(), stored);
    EXPECT_EQ(window->pos(), QPoint(40, 60));
    EXPECT_EQ(window->minimumSize(), minimumOnTheDisplay());

    // The store is attached only after the restore, so that later changes of size are what
    // schedules a save. With 900 stored, the resize to 1000 must leave 900 on record until the
    // pause is over.
    window->setGeometryStore(m_store.get());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->resize(1000, 600);
    EXPECT_TRUE(window->isGeometrySavePending());
    EXPECT_EQ(readStoredWindowGeometry(*m_store).width, std::optional<double>(stored.width()))
        << "nothing is written before the pause";
}

// Stored numbers that no display can show are mended before the window opens.
TEST_F(RootTest, GeometryOffEveryDisplayOpensCentredOnOne)
{
    // The signature matches the present displays, so only the impossible numbers themselves can
    // cause the correction.
    writeWindowGeometry(*m_store, QSizeF(-900, -5), QPointF(-40000, 90000),
                        screenConfigSignature(currentDisplays()));
    AppRoot root(m_store.get(), AppLaunch{});
    HomeScreen *window = root.homeWindow();
    restoreWindowGeometry(window, m_store.get());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_GE(window->width(), minimumOnTheDisplay().width());
    EXPECT_GE(window->height(), minimumOnTheDisplay().height());
    EXPECT_TRUE(area.contains(window->geometry().center()));
}

TEST_F(RootTest, OtherArrangementOfDisplaysOpensCentredAtTheSavedSize)
{
    const QSize stored = sizeOnTheDisplay();
    // The signature is not that of the present displays, so the position is dropped while the size
    // is kept.
    writeWindowGeometry(*m_store, stored, QPointF(3000, 60), QStringLiteral("2:1x1@1.0,1x1@1.0"));
    AppRoot root(m_store.get(), AppLaunch{});
    HomeScreen *window = root.homeWindow();
    restoreWindowGeometry(window, m_store.get());
    EXPECT_EQ(window->size(), stored);
    EXPECT_NE(window->pos(), QPoint(3000, 60));
}

TEST(Licences, ListTheLibrariesInUseOnce)
{
    // Registering twice must not list any package twice.
    registerLicenceTexts();
    registerLicenceTexts();
    auto packages = [] {
        QStringList out;
        for (const LicenceEntry &entry : registeredLicences()) {
            out << entry.package;
            EXPECT_FALSE(entry.text.isEmpty()) << entry.package.toStdString();
        }
        return out;
    };
    // What the program links in every build (the toolkit's own regex and zlib
    // libraries included), and nothing that only some parts would link.
    EXPECT_EQ(packages(), (QStringList{"Qt", "PCRE2", "zlib", "ICU", "nlohmann/json",
                                       "Liberation fonts", "Material Design icons"}));
    // A part that links an optional package adds it, once.
    EXPECT_TRUE(registerLinkedPackage(QStringLiteral("libarchive")));
    EXPECT_TRUE(registerLinkedPackage(QStringLiteral("libarchive")));
    EXPECT_FALSE(registerLinkedPackage(QStringLiteral("no-such-package")));
    EXPECT_EQ(packages().count(QStringLiteral("libarchive")), 1);
    EXPECT_EQ(packages().size(), 8);
}

} // namespace
} // namespace quorvane::testing
