// Renders the text comparison screen in the light and the dark theme: at the
// first change, with every fold collapsed, with a selection over several rows,
// with the two panes unlocked at different offsets, and with the export dialog
// and the external-change prompt open, with the search bar showing hits, with
// the bookmarks panel, and as a structural comparison with its block headers, block
// bars and the link of a moved declaration, into the folder given as the argument.
#include "app/core/app_settings.h"
#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "app/ui/app_palette.h"
#include "app/ui/app_root.h"
#include "app/ui/plain_text_button.h"
#include "frontends/registration/built_in_front_ends.h"
#include "l10n/localization_scope.h"
#include "views/text/diff_search_bar.h"
#include "views/text/diff_view.h"
#include "views/text/diff_view_body.h"
#include "views/text/diff_view_toolbar.h"
#include "views/text/ignore_options_bar.h"
#include "views/text/text_compare_view.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>

using namespace quorvane;

namespace {

QString sample(bool right)
{
    QStringList lines;
    lines << "#include <string>"
          << "#include <vector>"
          << ""
          << "namespace shop {"
          << "";
    lines << (right ? "// Totals of one basket, taxes included." : "// Totals of one basket.");
    lines << "struct Basket"
          << "{"
          << "    std::vector<double> prices;"
          << (right ? "    double taxRate = 0.2;" : "    double discount = 0.0;") << "};"
          << "";
    for (int i = 0; i < 14; ++i)
        lines << QStringLiteral("double helper%1(double x) { return x * %2; }").arg(i).arg(i + 1);
    lines << "";
    lines << "double total(const Basket &basket)"
          << "{"
          << "    double sum = 0;";
    lines << "    for (double price : basket.prices)";
    lines << (right ? "        sum += price * (1 + basket.taxRate);" : "        sum += price;");
    if (!right)
        lines << "    sum -= basket.discount;";
    lines << "    return sum;"
          << "}"
          << "";
    if (right)
        lines << "std::string label(const Basket &basket)"
              << "{"
              << "    return std::to_string(basket.prices.size()) + \" items\";"
              << "}"
              << "";
    for (int i = 0; i < 12; ++i)
        lines << QStringLiteral("int code%1() { return %2; }").arg(i).arg(100 + i);
    lines << ""
          << "} // namespace shop"
          << "";
    return lines.join('\n');
}

void writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text.toUtf8());
}

// Puts the loaded view into the state a shot shows.
using Arrange = std::function<void(DiffView &)>;

void atFirstChange(DiffView &view)
{
    view.goToChange(1);
}

void collapsedAtFirstChange(DiffView &view)
{
    view.toggleAllFolds();
    view.goToChange(1);
}

// Rows 5 to 9 of the right pane, from inside the comment to inside the struct; the
// caret at the moving end.
void selectionOverRows(DiffView &view)
{
    view.setCaret(5, Side::right, 3);
    view.extendSelection(9, Side::right, 18);
}

void unlockedApart(DiffView &view)
{
    view.toggleSyncScroll();
    view.body()->scrollBar(Side::left)->setValue(60);
    view.body()->scrollBar(Side::right)->setValue(420);
}

void withExportDialog(DiffView &view)
{
    view.goToChange(1);
    view.toolbar()->exportButton()->click();
}

void withExternalChangePrompt(DiffView &view)
{
    view.goToChange(1);
    if (auto *screen = qobject_cast<TextCompareView *>(view.window()))
        screen->onExternalChange(true);
}

// A query on each side; the left one stepped to its second hit.
void withSearchHits(DiffView &view)
{
    view.openOrAlternateSearch();
    QTest::qWait(1);
    view.searchBar(Side::left)->field()->setText(QStringLiteral("basket"));
    view.searchBar(Side::right)->field()->setText(QStringLiteral("price"));
    QTest::qWait(1);
    view.stepSearch(Side::left, 1);
}

