#pragma once

#include "app/core/comparison_tab.h"
#include "app/ui/screen_registry.h"

#include <QHash>
#include <QStackedWidget>
#include <functional>

namespace quorvane {

class AppSettings;
class AppState;
class RemoteSourceAccess;

// The app-wide objects a tab's screen is built with (the settings may be absent).
struct TabScreenContext
{
    AppState *state = nullptr;
    AppSettings *settings = nullptr;
    RemoteSourceAccess *remote = nullptr;
};

// Builds the screen of one tab; null falls back to the plain panel.
using TabScreenBuilder = std::function<QWidget *(const ComparisonTab &tab,
                                                 const TabScreenContext &context, QWidget *parent)>;

// Screens of the comparison kinds register here; the factory asks for the
// builder of a tab's type. A kind without one shows a plain panel saying so.
void registerTabScreen(ComparisonType type, TabScreenBuilder builder);
bool hasTabScreen(ComparisonType type);

// Wraps the screen of one tab; keyed by the tab's id.
class TabPage : public QWidget
{
    Q_OBJECT
public:
    TabPage(const QString &tabId, QWidget *screen, QWidget *parent = nullptr);
    const QString &tabId() const { return m_tabId; }
    QWidget *screen() const { return m_screen; }

private:
    QString m_tabId;
    QWidget *m_screen;
};

// Returns the page of a tab with the screen of its kind. Without a remote
// access object the screens get the stand-in that reports remote sources as
// unavailable.
TabPage *buildTabContent(const ComparisonTab &tab, AppState *state, AppSettings *settings,
                         QWidget *parent = nullptr, RemoteSourceAccess *remote = nullptr);

// The screens of all open tabs, each kept alive while its tab is open; only
// the current one is shown. Screens are keyed by tab id, so closing an
// earlier tab keeps the later tabs' screens and their state.
class TabContentStack : public QStackedWidget
{
    Q_OBJECT
public:
    TabContentStack(AppState *state, AppSettings *settings, QWidget *parent = nullptr,
                    RemoteSourceAccess *remote = nullptr);

    // Brings the pages in line with the tabs: new tabs get a page, closed tabs
    // lose theirs, and the current tab's page is shown.
    void sync(const QList<ComparisonTab> &tabs, int currentIndex);
    TabPage *pageFor(const QString &tabId) const { return m_pages.value(tabId); }
    TabPage *currentPage() const { return qobject_cast<TabPage *>(currentWidget()); }

private:
    AppState *m_state;
    AppSettings *m_settings;
    RemoteSourceAccess *m_remote;
    QHash<QString, TabPage *> m_pages;
    QHash<QString, ComparisonType> m_pageTypes;
};

} // namespace quorvane
