#pragma once

#include "engine/hex_diff_rows.h"

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QDialog>
#include <QFutureWatcher>
#include <QPoint>
#include <QPointer>
#include <QVector>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QIODevice;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QVariantAnimation;

namespace quorvane {

class HexDiffView;
class HexIconButton;
class PlainTextButton;

// The caret: one byte of one side, in the hex cells or in the ASCII column.
struct HexCaret
{
    qint64 index = 0;
    bool inHex = true;
    bool onLeft = true;

    friend bool operator==(const HexCaret &, const HexCaret &) = default;
};

// Rows [start, end) that are all not same, in row order.
struct HexChangeRange
{
    qint64 start = 0;
    qint64 end = 0;

    friend bool operator==(const HexChangeRange &, const HexChangeRange &) = default;
};

// What the view keeps of the rows: their number, the differing ones and their
// runs. The rows themselves are made from the bytes only while in view.
struct HexRowSummary
{
    qint64 rowCount = 0;
    qint64 differingRows = 0;
    QVector<HexChangeRange> changeRanges;
    // Set when a file side could not be read whole as it was measured.
    std::optional<QString> error;

    friend bool operator==(const HexRowSummary &, const HexRowSummary &) = default;
};

// One side of the view: a whole byte list, or a file of a measured length read
// in windows, so that a side without edits is never held whole.
class HexSide
{
public:
    HexSide() = default;
    HexSide(QByteArray bytes); // NOLINT: a byte list is a side
    static HexSide ofFile(const QString &path, qint64 size);

    qint64 size() const { return m_size; }
    bool isFile() const { return !m_path.isEmpty(); }
    // The whole list; empty for a file side.
    const QByteArray &bytes() const { return m_bytes; }
    // Same list, or same file of the same load.
    bool sameAs(const HexSide &other) const;
    // The byte at index (below size). The reads throw std::runtime_error when
    // the file no longer holds the bytes it was measured with.
    char at(qint64 index) const;
    // Up to count bytes at offset, fewer at the end.
    QByteArray read(qint64 offset, int count) const;
    // Every byte, for an edit.
    QByteArray readAll() const;
    // A device over the side for one chunked pass; throws when it cannot open.
    std::unique_ptr<QIODevice> open() const;
    // The error of a pass that ended on another length than the measured one.
    std::optional<QString> checkPassEnd(const QIODevice &device) const;

private:
    void readWindow(qint64 offset, qint64 end) const;
    QString changedText() const;

    QByteArray m_bytes;
    QString m_path;
    qint64 m_size = 0;
    quint64 m_load = 0;
    // The part of a file side read last.
    mutable qint64 m_windowStart = 0;
    mutable QByteArray m_window;
};

// One pass over both inputs with the chunked comparison; copies no row.
HexRowSummary summarizeHexRows(const HexSide &left, const HexSide &right, int bytesPerRow);

// Whether both sides have the same length and bytes, by the chunked comparison.
// Throws HexReadError or std::runtime_error like the reads.
bool hexSidesEqual(const HexSide &left, const HexSide &right);

// The row of a side's bytes at a row number, as buildHexDiffRows makes it.
HexDiffRow hexDiffRowAt(const HexSide &left, const HexSide &right, int bytesPerRow, qint64 row);

// The text of an offset in the go-to dialog: "0x" hexadecimal, else decimal,
// else hexadecimal; none when it does not parse or is negative.
std::optional<qint64> parseByteOffset(const QString &text);

// The scrolling list of rows, painted by the view it belongs to.
class HexRowList : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit HexRowList(HexDiffView *view);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    HexDiffView *m_view;
};

// Two byte lists side by side as a hex dump, coloured by the byte comparison,
// with change navigation, a go-to dialog and single-byte edits. The view never
// changes the lists it shows: an edit goes to onBytesChanged, whose owner
// passes new lists back (without one the view is read-only). A file side that
// no longer reads as measured goes to onReadFailed; the view then shows no
// bytes until it is given new sides.
class HexDiffView : public QWidget
{
    Q_OBJECT
public:
    using BytesChanged = std::function<void(bool onLeft, const QByteArray &bytes)>;
    using ReadFailed = std::function<void(const QString &message)>;

    static constexpr int rowHeight = 22;
    static constexpr int headerHeight = 32;
    static constexpr int offsetWidth = 76;
    static constexpr int gutterWidth = 10;

    explicit HexDiffView(QWidget *parent = nullptr);
    ~HexDiffView() override;

