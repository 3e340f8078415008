#pragma once

#include "app/ui/plain_text_button.h"

#include <QFrame>
#include <QPointer>
#include <QVector>

class QHBoxLayout;
class QLabel;

namespace quorvane {

// A bar button with an optional leading icon, a label and an optional
// drop-down arrow: the Files, Folders, More and Workspace buttons.
class HeaderActionButton : public HoverButton
{
    Q_OBJECT
public:
    HeaderActionButton(char16_t icon, int iconSize, bool dropDown, QWidget *parent = nullptr);
    void setLabel(const QString &label);
    QString label() const { return text(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char16_t m_icon;
    int m_iconSize;
    bool m_dropDown;
};

// The label "More" and a drop-down arrow.
class CompareMoreButton : public HeaderActionButton
{
    Q_OBJECT
public:
    explicit CompareMoreButton(QWidget *parent = nullptr);
};

// A workspace icon, the label "Workspace" and a drop-down arrow.
class WorkspaceMenuButton : public HeaderActionButton
{
    Q_OBJECT
public:
    explicit WorkspaceMenuButton(QWidget *parent = nullptr);
};

// A square icon button: transparent until hovered, then the hover fill and
// the normal text colour.
class HoverIconButton : public HoverButton
{
    Q_OBJECT
public:
    HoverIconButton(char16_t icon, int side = 36, int iconSize = 18, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {m_side, m_side}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char16_t m_icon;
    int m_side;
    int m_iconSize;
};

class HelpButton : public HoverIconButton
{
    Q_OBJECT
public:
    explicit HelpButton(QWidget *parent = nullptr);
};

class SettingsButton : public HoverIconButton
{
    Q_OBJECT
public:
    explicit SettingsButton(QWidget *parent = nullptr);
};

// One entry of a bar menu.
struct MenuEntry
{
    char16_t icon = 0;
    QString label;
    QString value;
};

// The pop-up menu of the bar buttons: surface fill, thin border, rounded
// corners, 48-pixel rows. Esc or a click outside closes it without a choice.
class PopupMenu : public QFrame
{
    Q_OBJECT
public:
    PopupMenu(const QVector<MenuEntry> &entries, QWidget *parent);

    // Opens 4 pixels below the anchor, aligned with its left edge as far as
    // the screen allows; above it when there is no room below. Opened from a
    // focused anchor (the keyboard), the first entry is current.
    void popupBelow(QWidget *anchor);
    // The entry Up, Down and Enter act on, and that is highlighted; -1 for none.
    int currentIndex() const { return m_current; }
    // Chooses an entry as a click would (tests, keyboard).
    void choose(const QString &value);
    QStringList values() const;
    QStringList labels() const;

signals:
    void chosen(const QString &value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int rowAt(const QPoint &pos) const;

    QVector<MenuEntry> m_entries;
    int m_current = -1;
};

// The top bar of the home window.
class AppHeader : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 44;

    explicit AppHeader(QWidget *parent = nullptr);

    HeaderActionButton *filesButton() const { return m_files; }
    HeaderActionButton *foldersButton() const { return m_folders; }
    CompareMoreButton *moreButton() const { return m_more; }
    WorkspaceMenuButton *workspaceButton() const { return m_workspace; }
    HelpButton *helpButton() const { return m_help; }
    SettingsButton *settingsButton() const { return m_settings; }
    // The menu that is open, or null.
    PopupMenu *openMenu() const { return m_menu && m_menu->isVisible() ? m_menu.data() : nullptr; }

    // Re-reads every text after a language change.
    void retranslate();

signals:
    void filesRequested();
    void foldersRequested();
    // "merge" or "git".
    void moreChosen(const QString &value);
    // "save" or "open".
    void workspaceChosen(const QString &value);
    // "tutorial", "shortcuts" or "docs".
    void helpChosen(const QString &value);
    void settingsRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showMenu(QWidget *anchor, const QVector<MenuEntry> &entries,
                  void (AppHeader::*signal)(const QString &));

    HeaderActionButton *m_files;
    HeaderActionButton *m_folders;
    CompareMoreButton *m_more;
    WorkspaceMenuButton *m_workspace;
    HelpButton *m_help;
    SettingsButton *m_settings;
    QPointer<PopupMenu> m_menu;
};

} // namespace quorvane
