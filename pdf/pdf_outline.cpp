// Bookmarks and their destinations: direct, through a GoTo action, or by name
// through the catalog's name tree and the older /Dests dictionary.

#include "pdf/pdf_outline.h"

#include "pdf/pdf_document.h"

namespace quorvane {

namespace {

// Outlines and name trees deeper than this are cut; real files stay far below.
constexpr int kMaxOutlineDepth = 32;

using NamedDestinations = QHash<QString, std::shared_ptr<const PdfArray>>;

// Accepts an array, or a dictionary whose D entry resolves to one. Other values give nullptr, so
// the destination maps hold arrays only.
std::shared_ptr<const PdfArray> destinationArray(PdfXref &xref, const PdfObjectPtr &value)
{
    PdfObjectPtr resolved = xref.resolve(value);
    if (const PdfDictionary *dictionary = resolved->asDictionary())
        resolved = xref.resolve((*dictionary)["D"]);
    if (resolved->asArray())
        return std::static_pointer_cast<const PdfArray>(resolved);
    return nullptr;
}

// Reads a node's own names before its children. The visited set is shared by the whole walk, so a
// child object referenced twice, or from inside its own subtree, is entered once.
void walkNameTree(PdfXref &xref, const PdfDictionary &node, int depth, QSet<qint64> &visited,
                  NamedDestinations &out)
{
    if (depth >= kMaxOutlineDepth)
        return;
    const PdfObjectPtr names = xref.resolve(node["Names"]);
    if (const PdfArray *array = names->asArray()) {
        // Names alternates keys and values. An unpaired last element is ignored: with five
        // elements, only the pairs at 0 and 2 are read.
        for (qsizetype i = 0; i + 1 < array->size(); i += 2) {
            const PdfObjectPtr key = xref.resolve(array->at(i));
            const PdfString *name = key->asString();
            if (!name)
                continue;
            std::shared_ptr<const PdfArray> destination = destinationArray(xref, array->at(i + 1));
            // The first usable destination for a name wins; later duplicates are ignored.
            if (destination && !out.contains(name->text()))
                out.insert(name->text(), std::move(destination));
        }
    }
    const PdfObjectPtr kids = xref.resolve(node["Kids"]);
    if (const PdfArray *array = kids->asArray()) {
        for (const PdfObjectPtr &kid : array->items()) {
            if (const PdfReference *reference = kid->asReference()) {
                if (visited.contains(reference->objectNumber()))
                    continue;
                visited.insert(reference->objectNumber());
            }
            // Keeps the child alive while the recursion works on a plain reference to its
            // dictionary.
            const PdfObjectPtr child = xref.resolve(kid);
            if (const PdfDictionary *dictionary = child->asDictionary())
                walkNameTree(xref, *dictionary, depth + 1, visited, out);
        }
    }
}

// State for one pass over the outline. pageMap takes a page's object number to its zero-based
// index; it and named must be filled before readLevel runs, because pageOf consults both.
struct OutlineReader
{
    PdfXref &xref;
    QHash<qint64, int> pageMap;
    NamedDestinations named;
    QSet<qint64> visited;

    std::optional<int> pageOf(const PdfDictionary &item)
    {
        // Dest takes precedence over an action. get returns nullptr only for an absent key, so an
        // explicit null still counts as present and the action is not tried.
        PdfObjectPtr destination = item.get("Dest");
        if (!destination) {
            const PdfObjectPtr action = xref.resolve(item["A"]);
            if (const PdfDictionary *dictionary = action->asDictionary()) {
                const PdfObjectPtr kind = xref.resolve((*dictionary)["S"]);
                // Other action kinds leave the destination unset, so the bookmark gets no page.
                if (kind->asName() && kind->asName()->name() == "GoTo")
                    destination = (*dictionary)["D"];
            }
        }
        if (!destination)
            return std::nullopt;
        PdfObjectPtr resolved = xref.resolve(destination);
        // Anything but an array must be a name or a string to look up in named. Both forms share
        // one map, whichever source defined the destination.
        if (!resolved->asArray()) {
            QString name;
            if (const PdfName *n = resolved->asName())
                name = n->text();
            else if (const PdfString *s = resolved->asString())
                name = s->text();
            else
                return std::nullopt;
            const auto found = named.constFind(name);
            if (found == named.constEnd())
                return std::nullopt;
            resolved = *found;
        }
        // Cannot be null here: the value either passed the array test above or came from named,
        // which holds arrays only.
        const PdfArray *array = resolved->asArray();
        if (array->size() == 0)
            return std::nullopt;
        const PdfObjectPtr &target = array->at(0);
        // The reference is matched by object number without being resolved, and its generation is
        // ignored.
        if (const PdfReference *reference = target->asReference()) {
            const auto page = pageMap.constFind(reference->objectNumber());
            if (page != pageMap.constEnd())
                return *page;
            return std::nullopt;
        }
        // A plain number is taken as a zero-based page index. With three mapped pages, 2 is
        // accepted while 3 and -1 give no page.
        if (const PdfNumber *number = target->asNumber()) {
            const qint64 index = number->intValue();
            if (index >= 0 && index < pageMap.size())
                return int(index);
        }
        return std::nullopt;
    }