// Three bookmarks, one of them titled, and the panel open.
void withBookmarksPanel(DiffView &view)
{
    const DiffViewParams &p = view.params();
    p.onToggleBookmark(7, true, QStringLiteral("struct Basket"));
    p.onToggleBookmark(33, true, QStringLiteral("    for (double price : basket.prices)"));
    view.params().onRenameBookmark(33, true, QStringLiteral("price loop"));
    view.params().onToggleBookmark(38, false,
                                   QStringLiteral("std::string label(const Basket &basket)"));
    QTest::qWait(1);
    view.openBookmarksPanel();
}

// A JavaScript pair for the structural comparison: a return folded into a
// conditional (a rule label), a changed, an added, a removed and a moved function.
QString scriptSample(bool right)
{
    QStringList lines{"import { round } from \"./money.js\";", ""};
    const QStringList label{"function label(prices) {",
                            "  const count = prices.length;",
                            "  const noun = count === 1 ? \"item\" : \"items\";",
                            "  return count + \" \" + noun;",
                            "}",
                            ""};
    if (!right)
        lines << label;
    if (right)
        lines << "function tax(price, rate) {"
              << "  return rate ? price * rate : 0;"
              << "}"
              << "";
    else
        lines << "function tax(price, rate) {"
              << "  if (rate) {"
              << "    return price * rate;"
              << "  } else {"
              << "    return 0;"
              << "  }"
              << "}"
              << "";
    lines << "function total(prices, rate) {"
          << "  let sum = 0;"
          << "  for (const price of prices) {";
    lines << (right ? "    sum += round(price + tax(price, rate));"
                    : "    sum += price + tax(price, rate);");
    lines << "  }"
          << "  return sum;"
          << "}"
          << "";
    if (!right)
        lines << "function discount(sum) {"
              << "  return sum > 100 ? sum * 0.05 : 0;"
              << "}"
              << "";
    for (int i = 0; i < 6; ++i)
        lines << QStringLiteral("function code%1() {").arg(i)
              << QStringLiteral("  return %1;").arg(100 + i) << "}"
              << "";
    if (right)
        lines << "function average(prices) {"
              << "  return prices.length ? total(prices, 0) / prices.length : 0;"
              << "}"
              << "";
    if (right)
        lines << label;
    return lines.join('\n');
}

// The structural comparison, chosen as the user would in the algorithm menu.
void structural(TextCompareView &screen)
{
    QMenu *menu = screen.optionsBar()->openAlgorithmMenu();
    if (!menu)
        return;
    if (QAction *semantic = menu->findChild<QAction *>(QStringLiteral("semantic")))
        semantic->trigger();
    menu->close();
}

