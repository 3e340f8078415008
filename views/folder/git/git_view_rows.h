#pragma once

#include "views/folder/git/git_records.h"

#include <QWidget>
#include <functional>

namespace quorvane {

// A 28-pixel pane header: its title in upper case, an optional trailing element.
class GitPaneHeader : public QWidget
{
    Q_OBJECT
public:
    explicit GitPaneHeader(QString title, QWidget *parent = nullptr);
    void setTrailing(QWidget *trailing);
    const QString &title() const { return m_title; }
    QSize sizeHint() const override { return QSize(120, 28); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_title;
    QWidget *m_trailing = nullptr;
};

// Base of the three row kinds: one look for the background (selected, hovered),
// the click pointer, a tap and an optional double tap.
class GitRow : public QWidget
{
    Q_OBJECT
public:
    explicit GitRow(QWidget *parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    bool hovered() const { return m_hovered; }
    std::function<void()> onTap;
    std::function<void()> onDoubleTap;

protected:
    void paintBackground(QPainter &painter) const;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    bool m_selected = false;
    bool m_hovered = false;
};

class GitBranchRow : public GitRow
{
    Q_OBJECT
public:
    explicit GitBranchRow(GitBranch branch, QWidget *parent = nullptr);
    const GitBranch &branch() const { return m_branch; }
    QSize sizeHint() const override { return QSize(160, 28); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    GitBranch m_branch;
};

// The label and colours of a ref's badge.
struct GitRefBadgeLook
{
    QString label;
    QColor fill;
    QColor border;
    QColor text;
};
GitRefBadgeLook gitRefBadgeLook(const QString &ref, const QWidget *widget);

// A commit of the history, or the working-tree entry (its subject only).
class GitCommitRow : public GitRow
{
    Q_OBJECT
public:
    GitCommitRow(std::optional<GitCommit> commit, QString workingTreeLabel,
                 QWidget *parent = nullptr);
    const std::optional<GitCommit> &commit() const { return m_commit; }
    // The badges shown: the first three refs.
    QStringList shownRefs() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return QSize(200, heightForWidth(200)); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The badges' rectangles for a row width, wrapped onto further lines.
    QList<QRectF> badgeRects(int width) const;

    std::optional<GitCommit> m_commit;
    QString m_workingTreeLabel;
};

class GitFileRow : public GitRow
{
    Q_OBJECT
public:
    explicit GitFileRow(GitFileChange change, QWidget *parent = nullptr);
    const GitFileChange &change() const { return m_change; }
    // "old.md → new.md" for a rename, else the file name.
    QString nameText() const;
    // The folder part of the path, empty at the top.
    QString folderText() const;
    bool isConflict() const { return m_change.status == QLatin1String("U"); }
    QWidget *resolveButton() const { return m_resolve; }
    std::function<void()> onResolve;
    QSize sizeHint() const override { return QSize(200, 40); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    GitFileChange m_change;
    QWidget *m_resolve = nullptr;
};

// The selected commit in full: subject, body, author, date and hash.
class GitCommitInfoPanel : public QWidget
{
    Q_OBJECT
public:
    explicit GitCommitInfoPanel(GitCommitDetail detail, QWidget *parent = nullptr);
    // "Author: Ada <ada@x>", "Date: May 1, 2024 10:34", "SHA: 1a2b3c4".
    QStringList itemTexts() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return QSize(300, heightForWidth(300)); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    GitCommitDetail m_detail;
};

// The bar between two parts; reports each drag step's distance.
class GitResizeHandle : public QWidget
{
    Q_OBJECT
public:
    GitResizeHandle(Qt::Orientation orientation, QWidget *parent = nullptr);
    std::function<void(int distance)> onDrag;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    Qt::Orientation m_orientation;
    QPoint m_last;
};

// Date texts of the rows and the details, in the default locale.
QString gitRowDate(const QDateTime &date);
QString gitDetailDate(const QDateTime &date);

} // namespace quorvane
