/*
 * Decodes the bytes of an .xlsx package into sheets of cells whose values are already text for
 * display. readXlsxWorkbook follows the package relationships from the root to the workbook part,
 * reads cell formats and shared strings, and then has readSheet stream each sheet part. That order
 * matters, because cells refer to formats and strings by index. readSheet leaves the cells sorted
 * by position without duplicates, and the binary search in cellAt depends on it. Input that breaks
 * the rules checked here ends in an OfficeError, while a number or date that cannot be interpreted
 * falls back to plainer text.
 */
#include "views/documents/office/xlsx_reader.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

namespace quorvane {

namespace {

// The largest sheet runs to column XFD and row 1048576. Parsed references are held to these
// limits, and maxCols is also the stride of positionKey.
constexpr int maxRows = 1048576;
constexpr int maxCols = 16384;
// 9999-12-31 in the 1900 system: later serials are no dates.
constexpr double lastSerialDate = 2958466.0;
// The first factor is 64 bits wide because the product, 86400000000, does not fit into 32.
constexpr qint64 dayMicros = qint64(86400) * 1000 * 1000;

const QString contentTypesPart = QStringLiteral("[Content_Types].xml");

// For a required part that is absent or of the wrong kind. Content that breaks a rule inside a
// sheet part goes through throwBrokenPart and has a different error kind.
[[noreturn]] void throwDamaged(const QString &part)
{
    throw OfficeError(OfficeErrorKind::invalidArgument,
                      QStringLiteral("\nDamaged Excel file: ") + part);
}

[[noreturn]] void throwUnsupported()
{
    throw OfficeError(OfficeErrorKind::unsupported,
                      QStringLiteral("Excel format unsupported. Only .xlsx files are supported"));
}

[[noreturn]] void throwBrokenPart(const QString &part, const QString &what)
{
    throw OfficeError(OfficeErrorKind::format, part + QStringLiteral(": ") + what);
}

// Orders positions row by row: B3 is row 2, column 1 and gives 2 * 16384 + 1 = 32769. A column of
// maxCols or more would collide with the next row, so the reader refuses such cells.
qint64 positionKey(int row, int col)
{
    return qint64(row) * maxCols + col;
}

// The folder of a part, with its trailing "/" ("" at the root).
QString folderOf(const QString &part)
{
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash + 1);
}

// A relationship target as a part name: absolute targets from the root, the
// others from the source part's folder, "." and ".." resolved.
QString resolveTarget(const QString &sourcePart, const QString &target)
{
    // From "xl/workbook.xml", the target "worksheets/sheet1.xml" becomes
    // "xl/worksheets/sheet1.xml" and "/xl/styles.xml" becomes "xl/styles.xml". Part names carry no
    // leading slash, which the split drops.
    QString path = target;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!path.startsWith(QLatin1Char('/')))
        path = folderOf(sourcePart) + path;
    QStringList parts;
    for (const QString &segment : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (segment == QLatin1String("."))
            continue;
        if (segment == QLatin1String("..")) {
            // A ".." at the root is ignored, so the result cannot climb out of the package.
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts << segment;
    }
    return parts.join(QLatin1Char('/'));
}

// The relationships of "xl/workbook.xml" are in "xl/_rels/workbook.xml.rels".
QString relationshipsPartOf(const QString &part)
{
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    return folderOf(part) + QStringLiteral("_rels/") + part.mid(slash + 1) +
           QStringLiteral(".rels");
}

struct Relationship
{
    QString type;
    QString target; // a part name
};

using Relationships = QHash<QString, Relationship>;

// Turns a missing part into a damaged-file error that names it, so callers get text or an
// exception.
QString partText(const OfficePackage &package, const QString &part)
{
    const std::optional<QByteArray> bytes = package.part(part);
    if (!bytes)
        throwDamaged(part);
    return decodePartText(*bytes, part);
}

// The result is keyed by Id, the last of equal Ids winning. Targets are relative to the part that
// owns the relationships, not to the _rels folder, so both names are needed. External targets lie
// outside the package and are left out.
Relationships readRelationships(const OfficePackage &package, const QString &relsPart,
                                const QString &sourcePart)
{
    Relationships result;
    QXmlStreamReader reader(partText(package, relsPart));
    while (nextXmlToken(reader, relsPart)) {
        if (!reader.isStartElement() || reader.name() != QLatin1String("Relationship"))
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        if (attributes.value(QLatin1String("TargetMode")) == QLatin1String("External"))
            continue;
        result.insert(
            attributes.value(QLatin1String("Id")).toString(),
            {attributes.value(QLatin1String("Type")).toString(),
             resolveTarget(sourcePart, attributes.value(QLatin1String("Target")).toString())});
    }
    return result;
}

// Only the end of the type is compared, since the transitional and strict variants of the format
// use different prefixes with the same last segment. If several match, the hash order decides
// which one is returned; nullopt lets the caller choose a default.
std::optional<QString> targetOfType(const Relationships &relationships, const char *typeSuffix)
{
    for (const Relationship &relationship : relationships)
        if (relationship.type.endsWith(QLatin1String(typeSuffix)))
            return relationship.target;
    return std::nullopt;
}

bool isTrue(QStringView value)
{
    return value == QLatin1String("1") || value == QLatin1String("true");
}

// Collects the texts of the "t" elements up to the end of the current element;
// phonetic runs are reading aids, not text.
QString readRichText(QXmlStreamReader &reader, const QString &part)
{
    QString text;
    // The caller has already read the start tag, so the depth begins at 1 and the loop ends on the
    // matching end tag. The caller can then go on with the next sibling. Runs "ab" and "cd" of one
    // string come out joined as "abcd".
    int depth = 1;
    int phonetic = 0;
    int inText = 0;
    while (depth > 0 && nextXmlToken(reader, part)) {
        if (reader.isStartElement()) {
            ++depth;
            if (reader.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (reader.name() == QLatin1String("t"))
                ++inText;
        } else if (reader.isEndElement()) {
            --depth;
            if (reader.name() == QLatin1String("rPh"))
                --phonetic;
            else if (reader.name() == QLatin1String("t"))
                --inText;
        } else if (reader.isCharacters() && inText > 0 && phonetic == 0) {
            text += reader.text();
        }
    }
    return text;
}

QStringList readSharedStrings(const OfficePackage &package, const QString &part)
{
    QStringList strings;
    QXmlStreamReader reader(partText(package, part));
    while (nextXmlToken(reader, part))
        if (reader.isStartElement() && reader.name() == QLatin1String("si"))
            strings << readRichText(reader, part);
    return strings;
}

// The number format kind of each cell format (cellXfs) of the styles part.
QVector<NumberFormatKind> readCellFormatKinds(const OfficePackage &package, const QString &part)
{
    // Format ids are collected in file order because the "s" attribute of a cell is a position in
    // this list. They are resolved after the whole part is read, so it does not matter where the
    // format codes stand in it.
    QHash<int, QString> codes;
    QVector<int> formatIds;
    bool inCellFormats = false;
    QXmlStreamReader reader(partText(package, part));
    while (nextXmlToken(reader, part)) {
        if (reader.isStartElement()) {
            const QXmlStreamAttributes attributes = reader.attributes();
            if (reader.name() == QLatin1String("numFmt")) {
                codes.insert(attributes.value(QLatin1String("numFmtId")).toInt(),
                             attributes.value(QLatin1String("formatCode")).toString());
            } else if (reader.name() == QLatin1String("cellXfs")) {
                // The styles part has "xf" elements in other lists as well, and counting those
                // would shift every index.
                inCellFormats = true;
            } else if (inCellFormats && reader.name() == QLatin1String("xf")) {
                formatIds << attributes.value(QLatin1String("numFmtId")).toInt();
            }
        } else if (reader.isEndElement() && reader.name() == QLatin1String("cellXfs")) {
            inCellFormats = false;
        }
    }
    QVector<NumberFormatKind> kinds;
    kinds.reserve(formatIds.size());
    for (int id : formatIds) {
        // A code defined in the file takes precedence over the built-in meaning of its id.
        const auto code = codes.constFind(id);
        kinds << (code != codes.constEnd() ? numberFormatCodeKind(*code)
                                           : builtInNumberFormatKind(id));
    }
    return kinds;
}

// "B3" -> (row 2, col 1); false for anything else.
bool parseCellReference(QStringView reference, int &row, int &col)
{
    // Letters are read as a base-26 number with digits 1 to 26: "AB7" gives 1 * 26 + 2 = 28, so
    // column 27, and row 6. Checking the limit after each character keeps long input from
    // overflowing. The outputs are written only on success.
    int i = 0;
    qint64 column = 0;
    // isLetter and isDigit also accept other scripts, whose code values would spoil the
    // arithmetic, hence the test for ASCII.
    while (i < reference.size() && reference[i].isLetter() && reference[i].unicode() < 128) {
        column = column * 26 + (reference[i].toUpper().unicode() - 'A' + 1);
        if (column > maxCols)
            return false;
        ++i;
    }
    // Letters alone or digits alone are no reference.
    if (i == 0 || i == reference.size())
        return false;
    qint64 number = 0;
    for (; i < reference.size(); ++i) {
        if (!reference[i].isDigit() || reference[i].unicode() >= 128)
            return false;
        number = number * 10 + (reference[i].unicode() - '0');
        if (number > maxRows)
            return false;
    }
    if (number < 1)
        return false;
    row = int(number - 1);
    col = int(column - 1);
    return true;
}

// The cell that carries the text of a shared formula; the other cells of the group are worked out
// from their distance to it.
struct SharedFormula
{
    int row;
    int col;
    QString text;
};

// What every sheet needs from the rest of the workbook. It holds references, so the lists must
// outlive it; they are locals of readXlsxWorkbook.
struct SheetContext
{
    const QStringList &sharedStrings;
    const QVector<NumberFormatKind> &formatKinds;
    bool date1904;
};

// Text that is no number is kept as text. A serial under a date or time format becomes a date:
// "44197" in a date format gives "2021-01-01T00:00:00.000Z". A style outside the list, -1
// included, or a serial out of range leaves the plain number.
std::optional<CellValue> numberValue(const QString &stored, int style, const SheetContext &context)
{
    std::optional<CellValue> number = storedNumberValue(stored);
    if (!number)
        return CellValue{CellValueKind::text, stored};
    if (style >= 0 && style < context.formatKinds.size()) {
        const NumberFormatKind kind = context.formatKinds[style];
        if (kind != NumberFormatKind::number) {
            if (const std::optional<QString> date =
                    serialDateText(stored.toDouble(), kind, context.date1904)) {
                const CellValueKind valueKind = kind == NumberFormatKind::date ? CellValueKind::date
                                                : kind == NumberFormatKind::time
                                                    ? CellValueKind::time
                                                    : CellValueKind::dateTime;
                return CellValue{valueKind, *date};
            }
        }
    }
    return number;
}

// A value stored as an ISO 8601 date ("d" cells).
CellValue isoDateValue(const QString &stored)
{
    QDateTime when = QDateTime::fromString(stored, Qt::ISODateWithMs);
    if (!when.isValid())
        return CellValue{CellValueKind::text, stored};
    // A time without a zone is parsed as local time. Relabelling it as UTC keeps the clock
    // reading, so the text does not depend on the machine: 08:00 stays 08:00Z, while 08:00+02:00
    // is converted to 06:00Z.
    if (when.timeSpec() == Qt::LocalTime)
        when.setTimeSpec(Qt::UTC);
    return CellValue{CellValueKind::dateTime,
                     when.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
                         QLatin1Char('Z')};
}

// Streams the part once. Rows and cells may omit their position, so currentRow and nextCol carry
// it from one element to the next; cells are put in order only at the end.
XlsxSheet readSheet(const OfficePackage &package, const QString &part, const QString &name,
                    const SheetContext &context)
{
    XlsxSheet sheet;
    sheet.name = name;
    // Formula indices count within one sheet, so the map is local to this call.
    QHash<QString, SharedFormula> sharedFormulas;
    QXmlStreamReader reader(partText(package, part));
    bool inSheetData = false;
    // Starting at -1 makes a first row without a number row 0.
    int currentRow = -1;
    int nextCol = 0;
    while (nextXmlToken(reader, part)) {
        if (reader.isEndElement() && reader.name() == QLatin1String("sheetData")) {
            inSheetData = false;
            continue;
        }
        if (!reader.isStartElement())
            continue;
        if (reader.name() == QLatin1String("sheetData")) {
            inSheetData = true;
            continue;
        }
        if (!inSheetData)
            continue;
        const bool isRow = reader.name() == QLatin1String("row");
        if (!isRow && reader.name() != QLatin1String("c"))
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        if (isRow) {
            const QStringView r = attributes.value(QLatin1String("r"));
            if (r.isEmpty()) {
                ++currentRow;
            } else {
                bool ok = false;
                const int number = r.toInt(&ok);
                if (!ok || number < 1 || number > maxRows)
                    throwBrokenPart(part, QStringLiteral("row number out of range"));
                currentRow = number - 1;
            }
            nextCol = 0;
            continue;
        }
        SheetCell cell;
        const QStringView reference = attributes.value(QLatin1String("r"));
        if (reference.isEmpty()) {
            // A cell without a reference follows the one before it: after D5 comes E5. A cell with
            // a reference goes by that alone, even if it names another row than the enclosing
            // element.
            cell.row = std::max(currentRow, 0);
            cell.col = nextCol;
            if (cell.col >= maxCols)
                throwBrokenPart(part, QStringLiteral("too many cells in a row"));
        } else if (!parseCellReference(reference, cell.row, cell.col)) {
            throwBrokenPart(part, QStringLiteral("bad cell reference ") + reference.toString());
        }
        nextCol = cell.col + 1;
        const QString type = attributes.value(QLatin1String("t")).toString();
        bool styled = false;
        // A missing attribute fails to convert and leaves styled false, which keeps it apart from
        // style 0.
        const int style = attributes.value(QLatin1String("s")).toInt(&styled);

        // Optionals tell an absent child element from an empty one; the choice of the value below
        // relies on that.
        std::optional<QString> stored;
        std::optional<QString> formula;
        std::optional<QString> inlineText;
        // Reads the children up to the end tag of this cell. Each of the three readers below
        // consumes its own element completely, so the loop goes on behind it.
        while (nextXmlToken(reader, part)) {
            if (reader.isEndElement() && reader.name() == QLatin1String("c"))
                break;
            if (!reader.isStartElement())
                continue;
            if (reader.name() == QLatin1String("v")) {
                stored = reader.readElementText(QXmlStreamReader::IncludeChildElements);
            } else if (reader.name() == QLatin1String("f")) {
                const QXmlStreamAttributes f = reader.attributes();
                const bool shared = f.value(QLatin1String("t")) == QLatin1String("shared");
                const QString index = f.value(QLatin1String("si")).toString();
                QString text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
                // The first cell of a group brings the text and is remembered; the others carry
                // only the index. With "A2+B2" stored at C2, the cell C4 lies two rows down and
                // gets "A4+B4". An index not yet seen leaves the cell without a formula.
                if (shared && !text.isEmpty()) {
                    sharedFormulas.insert(index, {cell.row, cell.col, text});
                } else if (shared) {
                    const auto master = sharedFormulas.constFind(index);
                    if (master != sharedFormulas.constEnd())
                        text = shiftFormulaReferences(master->text, cell.row - master->row,
                                                      cell.col - master->col);
                }
                if (!text.isEmpty())
                    formula = text;
            } else if (reader.name() == QLatin1String("is")) {
                inlineText = readRichText(reader, part);
            }
        }

        // The order of the cases decides what a formula cell shows. Shared, inline and error types
        // and stored string results come before the formula test, so their stored value is shown.
        // Formulas with a boolean, date or number result show "=" and the formula.
        if (type == QLatin1String("s")) {
            if (stored) {
                bool ok = false;
                const int index = stored->trimmed().toInt(&ok);
                // The index comes from the file, so it is checked before it is used on the list.
                if (!ok || index < 0 || index >= context.sharedStrings.size())
                    throwBrokenPart(part, QStringLiteral("shared string out of range"));
                cell.value = CellValue{CellValueKind::text, context.sharedStrings[index]};
            }
        } else if (type == QLatin1String("inlineStr")) {
            if (inlineText)
                cell.value = CellValue{CellValueKind::text, *inlineText};
            else if (stored)
                cell.value = CellValue{CellValueKind::text, *stored};
        } else if (type == QLatin1String("e")) {
            if (stored)
                cell.value = CellValue{CellValueKind::error, *stored};
        } else if (type == QLatin1String("str") && (stored || !formula)) {
            cell.value = CellValue{CellValueKind::text, stored.value_or(QString())};
        } else if (formula) {
            cell.value = CellValue{CellValueKind::formula, QLatin1Char('=') + *formula};
        } else if (type == QLatin1String("b")) {
            if (stored)
                cell.value =
                    CellValue{CellValueKind::boolean, stored->trimmed() == QLatin1String("1")
                                                          ? QStringLiteral("true")
                                                          : QStringLiteral("false")};
        } else if (type == QLatin1String("d")) {
            if (stored && !stored->isEmpty())
                cell.value = isoDateValue(stored->trimmed());
        } else if (stored && !stored->trimmed().isEmpty()) {
            // Without a style the number gets -1, which numberValue treats as no format.
            cell.value = numberValue(stored->trimmed(), styled ? style : -1, context);
        }
        // Cells without a value are kept as well, for instance those with only a style, so they
        // count towards the extent of the sheet.
        sheet.cells.append(std::move(cell));
    }

    // Row-major, one entry per position: a later element for the same position
    // wins. Files in order (the usual case) need neither sorting nor copying.
    const auto before = [](const SheetCell &a, const SheetCell &b) {
        return positionKey(a.row, a.col) < positionKey(b.row, b.col);
    };
    // Looks for a neighbouring pair that does not strictly ascend. Equal positions count as such a
    // pair, so duplicates also take the slower path.
    const bool strictlyOrdered = std::adjacent_find(sheet.cells.cbegin(), sheet.cells.cend(),
                                                    [&](const SheetCell &a, const SheetCell &b) {
                                                        return !before(a, b);
                                                    }) == sheet.cells.cend();
    if (strictlyOrdered) {
        if (!sheet.cells.isEmpty()) {
            // In sorted cells the last one has the highest row, but the widest column can be
            // anywhere and needs the scan.
            sheet.rowCount = sheet.cells.last().row + 1;
            for (const SheetCell &cell : sheet.cells)
                sheet.colCount = std::max(sheet.colCount, cell.col + 1);
        }
        return sheet;
    }
    // The stable sort keeps cells of one position in file order, so overwriting the previous entry
    // below leaves the one that came last in the file.
    std::stable_sort(sheet.cells.begin(), sheet.cells.end(), before);
    QVector<SheetCell> unique;
    unique.reserve(sheet.cells.size());
    for (SheetCell &cell : sheet.cells) {
        if (!unique.isEmpty() && unique.last().row == cell.row && unique.last().col == cell.col)
            unique.last() = std::move(cell);
        else
            unique.append(std::move(cell));
        // Read from unique because the contents of cell have been moved there.
        sheet.rowCount = std::max(sheet.rowCount, unique.last().row + 1);
        sheet.colCount = std::max(sheet.colCount, unique.last().col + 1);
    }
    sheet.cells = std::move(unique);
    return sheet;
}

// The name filter handed to OfficePackage: XML parts and relationship parts, in upper or lower
// case.
bool isPackageXml(const QString &name)
{
    const QString lower = name.toLower();
    return lower.endsWith(QLatin1String(".xml")) || lower.endsWith(QLatin1String(".rels"));
}

} // namespace

// Binary search, so the cells must be in the order readSheet leaves them in. The pointer goes into
// the list and is valid only while the list is unchanged.
const SheetCell *XlsxSheet::cellAt(int row, int col) const
{
    const qint64 key = positionKey(row, col);
    const auto it =
        std::lower_bound(cells.cbegin(), cells.cend(), key, [](const SheetCell &cell, qint64 k) {
            return positionKey(cell.row, cell.col) < k;
        });
    // The search stops at the first cell not before the position, which may be a later one.
    if (it == cells.cend() || it->row != row || it->col != col)
        return nullptr;
    return &*it;
}

// The name must match exactly, and the first match is taken. The pointer is valid as long as the
// workbook's list of sheets is left alone.
const XlsxSheet *XlsxWorkbook::sheet(const QString &name) const
{
    for (const XlsxSheet &s : sheets)
        if (s.name == name)
            return &s;
    return nullptr;
}

// A position with no cell and a cell without a value both give nullopt; a cell holding an empty
// string gives that string.
std::optional<QString> cellText(const XlsxSheet &sheet, int row, int col)
{
    const SheetCell *cell = sheet.cellAt(row, col);
    if (!cell || !cell->value)
        return std::nullopt;
    return cell->value->text;
}

QString realNumberText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Zero is handled before the magnitude test, which would otherwise send it to the exponent
    // form. Its sign is kept.
    if (value == 0)
        return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e21 || magnitude < 1e-6) {
        // Shortest digits, then "e", the sign and the exponent without padding.
        const QString text = QString::number(value, 'e', QLocale::FloatingPointShortest);
        const int e = text.indexOf(QLatin1Char('e'));
        QString mantissa = text.left(e);
        // Qt pads the exponent to two digits; passing it through an int removes that, so 1.5e-07
        // becomes "1.5e-7". A positive exponent gets a plus sign, as in "1e+21".
        const int exponent = text.mid(e + 1).toInt();
        return mantissa + QLatin1Char('e') + (exponent < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
               QString::number(std::abs(exponent));
    }
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    // The suffix marks whole values as real numbers: 3 becomes "3.0", which differs from the
    // integer text "3".
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

// Integers are handled as digits and not converted, so long ones keep every digit. "007" gives
// "7", "+3" gives "3", "5.00" gives "5" and "-0" gives "0". Other numbers go through a double, so
// "1e3" becomes the real "1000.0"; anything else gives nullopt.
std::optional<CellValue> storedNumberValue(const QString &stored)
{
    // Sign, digits, and optionally "." with zeros only: an integer.
    int i = 0;
    const int n = int(stored.size());
    const bool negative = n > 0 && stored[0] == QLatin1Char('-');
    if (n > 0 && (stored[0] == QLatin1Char('-') || stored[0] == QLatin1Char('+')))
        ++i;
    const int digitsStart = i;
    while (i < n && stored[i] >= QLatin1Char('0') && stored[i] <= QLatin1Char('9'))
        ++i;
    const int digitsEnd = i;
    const bool whole = digitsEnd > digitsStart;
    if (whole && i < n && stored[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && stored[i] == QLatin1Char('0'))
            ++i;
    }
    if (whole && i == n) {
        int first = digitsStart;
        // Stops before the last digit, so "000" still leaves "0".
        while (first < digitsEnd - 1 && stored[first] == QLatin1Char('0'))
            ++first;
        QString digits = stored.mid(first, digitsEnd - first);
        if (negative && digits != QLatin1String("0"))
            digits.prepend(QLatin1Char('-'));
        return CellValue{CellValueKind::integer, digits};
    }
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!number.match(stored).hasMatch())
        return std::nullopt;
    return CellValue{CellValueKind::real, realNumberText(stored.toDouble())};
}

