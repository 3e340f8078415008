/*
 * Takes drags of files over a whole area, including those that land on a widget inside it. Events
 * come in through the target's own handlers or through an event filter on each descendant, and
 * both routes meet in the handleDrag and handleDrop methods with positions in the target's
 * coordinates. A drop becomes a list of paths, decideDrop() judges it, and the result goes to a
 * callback or to a message that a timer takes away. The drag flag decides whether the overlay of
 * the target's kind is visible.
 */
#include "app/ui/file_drop_target.h"

#include "app/ui/drop_overlay.h"

#include <QChildEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

namespace quorvane {

// One path is accepted without asking isFolder, leaving that question to the caller; two paths are
// asked about once each. Three or more are rejected by count alone, whatever they name.
DropDecision decideDrop(const QStringList &paths,
                        const std::function<bool(const QString &)> &isFolder)
{
    DropDecision d;
    if (paths.isEmpty())
        return d;
    if (paths.size() == 1) {
        d.kind = DropDecision::Kind::one;
        d.first = paths[0];
        return d;
    }
    if (paths.size() == 2) {
        const bool firstFolder = isFolder(paths[0]);
        const bool secondFolder = isFolder(paths[1]);
        if (firstFolder != secondFolder) {
            d.kind = DropDecision::Kind::rejected;
            d.error = FileDropTarget::mixedKindsMessage();
            return d;
        }
        d.kind = DropDecision::Kind::two;
        d.first = paths[0];
        d.second = paths[1];
        // Both answers are equal at this point, so the first one speaks for the pair.
        d.bothFolders = firstFolder;
        return d;
    }
    d.kind = DropDecision::Kind::rejected;
    d.error = FileDropTarget::tooManyMessage();
    return d;
}

bool isFolderOnDisk(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

QStringList droppedPaths(const QMimeData *mime)
{
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    // Each URL gives at most one entry and repeats are kept, so the same file listed twice counts
    // as two items. A valid URL that is not a local file stays in the list as its text.
    for (const QUrl &url : mime->urls()) {
        if (url.isLocalFile())
            paths << QDir::toNativeSeparators(url.toLocalFile());
        else if (url.isValid() && !url.isEmpty())
            paths << url.toString();
    }
    return paths;
}

FileDropTarget::FileDropTarget(Kind kind, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_errorPill(new DropErrorPill(this))
    , m_errorTimer(new QTimer(this))
{
    setAcceptDrops(true);
    // One of the two overlays exists, chosen by the kind, and the other pointer stays null.
    // setDragging() and updateHalf() rely on this.
    if (kind == Kind::twoSided) {
        m_overlay = new DropOverlay(this);
        m_overlay->hide();
    } else {
        m_prompt = new DropPrompt(this);
        m_prompt->hide();
    }
    m_errorPill->hide();
    m_errorTimer->setObjectName(QStringLiteral("dropErrorTimer"));
    m_errorTimer->setSingleShot(true);
    connect(m_errorTimer, &QTimer::timeout, this, &FileDropTarget::clearError);
}

void FileDropTarget::setChild(QWidget *child)
{
    // Setting the present child again must stop here, or the delete below would destroy the very
    // widget being set.
    if (m_child == child)
        return;
    delete m_child;
    m_child = child;
    if (m_child) {
        m_child->setParent(this);
        m_child->setGeometry(rect());
        // Changing the parent hides a widget, so it has to be shown again. Lowering it then keeps
        // it beneath the overlay and the error pill, which were created earlier.
        m_child->show();
        m_child->lower();
        watchTree(m_child);
    }
}

void FileDropTarget::watchTree(QObject *object)
{
    // Drag events go to the innermost widget that accepts drops (text fields do); the target
    // takes file drags from every descendant so that its rules hold over the whole area.
    if (object->isWidgetType())
        object->installEventFilter(this);
    for (QObject *child : object->children())
        watchTree(child);
}

bool FileDropTarget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != this && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        switch (event->type()) {
        // A widget added later under a watched one gets the filter too, with everything already
        // below it. The event is not consumed, so its receiver still sees it.
        case QEvent::ChildAdded:
            if (auto *added = static_cast<QChildEvent *>(event)->child())
                watchTree(added);
            break;
        case QEvent::DragEnter: {
            auto *e = static_cast<QDragEnterEvent *>(event);
            // The event's position is relative to the inner widget. In a target 800 wide, x 150
            // inside a widget that starts at 300 becomes 450, which is the right half.
            return handleDragEnter(e, widget->mapTo(this, e->pos()));
        }
        case QEvent::DragMove: {
            auto *e = static_cast<QDragMoveEvent *>(event);
            return handleDragMove(e, widget->mapTo(this, e->pos()));
        }
        case QEvent::DragLeave:
            // A leave is taken when the target is showing a drag of its own; otherwise the inner
            // widget gets it, as for a text drag within a field.
            if (m_dragging) {
                setDragging(false);
                return true;
            }
            break;
        case QEvent::Drop: {
            auto *e = static_cast<QDropEvent *>(event);
            return handleDrop(e, widget->mapTo(this, e->pos()));
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FileDropTarget::dragEnterEvent(QDragEnterEvent *event)
{
    if (!handleDragEnter(event, event->pos()))
        event->ignore();
}

void FileDropTarget::dragMoveEvent(QDragMoveEvent *event)
{
    if (!handleDragMove(event, event->pos()))
        event->ignore();
}

void FileDropTarget::dragLeaveEvent(QDragLeaveEvent *event)
{
    setDragging(false);
    event->accept();
}

void FileDropTarget::dropEvent(QDropEvent *event)
{
    if (!handleDrop(event, event->pos()))
        event->ignore();
}

bool FileDropTarget::handleDragEnter(QDragEnterEvent *event, const QPoint &pos)
{
    // Drags without URLs are refused, so the filter lets an inner widget handle them, for example
    // plain text dropped into a field.
    if (!event->mimeData() || !event->mimeData()->hasUrls())
        return false;
    event->acceptProposedAction();
    setDragging(true);
    if (m_kind == Kind::twoSided)
        updateHalf(pos);
    return true;
}

bool FileDropTarget::handleDragMove(QDragMoveEvent *event, const QPoint &pos)
{
    if (!event->mimeData() || !event->mimeData()->hasUrls())
        return false;
    event->acceptProposedAction();
    // A move brings the overlay up as well, in case the flag was cleared since the drag entered.
    if (!m_dragging)
        setDragging(true);
    if (m_kind == Kind::twoSided)
        updateHalf(pos);
    return true;
}

bool FileDropTarget::handleDrop(QDropEvent *event, const QPoint &pos)
{
    if (!event->mimeData() || !event->mimeData()->hasUrls())
        return false;
    event->acceptProposedAction();
    // The overlay goes down before a callback runs or a message appears. The drop counts as taken
    // even if its items are then rejected, which keeps an inner text field from inserting them.
    setDragging(false);
    const DropDecision d = decideDrop(droppedPaths(event->mimeData()), isFolderOnDisk);
    switch (d.kind) {
    case DropDecision::Kind::nothing:
        break;
    case DropDecision::Kind::one:
        if (m_kind == Kind::twoSided) {
            // The half is worked out again from the drop position, so the callback gets the half
            // of the drop itself rather than of the last move.
            updateHalf(pos);
            if (onDropOne)
                onDropOne(d.first, m_overLeftHalf);
        } else if (onDropOne) {
            onDropOne(d.first, isFolderOnDisk(d.first));
        }
        break;
    case DropDecision::Kind::two:
        if (onDropTwo)
            onDropTwo(d.first, d.second, d.bothFolders);
        break;
    case DropDecision::Kind::rejected:
        showError(d.error);
        break;
    }
    return true;
}

void FileDropTarget::setDragging(bool dragging)
{
    m_dragging = dragging;
    QWidget *overlay = m_kind == Kind::twoSided ? static_cast<QWidget *>(m_overlay)
                                                : static_cast<QWidget *>(m_prompt);
    overlay->setVisible(dragging);
    if (dragging) {
        overlay->raise();
        // A message still on show from an earlier drop stays above the overlay that was just
        // raised.
        if (!m_errorPill->isHidden())
            m_errorPill->raise();
    }
}

void FileDropTarget::updateHalf(const QPoint &pos)
{
    // Halving as a real number gives the middle pixel of an odd width to the left: at width 401
    // the limit is 200.5, so x 200 is left and 201 is right.
    const bool left = pos.x() < width() / 2.0;
    // The overlay also starts with its left half active, so skipping an unchanged half leaves the
    // two in step from the first event.
    if (left == m_overLeftHalf)
        return;
    m_overLeftHalf = left;
    m_overlay->setLeftActive(left);
}

void FileDropTarget::showError(const QString &message)
{
    // A second rejection restarts the wait, giving the new message its full 2000 ms. The text is
    // set before layoutOverlays(), which asks the pill for its size hint.
    m_errorTimer->stop();
    m_errorMessage = message;
    m_errorPill->setMessage(message);
    layoutOverlays();
    m_errorPill->show();
    m_errorPill->raise();
    m_errorTimer->start(errorDurationMs);
}

void FileDropTarget::clearError()
{
    m_errorMessage.reset();
    m_errorPill->hide();
}

void FileDropTarget::resizeEvent(QResizeEvent *event)
{
    if (m_child)
        m_child->setGeometry(rect());
    layoutOverlays();
    QWidget::resizeEvent(event);
}

void FileDropTarget::layoutOverlays()
{
    if (m_overlay)
        m_overlay->setGeometry(rect());
    if (m_prompt)
        m_prompt->setGeometry(rect());
    // The pill is held within the target and then centred. In a target of 300 by 200, a hint of
    // 400 by 40 becomes 300 by 40 at x 0, y 80.
    const QSize s = m_errorPill->sizeHint().boundedTo(size());
    m_errorPill->setGeometry(
        QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s));
}

} // namespace quorvane
