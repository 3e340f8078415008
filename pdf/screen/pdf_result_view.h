#pragma once

#include "app/ui/home_window_dialog.h"
#include "engine/diff_model.h"
#include "pdf/pdf_text_compare.h"
#include "pdf/screen/pdf_change_positions.h"
#include "pdf/screen/pdf_screen_modes.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QStackedWidget;
class QHBoxLayout;

namespace quorvane {

class AppSettings;
class DiffView;
class PdfBookmarksPanel;
class PdfCompareToolbar;
class PdfException;
class PdfPane;
class PdfScrollSync;
class PdfViewportController;

// What a result view shows: one finished comparison of two files.
struct PdfResultInputs
{
    QString leftPath;
    QString rightPath;
    std::shared_ptr<const PdfCompareResult> result;
    DiffOptions options;
};

// The body of one comparison result: the toolbar over either the two rendered
// panes with the changed text boxed or the text rows in the shared diff view.
// A new one is made for every result, so each starts rendered, panning, without
// bookmarks and at the top of the first page.
class PdfResultView : public QWidget
{
    Q_OBJECT
public:
    PdfResultView(PdfResultInputs inputs, AppSettings *settings,
                  std::function<void(const DiffOptions &)> onOptionsChanged,
                  QWidget *parent = nullptr);
    ~PdfResultView() override;

    void setContentMode(PdfContentMode mode);
    void setViewMode(PdfViewMode mode);
    void toggleBookmarks();
    void nextChange();
    void previousChange();
    void toggleHeadersFooters();
    // A pane could not open its file or render a page: the text takes over.
    void paneFailed(const PdfException &error);

    PdfContentMode contentMode() const { return m_contentMode; }
    PdfViewMode viewMode() const { return m_viewMode; }
    bool showBookmarks() const { return m_showBookmarks; }
    bool renderFailed() const { return m_renderFailed; }
    const QList<PdfChangePosition> &changePositions() const { return m_changePositions; }
    int currentChange() const { return m_currentChange; }
    const PdfHighlights &highlights() const { return m_highlights; }
    const PdfCompareResult &result() const { return *m_inputs.result; }

    PdfCompareToolbar *toolbar() const { return m_toolbar; }
    // Null until the text body is first shown.
    DiffView *diffView() const { return m_diffView; }
    QWidget *banner() const { return m_banner; }
    QWidget *renderedBody() const { return m_renderedBody; }
    QWidget *textBody() const { return m_textBody; }
    PdfBookmarksPanel *bookmarksPanel(bool left) const
    {
        return left ? m_leftBookmarks : m_rightBookmarks;
    }
    PdfPane *pane(bool left) const { return left ? m_leftPane : m_rightPane; }
    PdfViewportController *viewport(bool left) const
    {
        return left ? m_leftViewport : m_rightViewport;
    }
    OverlayDialog *garbledDialog() const { return m_garbledDialog; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildRenderedBody();
    void buildTextBody();
    void ensureDiffView();
    void applyDiffViewParams();
    void refreshToolbar();
    void goToCurrentChange();
    void goToPage(bool left, int pageIndex);
    void showBookmarkPanels();
    void warnAboutGarbledText();
    void applyColors();

    PdfResultInputs m_inputs;
    AppSettings *m_settings;
    std::function<void(const DiffOptions &)> m_onOptionsChanged;

    PdfContentMode m_contentMode = PdfContentMode::rendered;
    PdfViewMode m_viewMode = PdfViewMode::pan;
    bool m_showBookmarks = false;
    bool m_renderFailed = false;
    QList<PdfChangePosition> m_changePositions;
    int m_currentChange = -1;
    PdfHighlights m_highlights;
    DiffRowList m_rows;

    PdfViewportController *m_leftViewport = nullptr;
    PdfViewportController *m_rightViewport = nullptr;
    PdfScrollSync *m_sync = nullptr;

    PdfCompareToolbar *m_toolbar;
    QStackedWidget *m_stack;
    QWidget *m_renderedBody = nullptr;
    QHBoxLayout *m_renderedRow = nullptr;
    PdfPane *m_leftPane = nullptr;
    PdfPane *m_rightPane = nullptr;
    QWidget *m_divider = nullptr;
    PdfBookmarksPanel *m_leftBookmarks = nullptr;
    PdfBookmarksPanel *m_rightBookmarks = nullptr;
    QWidget *m_textBody = nullptr;
    QWidget *m_banner = nullptr;
    QLabel *m_bannerIcon = nullptr;
    QLabel *m_bannerText = nullptr;
    DiffView *m_diffView = nullptr;
    QPointer<OverlayDialog> m_garbledDialog;
};

} // namespace quorvane
