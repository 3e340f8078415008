#pragma once

// Small font programs built byte by byte, for what real fonts rarely show.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <initializer_list>
#include <optional>
#include <tuple>

namespace fontfixture {

inline QByteArray be(quint64 value, int bytes)
{
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xff));
    return out;
}

inline QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (const int v : values)
        out.append(char(v));
    return out;
}

// A CFF INDEX with the given offset size.
inline QByteArray cffIndex(const QList<QByteArray> &elements, int offSize = 1)
{
    if (elements.isEmpty())
        return be(0, 2);
    QByteArray out = be(quint64(elements.size()), 2) + char(offSize);
    quint64 offset = 1;
    out += be(offset, offSize);
    QByteArray data;
    for (const QByteArray &e : elements) {
        offset += quint64(e.size());
        out += be(offset, offSize);
        data += e;
    }
    return out + data;
}

// A DICT integer operand in its fixed five-byte form, so that a DICT's length
// does not depend on the offsets it holds.
inline QByteArray dictInt(qint32 value)
{
    return char(29) + be(quint32(value), 4);
}

inline QByteArray op(int key)
{
    return key >= 1200 ? bytes({12, key - 1200}) : bytes({key});
}

// Type 2 charstring operand.
inline QByteArray cs(int value)
{
    if (value >= -107 && value <= 107)
        return bytes({value + 139});
    return char(28) + be(quint16(qint16(value)), 2);
}

struct CffSpec
{
    QList<QByteArray> charStrings;
    QList<QByteArray> strings;
    QList<QByteArray> globalSubrs;
    QList<QByteArray> localSubrs;
    QByteArray charset;  // table bytes (format byte first); empty: offset 0
    QByteArray extraTop; // more Top DICT entries (FontMatrix, ROS, ...)
    bool cid = false;    // with FDArray and FDSelect
    QByteArray fdSelect; // table bytes for a CID-keyed font
    int fontDicts = 1;   // Font DICTs in the FDArray, each with the local subrs
    int charStringsOffSize = 1;
    double nominalWidthX = 0;
    double defaultWidthX = 0;
    // The Top DICT's Private operands (size, offset) when not the real ones.
    std::optional<std::pair<qint32, qint32>> privateRange;
};

// A whole CFF program: header, Name, Top DICT, String and Global Subr INDEXes,
// then the charset, FDSelect, CharStrings, Private DICT, local subrs and FDArray.
inline QByteArray cffProgram(const CffSpec &spec)
{
    const QByteArray header = bytes({1, 0, 4, 4});
    const QByteArray names = cffIndex({"Fixture"});
    const QByteArray strings = cffIndex(spec.strings);
    const QByteArray globals = cffIndex(spec.globalSubrs);
    const QByteArray charStrings = cffIndex(spec.charStrings, spec.charStringsOffSize);
    const auto privateDict = [&](qint32 subrsAt) {
        QByteArray d = dictInt(qint32(spec.defaultWidthX)) + op(20) +
                       dictInt(qint32(spec.nominalWidthX)) + op(21);
        if (!spec.localSubrs.isEmpty())
            d += dictInt(subrsAt) + op(19);
        return d;
    };
    const int privateSize = int(privateDict(0).size());
    const QByteArray locals = cffIndex(spec.localSubrs);
    // Top DICT length is fixed by the five-byte operands.
    const auto topDict = [&](qint32 charsetAt, qint32 charStringsAt, qint32 privateAt,
                             qint32 fdArrayAt, qint32 fdSelectAt) {
        QByteArray d = spec.extraTop;
        if (spec.cid)
            d += dictInt(1) + dictInt(2) + dictInt(0) + op(1230) + dictInt(fdArrayAt) + op(1236) +
                 dictInt(fdSelectAt) + op(1237);
        if (!spec.charset.isEmpty())
            d += dictInt(charsetAt) + op(15);
        d += dictInt(charStringsAt) + op(17);
        if (!spec.cid)
            d += dictInt(spec.privateRange ? spec.privateRange->first : privateSize) +
                 dictInt(spec.privateRange ? spec.privateRange->second : privateAt) + op(18);
        return d;
    };
    const int topSize = int(cffIndex({topDict(0, 0, 0, 0, 0)}).size());
    const qint32 charsetAt =
        qint32(header.size() + names.size() + topSize + strings.size() + globals.size());
    const qint32 fdSelectAt = charsetAt + qint32(spec.charset.size());
    const qint32 charStringsAt = fdSelectAt + qint32(spec.fdSelect.size());
    const qint32 privateAt = charStringsAt + qint32(charStrings.size());
    const qint32 fdArrayAt = privateAt + privateSize + qint32(locals.size());
    QList<QByteArray> fontDicts;
    for (int i = 0; i < spec.fontDicts; ++i)
        fontDicts.append(dictInt(privateSize) + dictInt(privateAt) + op(18));
    QByteArray out =
        header + names +
        cffIndex({topDict(charsetAt, charStringsAt, privateAt, fdArrayAt, fdSelectAt)}) + strings +
        globals + spec.charset + spec.fdSelect + charStrings + privateDict(privateSize) + locals;
    if (spec.cid)
        out += cffIndex(fontDicts);
    return out;
}

