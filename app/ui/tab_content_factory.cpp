#include "app/ui/tab_content_factory.h"

#include "app/ui/app_palette.h"
#include "app/ui/file_tab.h"
#include "app/ui/home_window_paint.h"
#include "app/ui/plain_text_button.h"
#include "app/ui/remote_source_access.h"

#include <QPainter>
#include <QSet>
#include <QVBoxLayout>
#include <map>

namespace quorvane {

namespace {

std::map<ComparisonType, TabScreenBuilder> &builders()
{
    static std::map<ComparisonType, TabScreenBuilder> table;
    return table;
}

QString kindName(ComparisonType type)
{
    switch (type) {
    case ComparisonType::directory:
        return QStringLiteral("Folder comparison");
    case ComparisonType::file:
        return QStringLiteral("File comparison");
    case ComparisonType::threeWay:
        return QStringLiteral("Three-way merge");
    case ComparisonType::git:
        return QStringLiteral("Git comparison");
    case ComparisonType::excel:
        return QStringLiteral("Workbook comparison");
    case ComparisonType::archive:
        return QStringLiteral("Archive comparison");
    }
    return {};
}

} // namespace

void registerTabScreen(ComparisonType type, TabScreenBuilder builder)
{
    builders()[type] = std::move(builder);
}

bool hasTabScreen(ComparisonType type)
{
    return builders().count(type) != 0;
}

TabPage::TabPage(const QString &tabId, QWidget *screen, QWidget *parent)
    : QWidget(parent)
    , tabId_(tabId)
    , screen_(screen)
{
    setObjectName(QStringLiteral("tab_") + tabId);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(screen);
}

UnavailableScreen::UnavailableScreen(ComparisonType type, QWidget *parent)
    : QWidget(parent)
    , message_(kindName(type) + QStringLiteral(" is not available in this build yet."))
{
    setObjectName(QStringLiteral("unavailableScreen"));
}

void UnavailableScreen::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = paletteOf(this);
    QPainter p(this);
    p.fillRect(rect(), pal.background);
    p.setFont(elementFont(13));
    p.setPen(pal.mutedText);
    p.drawText(rect(), Qt::AlignCenter, message_);
}

TabPage *buildTabContent(const ComparisonTab &tab, AppState *state, AppSettings *settings,
                         QWidget *parent, RemoteSourceAccess *remote)
{
    const TabScreenContext context{state, settings, remote ? remote : &unavailableRemoteSources()};
    QWidget *screen = nullptr;
    const auto it = builders().find(tab.type);
    if (it != builders().end())
        screen = it->second(tab, context, nullptr);
    else if (tab.type == ComparisonType::file && tab.kind == TabKind::comparison)
        screen = new FileTabView(tab.id, state, context.remote, settings);
    if (!screen)
        screen = new UnavailableScreen(tab.type);
    return new TabPage(tab.id, screen, parent);
}

TabContentStack::TabContentStack(AppState *state, AppSettings *settings, QWidget *parent,
                                 RemoteSourceAccess *remote)
    : QStackedWidget(parent)
    , state_(state)
    , settings_(settings)
    , remote_(remote)
{
    setObjectName(QStringLiteral("tabContentStack"));
}

void TabContentStack::sync(const QList<ComparisonTab> &tabs, int currentIndex)
{
    QSet<QString> open;
    for (const ComparisonTab &tab : tabs) {
        open.insert(tab.id);
        if (!pages_.contains(tab.id)) {
            TabPage *page = buildTabContent(tab, state_, settings_, this, remote_);
            pages_.insert(tab.id, page);
            addWidget(page);
        }
    }
    for (auto it = pages_.begin(); it != pages_.end();) {
        if (open.contains(it.key())) {
            ++it;
            continue;
        }
        TabPage *page = it.value();
        it = pages_.erase(it);
        removeWidget(page);
        page->deleteLater();
    }
    if (currentIndex >= 0 && currentIndex < tabs.size())
        setCurrentWidget(pages_.value(tabs[currentIndex].id));
}

} // namespace quorvane