// Covers the formats a file refers to by id without defining a code. Ids outside these ranges
// count as plain numbers.
NumberFormatKind builtInNumberFormatKind(int id)
{
    if ((id >= 14 && id <= 17))
        return NumberFormatKind::date;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47))
        return NumberFormatKind::time;
    if (id == 22)
        return NumberFormatKind::dateTime;
    return NumberFormatKind::number;
}

NumberFormatKind numberFormatCodeKind(const QString &code)
{
    // The first section decides; quoted text, escapes, fills, spacings and
    // bracketed colours or locales are no tokens, elapsed-time brackets are.
    QString plain;
    bool time = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar ch = code[i];
        if (ch == QLatin1Char(';'))
            break;
        if (ch == QLatin1Char('"')) {
            const int end = code.indexOf(QLatin1Char('"'), i + 1);
            // An unclosed quote swallows the rest of the code.
            i = end < 0 ? code.size() : end;
            continue;
        }
        if (ch == QLatin1Char('\\') || ch == QLatin1Char('_') || ch == QLatin1Char('*')) {
            // The character after a backslash, underscore or asterisk is literal, filler or
            // spacing. In yyyy\-mm\-dd the escapes go and "yyyymmdd" remains, a date.
            ++i;
            continue;
        }
        if (ch == QLatin1Char('[')) {
            const int end = code.indexOf(QLatin1Char(']'), i + 1);
            const QString inside = code.mid(i + 1, end < 0 ? -1 : end - i - 1).toLower();
            static const QRegularExpression elapsed(QStringLiteral("^(h+|m+|s+)$"));
            // [h] or [mm] counts elapsed time, while a colour such as [Red] is dropped without its
            // "d" being taken for a day.
            if (elapsed.match(inside).hasMatch())
                time = true;
            i = end < 0 ? code.size() : end;
            continue;
        }
        // Taken as a whole so that its letters do not reach plain. The loop adds the fifth step
        // itself.
        if (code.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseInsensitive) == 0) {
            time = true;
            i += 4;
            continue;
        }
        if (code.mid(i, 3).compare(QLatin1String("A/P"), Qt::CaseInsensitive) == 0) {
            time = true;
            i += 2;
            continue;
        }
        plain += ch.toLower();
    }
    // Hours and seconds are settled first, because the meaning of "m" depends on them: "mm:ss" is
    // a time, "mmm yy" a date and "d.m.yy h:mm" both.
    if (plain.contains(QLatin1Char('h')) || plain.contains(QLatin1Char('s')))
        time = true;
    // Without hours or seconds an "m" is a month.
    const bool date = plain.contains(QLatin1Char('d')) || plain.contains(QLatin1Char('y')) ||
                      (!time && plain.contains(QLatin1Char('m')));
    if (date && time)
        return NumberFormatKind::dateTime;
    if (date)
        return NumberFormatKind::date;
    if (time)
        return NumberFormatKind::time;
    return NumberFormatKind::number;
}