// An sfnt file from its tables (tag to bytes), in tag order.
inline QByteArray sfnt(const QMap<QByteArray, QByteArray> &tables, quint32 version = 0x00010000)
{
    QByteArray out = be(version, 4) + be(quint64(tables.size()), 2) + be(0, 6);
    qint64 offset = 12 + 16 * tables.size();
    QByteArray data;
    for (auto it = tables.begin(); it != tables.end(); ++it) {
        out += it.key() + be(0, 4) + be(quint64(offset + data.size()), 4) +
               be(quint64(it.value().size()), 4);
        data += it.value();
        while (data.size() % 4)
            data += char(0);
    }
    return out + data;
}

struct TrueTypeSpec
{
    QList<QByteArray> glyphs; // glyf entries
    QByteArray cmap;          // whole cmap table; empty: none
    int unitsPerEm = 2048;
    int indexToLocFormat = 1;
};

inline QMap<QByteArray, QByteArray> trueTypeTables(const TrueTypeSpec &spec)
{
    QByteArray head(54, 0);
    head.replace(18, 2, be(quint64(spec.unitsPerEm), 2));
    head.replace(50, 2, be(quint16(qint16(spec.indexToLocFormat)), 2));
    QByteArray maxp = be(0x00005000, 4) + be(quint64(spec.glyphs.size()), 2);
    QByteArray glyf, loca;
    const bool longOffsets = spec.indexToLocFormat == 1;
    for (const QByteArray &g : spec.glyphs) {
        loca += longOffsets ? be(quint64(glyf.size()), 4) : be(quint64(glyf.size() / 2), 2);
        glyf += g;
        if (glyf.size() % 2)
            glyf += char(0);
    }
    loca += longOffsets ? be(quint64(glyf.size()), 4) : be(quint64(glyf.size() / 2), 2);
    QMap<QByteArray, QByteArray> tables{
        {"head", head}, {"maxp", maxp}, {"hhea", QByteArray(36, 0)}, {"hmtx", QByteArray(4, 0)},
        {"glyf", glyf}, {"loca", loca}};
    if (!spec.cmap.isEmpty())
        tables.insert("cmap", spec.cmap);
    return tables;
}

// A simple glyph: contours of (x, y, onCurve) points, written with plain flags
// (word deltas) unless flags are given.
struct GlyphPoint
{
    int x, y;
    bool on;
};

inline QByteArray simpleGlyph(const QList<QList<GlyphPoint>> &contours)
{
    QByteArray out = be(quint64(contours.size()), 2) + QByteArray(8, 0);
    int end = -1;
    for (const auto &c : contours) {
        end += int(c.size());
        out += be(quint64(end), 2);
    }
    out += be(0, 2);
    QByteArray flags, xs, ys;
    int px = 0, py = 0;
    for (const auto &c : contours) {
        for (const GlyphPoint &p : c) {
            flags += char(p.on ? 1 : 0);
            xs += be(quint16(qint16(p.x - px)), 2);
            ys += be(quint16(qint16(p.y - py)), 2);
            px = p.x;
            py = p.y;
        }
    }
    return out + flags + xs + ys;
}

// cmap table from (platform, encoding, subtable) records; subtables follow the
// records in order.
inline QByteArray cmapTable(const QList<std::tuple<int, int, QByteArray>> &records)
{
    QByteArray out = be(0, 2) + be(quint64(records.size()), 2);
    qint64 offset = 4 + 8 * records.size();
    QByteArray data;
    for (const auto &[platform, encoding, subtable] : records) {
        out += be(quint64(platform), 2) + be(quint64(encoding), 2) +
               be(quint64(offset + data.size()), 4);
        data += subtable;
    }
    return out + data;
}

inline QByteArray cmapFormat0(int code, int glyph)
{
    QByteArray glyphs(256, 0);
    glyphs[code] = char(glyph);
    return be(0, 2) + be(262, 2) + be(0, 2) + glyphs;
}

// Format 4 with the given segments (start, end, delta) and the final 0xFFFF one.
inline QByteArray cmapFormat4(const QList<std::tuple<int, int, int>> &segments)
{
    QList<std::tuple<int, int, int>> all = segments;
    all.append({0xFFFF, 0xFFFF, 1});
    const int n = int(all.size());
    QByteArray ends, starts, deltas, ranges;
    for (const auto &[start, end, delta] : all) {
        ends += be(quint64(end), 2);
        starts += be(quint64(start), 2);
        deltas += be(quint16(qint16(delta)), 2);
        ranges += be(0, 2);
    }
    const QByteArray body =
        be(quint64(2 * n), 2) + be(0, 6) + ends + be(0, 2) + starts + deltas + ranges;
    return be(4, 2) + be(quint64(body.size() + 6), 2) + be(0, 2) + body;
}

inline QByteArray cmapFormat12(const QList<std::tuple<quint32, quint32, quint32>> &groups)
{
    QByteArray out = be(12, 2) + be(0, 2) + be(quint64(16 + 12 * groups.size()), 4) + be(0, 4) +
                     be(quint64(groups.size()), 4);
    for (const auto &[start, end, glyph] : groups)
        out += be(start, 4) + be(end, 4) + be(glyph, 4);
    return out;
}

} // namespace fontfixture