// The pointer over a moved row in the connector column: its link to where it went.
void hoveringAMove(DiffView &view)
{
    const QList<DiffRow> &rows = view.model().rows();
    for (int r = 0; r < rows.size(); ++r) {
        if (!rows[r].moveId || rows[r].isHeader || !rows[r].leftText)
            continue;
        const std::optional<QPoint> at =
            view.body()->pointOfRow(r, DiffViewBody::Hit::Column::connector, 30);
        if (!at)
            continue;
        QWidget *viewport = view.body()->viewport();
        QMouseEvent move(QEvent::MouseMove, *at, viewport->mapToGlobal(*at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        return;
    }
}

// A Python pair for the coloured comparison with minimaps.
QString pythonSample(bool right)
{
    QStringList lines{"\"\"\"Totals of one basket.\"\"\"",
                      "",
                      "import math",
                      "",
                      "",
                      "class Basket:",
                      "    def __init__(self, prices):",
                      "        self.prices = list(prices)",
                      ""};
    lines << (right ? "    def total(self, tax_rate=0.2):" : "    def total(self):");
    lines << "        # Sum every price once.";
    lines << (right ? "        return sum(p * (1 + tax_rate) for p in self.prices)"
                    : "        return sum(self.prices)");
    lines << "";
    for (int i = 0; i < 30; ++i)
        lines << QStringLiteral("def helper_%1(x):").arg(i)
              << QStringLiteral("    return math.floor(x * %1)  # step %1").arg(i + 1) << "";
    if (right)
        lines << "def label(basket):"
              << "    return f\"{len(basket.prices)} items\""
              << "";
    return lines.join('\n');
}

struct Pair
{
    const char *leftName;
    const char *rightName;
    QString (*text)(bool right);
};
const Pair cppPair{"basket_old.cpp", "basket.cpp", sample};
const Pair pythonPair{"basket_old.py", "basket.py", pythonSample};
const Pair scriptPair{"basket_old.js", "basket.js", scriptSample};

using Prepare = std::function<void(TextCompareView &)>;

void waitIdle(TextCompareView &view)
{
    QElapsedTimer clock;
    clock.start();
    while ((view.loading() || view.busy()) && clock.elapsed() < 10000)
        QTest::qWait(20);
    // The colours follow the rows.
    while (!view.highlights(false) && clock.elapsed() < 10000)
        QTest::qWait(20);
}

bool shoot(const QString &outDir, const QString &name, bool dark, const Arrange &arrange,
           const Pair &pair = cppPair, const Prepare &prepare = {})
{
    QTemporaryDir dir;
    const QString left = dir.filePath(QLatin1String(pair.leftName));
    const QString right = dir.filePath(QLatin1String(pair.rightName));
    writeFile(left, pair.text(false));
    writeFile(right, pair.text(true));
    QSettings store(dir.filePath("settings.ini"), QSettings::IniFormat);
    TabManager tabs(&store);
    tabs.setAutosavePath(dir.filePath("autosave.quorvane"));
    AppSettings settings(&store);
    AppState state(&tabs, &store, AppLaunch{});
    tabs.addFileComparisonTab(left, right);

    // The application's own theme, style sheet included (scroll bars, menus).
    const AppPalette &palette = AppPalette::forBrightness(dark);
    QApplication::setPalette(themePalette(palette));
    qApp->setStyleSheet(themeStyleSheet(palette));
    TextCompareView view(state, settings, *tabs.currentTab());
    view.resize(1400, 820);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return false;
    waitIdle(view);
    if (prepare) {
        prepare(view);
        QTest::qWait(1);
        waitIdle(view);
    }
    arrange(*view.diffView());
    // Past the change animation, well inside the caret's first blink phase.
    QTest::qWait(250);
    const bool ok = view.grab().save(QDir(outDir).filePath(name));
    view.close();
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The structural comparison needs the language front ends, as the program has them.
    registerBuiltInFrontEnds();
    QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(outDir);
    // stem_light.png and stem_dark.png.
    auto bothThemes = [&outDir](const QString &stem, const Arrange &arrange) {
        const bool light = shoot(outDir, stem + QStringLiteral("_light.png"), false, arrange);
        return shoot(outDir, stem + QStringLiteral("_dark.png"), true, arrange) && light;
    };
    bool ok = bothThemes(QStringLiteral("textview"), atFirstChange);
    ok = shoot(outDir, "textview_folds_collapsed.png", false, collapsedAtFirstChange) && ok;
    ok = bothThemes(QStringLiteral("textview_selection"), selectionOverRows) && ok;
    ok = bothThemes(QStringLiteral("textview_unlocked"), unlockedApart) && ok;
    ok = bothThemes(QStringLiteral("textview_export"), withExportDialog) && ok;
    ok = bothThemes(QStringLiteral("textview_external_change"), withExternalChangePrompt) && ok;
    ok = bothThemes(QStringLiteral("textview_search"), withSearchHits) && ok;
    ok = bothThemes(QStringLiteral("textview_bookmarks"), withBookmarksPanel) && ok;
    for (const bool dark : {false, true})
        ok =
            shoot(outDir, QStringLiteral("textview_structural_%1.png").arg(dark ? "dark" : "light"),
                  dark, hoveringAMove, scriptPair, structural) &&
            ok;
    ok = shoot(outDir, "textview_python_light.png", false, atFirstChange, pythonPair) && ok;
    ok = shoot(outDir, "textview_python_dark.png", true, atFirstChange, pythonPair) && ok;
    // Languages whose script needs its own font.
    for (const QString &language : {QStringLiteral("ja"), QStringLiteral("zh")}) {
        LocalizationScope::instance().setLocalePreference(language);
        ok = bothThemes(QStringLiteral("textview_") + language, atFirstChange) && ok;
    }
    LocalizationScope::instance().setLocalePreference(QString());
    return ok ? 0 : 1;
}