    // Siblings are followed in a loop and only children recurse, so a long list of bookmarks costs
    // no stack. Levels 0 to 31 are read; anything deeper comes back empty.
    QList<PdfOutlineItem> readLevel(const PdfObjectPtr &start, int depth)
    {
        QList<PdfOutlineItem> items;
        if (depth >= kMaxOutlineDepth)
            return items;
        PdfObjectPtr current = start;
        while (current && !current->isNull()) {
            if (const PdfReference *reference = current->asReference()) {
                // A repeated item ends this level, since following its Next could loop forever.
                // Items already collected are kept.
                if (visited.contains(reference->objectNumber()))
                    break;
                visited.insert(reference->objectNumber());
            }
            const PdfObjectPtr resolved = xref.resolve(current);
            const PdfDictionary *item = resolved->asDictionary();
            // Without a dictionary there is no Next entry to follow.
            if (!item)
                break;
            PdfOutlineItem out;
            if (const PdfObjectPtr title = xref.resolve((*item)["Title"]); title->asString())
                out.title = title->asString()->text();
            out.pageIndex = pageOf(*item);
            out.children = readLevel((*item)["First"], depth + 1);
            // Page 0 counts as a target because the optional is tested for presence, not for its
            // value. An item with no title, page or children is left out, but the loop still moves
            // on to its Next.
            if (!out.title.isEmpty() || out.pageIndex || !out.children.isEmpty()) {
                if (out.title.isEmpty())
                    out.title = QStringLiteral("(untitled)");
                items.append(std::move(out));
            }
            current = (*item)["Next"];
        }
        return items;
    }
};

} // namespace

// The name tree is read before the older dictionary, so its entry wins when both define a name.
QHash<QString, std::shared_ptr<const PdfArray>> PdfDocument::namedDestinations() const
{
    NamedDestinations out;
    PdfXref &xref = *m_xref;
    const PdfObjectPtr names = xref.resolve(catalog()["Names"]);
    if (const PdfDictionary *dictionary = names->asDictionary()) {
        const PdfObjectPtr tree = xref.resolve((*dictionary)["Dests"]);
        if (const PdfDictionary *root = tree->asDictionary()) {
            QSet<qint64> visited;
            walkNameTree(xref, *root, 0, visited, out);
        }
    }
    const PdfObjectPtr dests = xref.resolve(catalog()["Dests"]);
    if (const PdfDictionary *dictionary = dests->asDictionary()) {
        for (const auto &[key, value] : dictionary->entries()) {
            const QString name = QString::fromLatin1(key);
            std::shared_ptr<const PdfArray> destination = destinationArray(xref, value);
            if (destination && !out.contains(name))
                out.insert(name, std::move(destination));
        }
    }
    return out;
}

// Fills the page map and the named destinations once, then reads the tree from the root's First
// entry. A document without an outline dictionary gives an empty list.
QList<PdfOutlineItem> readPdfOutline(const PdfDocument &document)
{
    PdfXref &xref = *document.xref();
    const PdfObjectPtr outlines = xref.resolve(document.catalog()["Outlines"]);
    const PdfDictionary *root = outlines->asDictionary();
    if (!root)
        return {};
    // The initialisers follow the member order: xref, pageMap, named, visited.
    OutlineReader reader{xref, {}, {}, {}};
    const QList<PdfPage> &pages = document.pages();
    for (int i = 0; i < pages.size(); ++i) {
        // Pages without an object number cannot be matched by reference. If pages 0 and 4 share an
        // object, its bookmarks lead to page 0.
        if (pages[i].objectNumber && !reader.pageMap.contains(*pages[i].objectNumber))
            reader.pageMap.insert(*pages[i].objectNumber, i);
    }
    reader.named = document.namedDestinations();
    return reader.readLevel((*root)["First"], 0);
}

} // namespace quorvane
