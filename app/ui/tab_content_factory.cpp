/*
 * Chooses the screen widget for a tab and keeps the stack of pages in step with the tab list.
 * Builders are stored per comparison type in one process-wide registry; buildTabContent looks
 * there first, then tries the built-in file view, and ends with a panel naming the unsupported
 * kind. TabContentStack::sync calls it for tabs that have no usable page and drops the pages of
 * tabs that are gone.
 */
#include "app/ui/tab_content_factory.h"

#include "app/ui/file_tab.h"
#include "app/ui/remote_source_access.h"

#include <QSet>
#include <QVBoxLayout>

namespace quorvane {

namespace {

ScreenRegistry<ComparisonType, TabScreenBuilder> &tabScreens()
{
    // Created on first use, so a registration made during static initialization elsewhere still
    // finds a constructed registry.
    static ScreenRegistry<ComparisonType, TabScreenBuilder> registry;
    return registry;
}

MessageId screenNameOf(ComparisonType type)
{
    switch (type) {
    case ComparisonType::directory:
        return MessageId::screenKindFolderComparison;
    case ComparisonType::file:
        return MessageId::screenKindFileComparison;
    case ComparisonType::threeWay:
        return MessageId::screenKindThreeWayMerge;
    case ComparisonType::git:
        return MessageId::screenKindGitComparison;
    case ComparisonType::excel:
        return MessageId::screenKindWorkbookComparison;
    case ComparisonType::archive:
        return MessageId::screenKindArchiveComparison;
    }
    // Reached just for a value outside the enumerators; leaving out a default case lets the
    // compiler warn when a new type is not handled.
    return MessageId::screenKindFileComparison;
}

} // namespace

void registerTabScreen(ComparisonType type, TabScreenBuilder builder)
{
    tabScreens().set(type, std::move(builder));
}

bool hasTabScreen(ComparisonType type)
{
    return tabScreens().find(type) != nullptr;
}

TabPage::TabPage(const QString &tabId, QWidget *screen, QWidget *parent)
    : QWidget(parent)
    , m_tabId(tabId)
    , m_screen(screen)
{
    setObjectName(QStringLiteral("tab_") + tabId);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout reparents the screen to this page, so deleting the page deletes the screen too.
    layout->addWidget(screen);
}

TabPage *buildTabContent(const ComparisonTab &tab, AppState *state, AppSettings *settings,
                         QWidget *parent, RemoteSourceAccess *remote)
{
    const TabScreenContext context{state, settings, remote ? remote : &unavailableRemoteSources()};
    QWidget *screen = nullptr;
    if (const TabScreenBuilder *builder = tabScreens().find(tab.type))
        screen = (*builder)(tab, context, nullptr);
    else if (tab.type == ComparisonType::file && tab.kind == TabKind::comparison)
        screen = new FileTabView(tab.id, state, context.remote, settings);
    // Also catches a registered builder that returned null; the file view is not tried after that,
    // even for a file tab.
    if (!screen)
        screen = new UnavailableScreen(screenNameOf(tab.type));
    return new TabPage(tab.id, screen, parent);
}

TabContentStack::TabContentStack(AppState *state, AppSettings *settings, QWidget *parent,
                                 RemoteSourceAccess *remote)
    : QStackedWidget(parent)
    , m_state(state)
    , m_settings(settings)
    , m_remote(remote)
{
    setObjectName(QStringLiteral("tabContentStack"));
}

void TabContentStack::sync(const QList<ComparisonTab> &tabs, int currentIndex)
{
    QSet<QString> open;
    for (const ComparisonTab &tab : tabs) {
        open.insert(tab.id);
        // A tab that changed its type (a file tab that became a folder
        // comparison) needs the screen of its new kind.
        if (TabPage *old = m_pages.value(tab.id); old && m_pageTypes.value(tab.id) != tab.type) {
            // The old type entry may stay, since the insert below overwrites it under the same id.
            m_pages.remove(tab.id);
            removeWidget(old);
            old->deleteLater();
        }
        if (!m_pages.contains(tab.id)) {
            TabPage *page = buildTabContent(tab, m_state, m_settings, this, m_remote);
            m_pages.insert(tab.id, page);
            m_pageTypes.insert(tab.id, tab.type);
            addWidget(page);
        }
    }
    for (auto it = m_pages.begin(); it != m_pages.end();) {
        if (open.contains(it.key())) {
            ++it;
            continue;
        }
        // Page and key are read before erase, which invalidates the iterator. Deletion waits for
        // the event loop, so code of the page still on the call stack can return first.
        TabPage *page = it.value();
        m_pageTypes.remove(it.key());
        it = m_pages.erase(it);
        removeWidget(page);
        page->deleteLater();
    }
    // Selects by id because pages are stacked in creation order, which can differ from tab order.
    // An index out of range, such as -1, leaves the stack's own choice.
    if (currentIndex >= 0 && currentIndex < tabs.size())
        setCurrentWidget(m_pages.value(tabs[currentIndex].id));
}

} // namespace quorvane
