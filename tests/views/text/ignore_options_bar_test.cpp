/*
 * Opens the algorithm menu for two left paths, a.txt and a.rs, and measures its four entries once
 * they are laid out, so that a text that grows past its entry fails here.
 */
#include "views/text/ignore_options_bar.h"

#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QWidgetAction>
#include <gtest/gtest.h>

using namespace quorvane;

// Every entry of the algorithm menu shows its name and its whole description,
// descenders included, for the longest texts too.
TEST(AlgorithmMenu, EntriesHoldTheirWholeDescriptions)
{
    struct Case
    {
        const char *name;
        QString leftPath;
    };
    const Case cases[] = {
        {"without a semantic language", QStringLiteral("a.txt")},
        {"with a semantic language", QStringLiteral("a.rs")},
    };
    for (const Case &c : cases) {
        IgnoreOptionsBar bar({}, {});
        bar.setState(DiffOptions{}, ViewFlags{}, c.leftPath, QStringLiteral("b.txt"));
        QMenu *menu = bar.openAlgorithmMenu();
        ASSERT_TRUE(menu);
        const QList<QWidgetAction *> actions = menu->findChildren<QWidgetAction *>();
        ASSERT_EQ(actions.size(), 4) << c.name;
        for (QWidgetAction *action : actions) {
            QWidget *item = action->defaultWidget();
            ASSERT_TRUE(item);
            EXPECT_EQ(item->width(), 320);
            EXPECT_GE(item->height(), 46);
            // A layout may still be pending, so it is applied now; otherwise the label below could
            // report a stale size.
            item->layout()->activate();
            auto *description = item->findChild<QLabel *>(QStringLiteral("description"));
            ASSERT_TRUE(description);
            // This is the height the text needs when wrapped at the width the layout gave the
            // label.
            const int needed = description->heightForWidth(description->width());
            EXPECT_GE(description->height(), needed)
                << c.name << ' ' << action->objectName().toStdString();
            // QRect::bottom() is top + height - 1, so in an entry 46 high the last usable row is
            // 45.
            EXPECT_LE(description->geometry().bottom(), item->height() - 1) << c.name;
        }
        menu->close();
    }
}