std::optional<QString> serialDateText(double serial, NumberFormatKind kind, bool date1904)
{
    if (!std::isfinite(serial) || serial < 0 || serial > lastSerialDate)
        return std::nullopt;
    // Rounds once to whole microseconds and derives all fields from that integer, so rounding
    // cannot produce a clock such as 11:59:60. For 44197.75 the day is 44197 and the rest
    // 64800000000, which is 18:00:00.
    const qint64 micros = std::llround(serial * double(dayMicros));
    const qint64 days = micros / dayMicros;
    const qint64 rest = micros % dayMicros;
    const int hours = int(rest / (qint64(3600) * 1000000));
    const int minutes = int(rest / (qint64(60) * 1000000) % 60);
    const int seconds = int(rest / 1000000 % 60);
    const int millis = int(rest / 1000 % 1000);
    const int microsLeft = int(rest % 1000);
    const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    const QString clock =
        two(hours) + QLatin1Char(':') + two(minutes) + QLatin1Char(':') + two(seconds);
    // A pure time shows only the clock; whole days and fractions of a second are left out.
    if (kind == NumberFormatKind::time)
        return clock;
    // The 1900 system counts a 29 February 1900 that never was: serials before
    // it are one day off the calendar.
    QDate date;
    // In the 1904 system serial 0 is 1904-01-01. In the 1900 system serial 1 is 1900-01-01 and 59
    // is 1900-02-28, counted from 31 December; from 61, which is 1900-03-01, the base is one day
    // earlier to make up for the extra day.
    if (date1904)
        date = QDate(1904, 1, 1).addDays(days);
    else if (days >= 1 && days < 60)
        date = QDate(1899, 12, 31).addDays(days);
    else
        date = QDate(1899, 12, 30).addDays(days);
    QString text = date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T');
    // A date format drops the clock even if the serial has a fraction, so equal days give equal
    // text.
    if (kind == NumberFormatKind::date)
        return text + QStringLiteral("00:00:00.000Z");
    text += clock + QLatin1Char('.') + QStringLiteral("%1").arg(millis, 3, 10, QLatin1Char('0'));
    // Three more digits appear only when there are microseconds: ".500Z", but ".500250Z".
    if (microsLeft != 0)
        text += QStringLiteral("%1").arg(microsLeft, 3, 10, QLatin1Char('0'));
    return text + QLatin1Char('Z');
}

