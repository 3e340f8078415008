#pragma once

#include "app/ui/plain_text_button.h"

#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QVector>
#include <functional>

class QTimer;

namespace quorvane {

class AppSettings;
class HoverIconButton;
struct AppPalette;

// Glyphs of the settings page.
namespace settingsIcons {
inline constexpr char16_t darkMode = 0xe51c;
inline constexpr char16_t lightMode = 0xe518;
inline constexpr char16_t systemMode = 0xe1ab;
inline constexpr char16_t star = 0xe838;
inline constexpr char16_t starBorder = 0xe83a;
inline constexpr char16_t edit = 0xe3c9;
inline constexpr char16_t deleteOutline = 0xe92e;
inline constexpr char16_t add = 0xe145;
inline constexpr char16_t remove = 0xe15b;
inline constexpr char16_t folderOpen = 0xe2c8;
inline constexpr char16_t fileUpload = 0xe2c6;
inline constexpr char16_t fileDownload = 0xe2c4;
inline constexpr char16_t keyboard = 0xe312;
inline constexpr char16_t contentCopy = 0xe14d;
inline constexpr char16_t gavel = 0xe90e;
inline constexpr char16_t arrowBack = 0xe5c4;
} // namespace settingsIcons

// A palette colour chosen by its role, so a label follows a theme change.
using PaletteRole = QColor AppPalette::*;

// A label in one palette role at a pixel size; it recolours itself when the theme changes.
class RoleLabel : public QLabel
{
    Q_OBJECT
public:
    RoleLabel(const QString &text, PaletteRole role, qreal pixelSize, int weight = QFont::Normal,
              QWidget *parent = nullptr);
    void setRole(PaletteRole role);
    // Replaces the text, keeping the line height.
    void setPlainText(const QString &text);
    QString plainText() const { return m_plain; }
    // Line height as a multiple of the font size (rich text only; plain text keeps the font's).
    void setLineHeight(qreal factor);

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyColor();
    PaletteRole m_role;
    qreal m_lineHeight = 0;
    QString m_plain;
};

// A selectable chip: an icon and a label; the selected one is tinted with the accent.
class SettingsChip : public HoverButton
{
    Q_OBJECT
public:
    SettingsChip(const QString &label, char16_t icon, QWidget *parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char16_t m_icon;
    bool m_selected = false;
};

// A small bordered command button in the accent or the danger colour; dim and inert
// while disabled (no action), a spinner in place of its icon while busy.
class SettingsActionButton : public HoverButton
{
    Q_OBJECT
public:
    SettingsActionButton(const QString &label, char16_t icon, bool danger = false,
                         QWidget *parent = nullptr);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    bool isDanger() const { return m_danger; }
    // The colour the icon and label are painted in.
    QColor effectiveColor() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    char16_t m_icon;
    bool m_danger;
    bool m_busy = false;
    int m_spinnerAngle = 0;
    QTimer *m_spinner;
};

// A small on/off switch whose track takes the accent colour when on.
class SettingSwitch : public HoverButton
{
    Q_OBJECT
public:
    explicit SettingSwitch(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {34, 20}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A switch, 4 pixels, then its label; a click on the label toggles the switch too.
class SettingSwitchRow : public QWidget
{
    Q_OBJECT
public:
    SettingSwitchRow(const QString &label, qreal labelPixelSize, QWidget *parent = nullptr);
    SettingSwitch *toggle() const { return m_switch; }
    QLabel *label() const { return m_label; }
    // Shows the value without reporting it.
    void setValue(bool on);

signals:
    void toggled(bool on);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    SettingSwitch *m_switch;
    RoleLabel *m_label;
};

// A drop-down in the page's look: surface menu, 12-pixel text, an optional 1-pixel
// underline in the border colour.
class SettingsDropdown : public QComboBox
{
    Q_OBJECT
public:
    explicit SettingsDropdown(bool underline, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void restyle();
    bool m_underline;
    bool m_styling = false;
};

// The choices of the watch interval, in seconds.
const QVector<int> &watchIntervalChoices();
// The index of the choice shown for a stored interval: the same value, else the
// nearest by ratio, the larger of two equally near (45 shows 60, 200 shows 300).
int watchIntervalChoiceIndex(int seconds);

// The drop-down of how often watched remote sides are checked. Reads and writes
// `remoteWatchIntervalSeconds` and follows the setting while it exists.
class WatchIntervalDropdown : public SettingsDropdown
{
    Q_OBJECT
public:
    explicit WatchIntervalDropdown(AppSettings *settings, QWidget *parent = nullptr);
    void retranslate();

private:
    void showSetting();
    AppSettings *m_settings;
};

// One line of text, cut with "…" at its end where it does not fit, and a delete button
// that runs the row's remove action.
class RemovableEntryRow : public QWidget
{
    Q_OBJECT
public:
    RemovableEntryRow(const QString &text, std::function<void()> onRemove,
                      QWidget *parent = nullptr);
    QString text() const { return m_text; }
    // The text as painted after the cut.
    QString shownText() const;
    HoverIconButton *removeButton() const { return m_remove; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect textRect() const;
    QString m_text;
    HoverIconButton *m_remove;
};

// The body of the settings page's remote sources section, built by the remote
// sources code once it is linked in; without one the section shows only the watch
// interval. `page` is the settings page it goes into.
using RemoteSourcesSectionBuilder = std::function<QWidget *(QWidget *page, AppSettings *settings)>;
void registerRemoteSourcesSettingsSection(RemoteSourcesSectionBuilder builder);
const RemoteSourcesSectionBuilder &remoteSourcesSettingsSection();

} // namespace quorvane
