#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QMimeData;
class QTimer;

namespace quorvane {

class DropErrorPill;
class DropOverlay;
class DropPrompt;

// What a drop of some paths asks for, before the kind of target adds its flag.
struct DropDecision
{
    enum class Kind { nothing, one, two, rejected };
    Kind kind = Kind::nothing;
    QString first;
    QString second;
    bool bothFolders = false; // two items: both are folders (else neither is)
    QString error;            // rejected: the message to show
};

// Checks the number and kinds of dropped items. `isFolder` asks the file system.
DropDecision decideDrop(const QStringList &paths,
                        const std::function<bool(const QString &)> &isFolder);

// Whether a path names a folder on disk now, following links; a missing path is not one.
bool isFolderOnDisk(const QString &path);

// The paths of the files and folders a drag carries, in the order the system gave them.
QStringList droppedPaths(const QMimeData *mime);

// An area that accepts files and folders dragged from the system. The two-sided kind lights
// the half under the pointer and reports a single item with the half it fell on; the
// whole-area kind shows one prompt and reports a single item with whether it is a folder.
class FileDropTarget : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { twoSided, wholeArea };

    explicit FileDropTarget(Kind kind, QWidget *parent = nullptr);

    // The content under the drop area; the target owns it.
    void setChild(QWidget *child);
    QWidget *child() const { return m_child; }

    // One item: two-sided, the flag says it fell on the left half; whole-area, that it is a
    // folder.
    std::function<void(const QString &path, bool flag)> onDropOne;
    // Two items of the same kind, in the order the system delivered them.
    std::function<void(const QString &first, const QString &second, bool bothFolders)> onDropTwo;

    Kind kind() const { return m_kind; }
    bool isDragging() const { return m_dragging; }
    bool overLeftHalf() const { return m_overLeftHalf; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }

    DropOverlay *overlay() const { return m_overlay; }
    DropPrompt *prompt() const { return m_prompt; }
    DropErrorPill *errorPill() const { return m_errorPill; }

    static QString mixedKindsMessage()
    {
        return QStringLiteral("Drop two files or two folders - not mixed");
    }
    static QString tooManyMessage() { return QStringLiteral("Drop 1 or 2 items at a time"); }
    static constexpr int errorDurationMs = 2000;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Each returns whether the event was one of ours (a drag of files) and taken.
    bool handleDragEnter(QDragEnterEvent *event, const QPoint &pos);
    bool handleDragMove(QDragMoveEvent *event, const QPoint &pos);
    bool handleDrop(QDropEvent *event, const QPoint &pos);
    void watchTree(QObject *object);
    void setDragging(bool dragging);
    void updateHalf(const QPoint &pos);
    void showError(const QString &message);
    void clearError();
    void layoutOverlays();

    Kind m_kind;
    QWidget *m_child = nullptr;
    DropOverlay *m_overlay = nullptr;
    DropPrompt *m_prompt = nullptr;
    DropErrorPill *m_errorPill;
    QTimer *m_errorTimer;
    bool m_dragging = false;
    bool m_overLeftHalf = true;
    std::optional<QString> m_errorMessage;
};

} // namespace quorvane
