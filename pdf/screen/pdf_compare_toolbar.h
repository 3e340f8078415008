#pragma once

#include "app/ui/plain_text_button.h"
#include "pdf/screen/pdf_screen_modes.h"

#include <QWidget>

class QLabel;

namespace quorvane {

class PdfHoverIconButton;

// What the toolbar shows; the result view hands in a new one after every change.
struct PdfToolbarState
{
    int changedRegions = 0;
    int leftPageCount = 0;
    int rightPageCount = 0;
    int positionCount = 0;
    int currentChange = -1;
    PdfContentMode contentMode = PdfContentMode::rendered;
    PdfViewMode viewMode = PdfViewMode::pan;
    bool showBookmarks = false;
    bool ignoreHeadersFooters = false;
    bool operator==(const PdfToolbarState &) const = default;
};

// A small painted button of the toolbar: an icon glyph or a short text, with
// its tooltip; `selected` gives it the accent on a faint accent ground.
class PdfToolbarButton : public HoverButton
{
    Q_OBJECT
public:
    enum class Look {
        tool, // icon of size 16: accent when selected, else muted
        text, // a text of size 11: accent and weight 600 when selected
    };
    PdfToolbarButton(Look look, const QString &content, const QString &toolTip,
                     QWidget *parent = nullptr);
    void setSelected(bool selected);
    bool selected() const { return m_selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
    QString m_content;
    bool m_selected = false;
};

// The bar above the two panes: changed regions, page counts, change
// navigation, the Rendered/Text switch, the tools and the header/footer filter.
class PdfCompareToolbar : public QWidget
{
    Q_OBJECT
public:
    explicit PdfCompareToolbar(QWidget *parent = nullptr);

    void setState(const PdfToolbarState &state);
    const PdfToolbarState &state() const { return m_state; }

    // Null while hidden by the state.
    QLabel *chip() const;
    QLabel *pageCounts() const { return m_pageCounts; }
    QLabel *positionLabel() const { return m_position; }
    PdfHoverIconButton *previousButton() const { return m_previous; }
    PdfHoverIconButton *nextButton() const { return m_next; }
    PdfToolbarButton *renderedSegment() const { return m_rendered; }
    PdfToolbarButton *textSegment() const { return m_text; }
    QWidget *contentSwitch() const { return m_switch; }
    PdfToolbarButton *bookmarksButton() const { return m_bookmarks; }
    PdfToolbarButton *panButton() const { return m_pan; }
    PdfToolbarButton *selectButton() const { return m_select; }
    PdfToolbarButton *headersFootersToggle() const { return m_headersFooters; }

signals:
    void previousChange();
    void nextChange();
    void contentModeChosen(PdfContentMode mode);
    void bookmarksToggled();
    void viewModeChosen(PdfViewMode mode);
    void headersFootersToggled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyState();

    PdfToolbarState m_state;
    QLabel *m_chip;
    QWidget *m_chipGap;
    QLabel *m_pageCounts;
    QWidget *m_navigation;
    PdfHoverIconButton *m_previous;
    QLabel *m_position;
    PdfHoverIconButton *m_next;
    QWidget *m_switch;
    PdfToolbarButton *m_rendered;
    PdfToolbarButton *m_text;
    QWidget *m_tools;
    PdfToolbarButton *m_bookmarks;
    PdfToolbarButton *m_pan;
    PdfToolbarButton *m_select;
    PdfToolbarButton *m_headersFooters;
};

// "3 / 7" with hair spaces around the slash.
QString pdfChangePositionText(int current, int count);
// "12p  ↔  14p".
QString pdfPageCountsText(int left, int right);

} // namespace quorvane