// Checks the required parts first, so that an incomplete package fails with the name of what is
// missing. Then it reads the workbook part, the formats and strings, and the sheets in workbook
// order.
XlsxWorkbook readXlsxWorkbook(const QByteArray &bytes, const PackageLimits &limits)
{
    // The optional lets the package be built inside the try block and used after it.
    std::optional<OfficePackage> holder;
    try {
        holder.emplace(bytes, isPackageXml, limits);
    } catch (const OfficeError &error) {
        // Only this kind is replaced by the Excel wording; other errors pass on unchanged.
        if (error.kind() == OfficeErrorKind::unsupported)
            throwUnsupported();
        throw;
    }
    const OfficePackage &package = *holder;
    if (!package.contains(contentTypesPart))
        throwDamaged(contentTypesPart);

    // The usual place, used when the root relationships are absent or name no main part.
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    if (package.part(QStringLiteral("_rels/.rels"))) {
        const Relationships root =
            readRelationships(package, QStringLiteral("_rels/.rels"), QString());
        if (const std::optional<QString> target = targetOfType(root, "/officeDocument"))
            workbookPart = *target;
    }
    if (!package.part(workbookPart))
        throwDamaged(workbookPart);
    const QString workbookRels = relationshipsPartOf(workbookPart);
    if (!package.part(workbookRels))
        throwDamaged(workbookRels);
    const Relationships relationships = readRelationships(package, workbookRels, workbookPart);
    // The styles part has a default name but must exist, while shared strings may be absent: a
    // workbook without them simply has an empty list, and a cell pointing into it is refused.
    const QString stylesPart =
        targetOfType(relationships, "/styles").value_or(QStringLiteral("xl/styles.xml"));
    if (!package.part(stylesPart))
        throwDamaged(stylesPart);

    XlsxWorkbook workbook;
    struct SheetEntry
    {
        QString name;
        QString id;
    };
    QList<SheetEntry> entries;
    {
        QXmlStreamReader reader(partText(package, workbookPart));
        bool root = true;
        while (nextXmlToken(reader, workbookPart)) {
            if (!reader.isStartElement())
                continue;
            // Another kind of package (a Word document named .xlsx) has a main
            // part too, but no workbook.
            if (root && reader.name() != QLatin1String("workbook"))
                throwDamaged(QStringLiteral("xl/workbook.xml"));
            root = false;
            const QXmlStreamAttributes attributes = reader.attributes();
            if (reader.name() == QLatin1String("workbookPr")) {
                workbook.date1904 = isTrue(attributes.value(QLatin1String("date1904")));
            } else if (reader.name() == QLatin1String("sheet")) {
                QString id;
                for (const QXmlStreamAttribute &attribute : attributes)
                    if (attribute.name() == QLatin1String("id") &&
                        attribute.namespaceUri().endsWith(QLatin1String("relationships")))
                        id = attribute.value().toString();
                entries << SheetEntry{attributes.value(QLatin1String("name")).toString(), id};
            }
        }
    }

    const QVector<NumberFormatKind> formatKinds = readCellFormatKinds(package, stylesPart);
    QStringList sharedStrings;
    if (const std::optional<QString> part = targetOfType(relationships, "/sharedStrings"))
        sharedStrings = readSharedStrings(package, *part);
    const SheetContext context{sharedStrings, formatKinds, workbook.date1904};
    for (const SheetEntry &entry : entries) {
        // A sheet whose id has no relationship fails the whole load, naming the relationships
        // part.
        const auto relationship = relationships.constFind(entry.id);
        if (relationship == relationships.constEnd())
            throwDamaged(workbookRels);
        workbook.sheets << readSheet(package, relationship->target, entry.name, context);
    }
    return workbook;
}