    // New lists (by identity) clear the caret and rebuild the rows.
    void setBytes(const HexSide &left, const HexSide &right);
    void setOnBytesChanged(BytesChanged callback) { m_onBytesChanged = std::move(callback); }
    void setOnReadFailed(ReadFailed callback) { m_onReadFailed = std::move(callback); }

    const HexSide &leftSide() const { return m_left; }
    const HexSide &rightSide() const { return m_right; }
    const QByteArray &leftBytes() const { return m_left.bytes(); }
    const QByteArray &rightBytes() const { return m_right.bytes(); }
    const std::optional<QString> &readError() const { return m_readError; }
    int bytesPerRow() const { return m_bytesPerRow; }
    bool computing() const { return m_computing; }
    qint64 rowCount() const { return m_summary.rowCount; }
    qint64 differingRowCount() const { return m_summary.differingRows; }
    const QVector<HexChangeRange> &changeRanges() const { return m_summary.changeRanges; }
    HexDiffRow rowAt(qint64 row) const;
    const std::optional<HexCaret> &caret() const { return m_caret; }
    std::optional<QChar> pendingNibble() const { return m_pendingNibble; }
    qreal hexCellWidth() const { return m_hexCellWidth; }
    qreal asciiCellWidth() const { return m_asciiCellWidth; }
    int bytesPerRowFor(int width) const;

    // What a row shows on one side, for the tests and the painting alike.
    QString offsetText(qint64 row, bool onLeft) const;
    QString cellText(qint64 row, bool onLeft, int column) const;
    QString asciiText(qint64 row, bool onLeft) const;
    QString summaryText() const;
    QString titleText() const;

    void jumpToChange(bool forward);
    void scrollToRow(qint64 row);
    void goToOffset(const QString &text);
    void showGoToOffset();
    QDialog *goToDialog() const { return m_goToDialog; }
    HexRowList *rowList() const { return m_list; }
    QWidget *previousButton() const;
    QWidget *nextButton() const;
    PlainTextButton *goToButton() const { return m_goTo; }
    QLabel *summaryLabel() const { return m_summaryLabel; }
    // The pane rectangle of a byte in row-list coordinates, for the tests.
    QRectF cellRect(qint64 row, bool onLeft, int column, bool inHex) const;
    // The first row shown at the top of the list.
    qint64 firstVisibleRow() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    friend class HexRowList;
    friend class HexColumnHeader;

    struct Hit
    {
        qint64 row = 0;
        bool onLeft = true;
        int column = 0;
        bool inHex = true;
    };

    void measureCells();
    void computeRows();
    void applySummary(quint64 request, const HexRowSummary &summary);
    void updateWidth(int width);
    void refreshHeader();
    bool handleKey(QKeyEvent *event);
    bool moveCaret(qint64 index);
    void editByte(quint8 value);
    void placeCaret(qint64 row, qint64 offset);
    void paintRows(QPainter &painter, const QRect &exposed);
    void paintColumnHeader(QPainter &painter, int width);
    void hoverAt(const QPoint &pos);
    void pressAt(const QPoint &pos);
    std::optional<Hit> hitAt(const QPoint &pos) const;
    qreal paneWidth() const;
    qreal paneLeft(bool onLeft) const;
    qreal hexLeft() const;
    qreal asciiLeft() const;
    void updateScrollRange();
    qint64 sideLength(bool onLeft) const;
    void readFailed(const std::exception &error) const;

    HexSide m_left;
    HexSide m_right;
    BytesChanged m_onBytesChanged;
    ReadFailed m_onReadFailed;
    mutable std::optional<QString> m_readError;
    int m_bytesPerRow = 8;
    bool m_computing = false;
    HexRowSummary m_summary;
    std::optional<HexCaret> m_caret;
    std::optional<QChar> m_pendingNibble;
    struct Hover
    {
        int column = 0;
        bool onLeft = true;
        qint64 row = 0;
    };
    std::optional<Hover> m_hover;
    qreal m_hexCellWidth = 19.8;
    qreal m_asciiCellWidth = 6.6;
    quint64 m_request = 0;

    QStackedWidget *m_stack;
    QWidget *m_header;
    QLabel *m_title;
    HexIconButton *m_previous;
    HexIconButton *m_next;
    PlainTextButton *m_goTo;
    QLabel *m_summaryLabel;
    QWidget *m_columns;
    HexRowList *m_list;
    QVariantAnimation *m_scroll;
    QPointer<QDialog> m_goToDialog;
    QFutureWatcher<HexRowSummary> *m_watcher = nullptr;
};

} // namespace quorvane
