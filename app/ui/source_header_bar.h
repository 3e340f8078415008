#pragma once

#include "app/ui/plain_text_button.h"
#include "app/ui/remote_source_access.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;

namespace quorvane {

class AppSettings;
class AppState;
class EllipsisText;
class PlainTextButton;
class ThinProgressBar;

// The platform's pickers as the screens use them (replaceable through SourceHeaderBar's
// setters): the chosen path, or an empty text when cancelled.
QString pickLocalFile(QWidget *parent, const QString &startFolder);
QString pickLocalFolder(QWidget *parent, const QString &startFolder);

// The message under a failed side, by the kind of failure; empty for the kinds that need
// none (a cancelled fetch, a folder).
QString remoteFetchErrorText(const RemoteFetchState &state);

// An icon button of the bar: transparent until hovered, then a raised fill, a frame and the
// accent colour.
class HeaderIconButton : public HoverButton
{
    Q_OBJECT
public:
    HeaderIconButton(char32_t icon, const QString &tooltip, QWidget *parent = nullptr,
                     std::optional<QColor> color = std::nullopt);
    void setIcon(char32_t icon)
    {
        m_icon = icon;
        update();
    }
    char32_t iconGlyph() const { return m_icon; }
    void setColor(std::optional<QColor> color)
    {
        m_color = color;
        update();
    }
    std::optional<QColor> color() const { return m_color; }
    QSize sizeHint() const override { return QSize(25, 25); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char32_t m_icon;
    std::optional<QColor> m_color;
};

// The small accent badge of a fetched remote side, and the edited badge of a local one.
class HeaderBadge : public QWidget
{
    Q_OBJECT
public:
    HeaderBadge(std::optional<char32_t> icon, QWidget *parent = nullptr);
    void setIcon(std::optional<char32_t> icon);
    void setText(const QString &text);
    const QString &text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<char32_t> m_icon;
    QString m_text;
};

// The services the bar works with; the remote manager and settings may be absent in tests.
struct HeaderBarServices
{
    AppState *appState = nullptr;
    RemoteSourceAccess *remote = nullptr;
    AppSettings *settings = nullptr;
};

// The 40 px bar above one side of a comparison: the side chip, the path (editable, with
// history and browse), the remote fetch state with its actions, and an error row. A new
// path goes to the owner through `onSubmit`; the bar never changes a comparison itself.
class SourceHeaderBar : public QWidget
{
    Q_OBJECT
public:
    SourceHeaderBar(const QString &label, bool folderMode, const HeaderBarServices &services,
                    QWidget *parent = nullptr);

    // The owner's new values on every rebuild. A new path replaces the field text unless the
    // user is editing it.
    void setPath(const QString &path);
    void setEdited(bool edited);
    const QString &path() const { return m_path; }
    bool isEditing() const { return m_editing; }

    std::function<void(const QString &)> onSubmit;

    // The bar's actions, also reached through its controls.
    void submitPath(const QString &text);
    void fetch(const QString &path);
    void toggleWatch(const QString &path);
    void browseLocalPath();
    void startEditing();
    QMenu *buildHistoryMenu();
    QMenu *buildContextMenu();
    void copyPath();
    void openInExternalEditor();

    // Read back by tests and screenshots.
    QLineEdit *pathField() const { return m_field; }
    EllipsisText *pathText() const { return m_pathText; }
    HeaderIconButton *historyButton() const { return m_historyButton; }
    HeaderIconButton *watchButton() const { return m_watchButton; }
    HeaderIconButton *actionButton() const { return m_actionButton; }
    HeaderBadge *badge() const { return m_badge; }
    ThinProgressBar *progressBar() const { return m_progress; }
    QWidget *errorRow() const { return m_errorRow; }
    QLabel *errorLabel() const { return m_errorLabel; }
    QLabel *clipboardLabel() const { return m_clipboardLabel; }
    QColor frameColor() const;
    enum class Action { none, browse, cancel, refetch, fetch };
    Action action() const { return m_action; }

    // How the platform dialogs are shown; tests replace them. Answer the chosen path or an
    // empty text when cancelled.
    using PathPicker = std::function<QString(QWidget *parent, const QString &startFolder)>;
    static void setFilePicker(PathPicker picker);
    static void setFolderPicker(PathPicker picker);
    // How the external editor is started; `done` gets an error text or none, on the event
    // loop of `context` and only while it exists.
    using EditorLauncher =
        std::function<void(const QString &path, const QString &editor, QObject *context,
                           std::function<void(std::optional<QString> error)> done)>;
    static void setEditorLauncher(EditorLauncher launcher);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void retranslate();
    void stopEditing();
    void showHistoryMenu();
    bool isRemote() const;
    RemoteFetchState currentState() const;

    QString m_label;
    bool m_folderMode;
    HeaderBarServices m_services;
    QString m_path;
    bool m_edited = false;
    bool m_editing = false;
    Action m_action = Action::none;

    QWidget *m_barRow;
    QLabel *m_chip;
    QWidget *m_pathBox;
    EllipsisText *m_pathText;
    BareLineEdit *m_field;
    QLabel *m_clipboardLabel;
    HeaderBadge *m_badge;
    QWidget *m_actions;
    HeaderIconButton *m_historyButton;
    HeaderIconButton *m_watchButton;
    HeaderIconButton *m_actionButton;
    ThinProgressBar *m_progress;
    QWidget *m_errorRow;
    QLabel *m_errorIcon;
    QLabel *m_errorLabel;
    PlainTextButton *m_retryButton;
};

} // namespace quorvane