XlsxWorkbook readXlsxFile(const QString &path, const PackageLimits &limits)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw OfficeError(OfficeErrorKind::invalidArgument, QStringLiteral("Cannot read ") + path +
                                                                QStringLiteral(": ") +
                                                                file.errorString());
    return readXlsxWorkbook(file.readAll(), limits);
}

// Counts from 1 with digits A to Z and no zero, hence the n - 1: 28 gives "B", then 27 / 26 = 1
// gives "A", so "AB". 26 is "Z", and a number below 1 gives an empty string.
QString columnLetters(int number)
{
    QString letters;
    for (int n = number; n >= 1; n = (n - 1) / 26)
        letters.prepend(QChar(char16_t('A' + (n - 1) % 26)));
    return letters;
}

// Copies the formula piece by piece and changes only cell references. Moved by 2 rows and 1
// column, "$A2+B$1" becomes "$A4+C$1": a part behind a dollar sign stays.
QString shiftFormulaReferences(const QString &formula, int rows, int cols)
{
    static const QRegularExpression reference(
        QStringLiteral("^(\\$?)([A-Za-z]{1,3})(\\$?)([0-9]+)$"));
    QString out;
    out.reserve(formula.size() + 8);
    int i = 0;
    const int n = formula.size();
    // Dots, underscores and dollar signs belong to a token, so "$A$1" is seen whole and the "A1"
    // in a longer name is not mistaken for a reference.
    const auto isNameChar = [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.') ||
               c == QLatin1Char('$');
    };
    while (i < n) {
        const QChar ch = formula[i];
        if (ch == QLatin1Char('"') || ch == QLatin1Char('\'')) {
            // Strings and quoted sheet names; a doubled quote stays inside.
            int j = i + 1;
            while (j < n) {
                if (formula[j] == ch) {
                    if (j + 1 < n && formula[j + 1] == ch) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += formula.mid(i, j + 1 - i);
            i = j + 1;
            continue;
        }
        // Brackets can nest in table references, so the copy runs to the bracket that closes the
        // first one.
        if (ch == QLatin1Char('[')) {
            int depth = 0;
            int j = i;
            for (; j < n; ++j) {
                if (formula[j] == QLatin1Char('['))
                    ++depth;
                else if (formula[j] == QLatin1Char(']') && --depth == 0)
                    break;
            }
            out += formula.mid(i, j + 1 - i);
            i = j + 1;
            continue;
        }
        if (!isNameChar(ch)) {
            out += ch;
            ++i;
            continue;
        }
        int j = i;
        while (j < n && isNameChar(formula[j]))
            ++j;
        const QString token = formula.mid(i, j - i);
        // A name before "(" is a function and one before "!" a sheet. Without this test LOG10(
        // would be read as column LOG, row 10.
        const bool call =
            j < n && (formula[j] == QLatin1Char('(') || formula[j] == QLatin1Char('!'));
        const QRegularExpressionMatch match = reference.match(token);
        int row = 0;
        int col = 0;
        // Names that look like references but lie beyond the last column, such as "ZZZ1", fail to
        // parse and are copied unchanged.
        if (!call && match.hasMatch() &&
            parseCellReference(QString(match.captured(2) + match.captured(4)), row, col)) {
            const bool fixedCol = !match.captured(1).isEmpty();
            const bool fixedRow = !match.captured(3).isEmpty();
            const int newCol = fixedCol ? col : col + cols;
            const int newRow = fixedRow ? row : row + rows;
            // A reference pushed off the sheet becomes the error text Excel uses: "A1" moved up
            // one row gives "#REF!".
            if (newCol < 0 || newCol >= maxCols || newRow < 0 || newRow >= maxRows) {
                out += QStringLiteral("#REF!");
            } else {
                out += match.captured(1) + columnLetters(newCol + 1) + match.captured(3) +
                       QString::number(newRow + 1);
            }
        } else {
            out += token;
        }
        i = j;
    }
    return out;
}

} // namespace quorvane
