#pragma once

#include "app/core/comparison_tab.h"
#include "app/ui/remote_source_access.h"

#include <QHash>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace quorvane {

class AppSettings;
class AppState;
class FileDropTarget;
class SourceHeaderBar;
class SwapSidesButton;

// What the viewer choice needs to know about the sides beyond their paths.
struct FileSideFacts
{
    std::function<bool(const QString &)> hasDocument;
    std::function<bool(const QString &)> hasEditedBytes;
    std::function<RemoteFetchState(const QString &)> fetchState;
    // Whether a local file whose name cannot tell is text by its content; none
    // while that is not known yet (no viewer then). Without it the file is read.
    std::function<std::optional<bool>(const QString &)> textByContent;
};

// Whether one side counts as text for the viewer choice.
bool isTextSide(const QString &path, bool clipboard, bool remote, const FileSideFacts &facts);
// The viewer of a file tab with these two sides.
FileViewType fileViewTypeFor(const QString &left, const QString &right, const FileSideFacts &facts);
// The viewer's key: a new key starts the viewer afresh.
QString fileViewerKey(FileViewType type, const QString &left, const QString &right);
// The title of a file tab that turned out to compare folders.
QString folderConversionTitle(const QString &left, const QString &right);

// What a viewer is built with: the tab, the viewer's key, the text viewer's extra (handed on
// unchanged) and the app-wide objects (the settings and the remote access may be absent).
struct FileViewerContext
{
    const ComparisonTab &tab;
    QString key;
    QVariant textViewerExtra;
    AppState *state;
    AppSettings *settings;
    RemoteSourceAccess *remote = nullptr;
};

// A viewer that follows its tab's sides being swapped instead of being built
// anew, so that what it holds per side (a chosen encoding, edits) goes along.
class SideSwappingViewer
{
public:
    virtual ~SideSwappingViewer() = default;
    virtual void swapSides(const ComparisonTab &tab) = 0;
};

// Builds the viewer of one kind for a tab. The comparison screens register theirs (the
// program's start-up does, since they build on this library); a kind without one shows a
// plain panel.
using FileViewerBuilder = std::function<QWidget *(const FileViewerContext &, QWidget *parent)>;
void registerFileViewer(FileViewType type, FileViewerBuilder builder);

// The screen of a `file` tab: two source header bars with the swap button between them and
// the viewer chosen from the two sides below. The whole tab takes dropped files.
class FileTabView : public QWidget
{
    Q_OBJECT
public:
    FileTabView(const QString &tabId, AppState *state, RemoteSourceAccess *remote,
                AppSettings *settings, QWidget *parent = nullptr);

    void setTextViewerExtra(const QVariant &extra);

    FileViewType viewType() const { return m_viewType; }
    const QString &viewerKey() const { return m_viewerKey; }
    QWidget *viewer() const { return m_viewer; }
    SourceHeaderBar *leftBar() const { return m_leftBar; }
    SourceHeaderBar *rightBar() const { return m_rightBar; }
    SwapSidesButton *swapButton() const { return m_swap; }
    FileDropTarget *dropTarget() const { return m_drop; }
    // The tab as last read from the tab manager.
    const ComparisonTab &tab() const { return m_tab; }

    FileViewType viewTypeFor() const;
    void swapSides();
    void dropOne(const QString &path, bool onLeftHalf);
    void dropTwo(const QString &first, const QString &second);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void sidesChanged();
    void refreshEditedMarks();
    void convertToFolderComparison();
    void fetchRemoteSides();
    FileSideFacts facts() const;
    void classifyContents();

    QString m_tabId;
    AppState *m_state;
    RemoteSourceAccess *m_remote;
    AppSettings *m_settings;
    QVariant m_textViewerExtra;
    ComparisonTab m_tab;
    bool m_haveTab = false;
    bool m_conversionScheduled = false;
    bool m_converted = false;

    FileDropTarget *m_drop;
    QVBoxLayout *m_column;
    SourceHeaderBar *m_leftBar;
    SwapSidesButton *m_swap;
    SourceHeaderBar *m_rightBar;
    QWidget *m_viewer = nullptr;
    FileViewType m_viewType = FileViewType::empty;
    QString m_viewerKey;
    // Local sides told text or not by their content, read in a worker once per
    // change of the paths.
    QHash<QString, bool> m_textByContent;
    quint64 m_classifyGeneration = 0;
};

} // namespace quorvane
