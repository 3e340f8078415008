// Every token that is not layout or a comment must reach what the structural
// comparison compares: changing any one of them is reported, while a reformat that
// only moves whitespace and comments is not.
#include "engine/diff_model.h"
#include "engine/structural_matcher.h"
#include "frontends/javascript/script_tokenizer.h"
#include "frontends/registration/built_in_front_ends.h"
#include "script_test_support.h"

namespace quorvane {
namespace {

// A real-size source that exercises every declaration form and every rewrite.
QString typeScriptSource()
{
    return QStringLiteral(R"(import { Injectable } from "core";
import * as path from 'path';
export { helper } from "./helper";
const LIMIT: number = 100;
let counter = 0;
var flags = { verbose: true, depth: 3 };
type Pair<T> = [T, T];
interface Shape { area(): number; name?: string }
enum Color { Red = 1, Green = 2, Blue = Red | Green }
@Injectable({ scope: "root" })
export class Store<T> extends Base<T> implements Repo {
  private items: T[] = [];
  static created = 0;
  constructor(private readonly limit: number = LIMIT) { super(limit); }
  add(item: T): boolean {
    if (!item) return;
    this.items.push(item);
    counter += 1;
  }
  find(pred: (x: T) => boolean): T | undefined {
    for (let i = 0; i < this.items.length; i++) {
      if (pred(this.items[i])) {
        return this.items[i];
      }
    }
    return undefined;
  }
  get size(): number { return this.items.length; }
  async load(url: string, retries = 3) {
    while (true) {
      if (retries <= 0) break;
      const r = await fetch(url + "?n=" + retries);
      retries--;
    }
  }
}
function classify(n: number): string {
  if (n > 10) {
    return "big";
  } else {
    return "small";
  }
}
function sumOf(xs: number[]): number {
  let total = 0;
  for (const x of xs) {
    total += x * 2;
  }
  do {
    total = total - 1;
  } while (total > LIMIT);
  return total > 0 ? total : -total;
}
export function walk(node, visit) {
  if (!node.children) {
    visit(node);
  } else {
    for (const key in node.children) walk(node.children[key], visit);
  }
  return node.depth >= 2 && flags.verbose;
}
const double = (v: number) => v * 2;
const pick = async (o, k) => { return o[k] ?? null; };
namespace Geometry.Shapes {
  export const unit = 1;
  function scale(s: Shape, f = 2.5) { if (!s) { return; } s.area(); apply(s, f); }
}
declare const VERSION: string;
function spin(n) {
  for (;;) {
    if (n === 0) break;
    n = n >> 1;
  }
  return n;
}
)");
}

// The same kinds of code in plain JavaScript.
QString javaScriptSource()
{
    // This text is parsed as JavaScript only, so it must stay free of type annotations. Its last
    // function puts a regular expression and a template literal on one line, which reformat() then
    // leaves as it is apart from the indentation and the end comment.
    return QStringLiteral(R"(import fs from "fs";
import { join } from './util.js';
export const VERSION = "1.2.0";
let cache = new Map();
var options = { retries: 3, verbose: false };
export default class Queue extends Array {
  #pending = 0;
  static from(list) { const q = new Queue(); q.push(...list); return q; }
  get pending() { return this.#pending; }
  async drain(handler) {
    while (true) {
      if (this.length === 0) break;
      await handler(this.shift());
      this.#pending -= 1;
    }
  }
  *entries() { for (let i = 0; i < this.length; i += 1) yield [i, this[i]]; }
}
function parseArgs(argv) {
  if (!argv) return;
  const out = {};
  for (const arg of argv) {
    if (arg.startsWith("--")) {
      out[arg.slice(2)] = true;
    } else {
      out._ = (out._ || []).concat(arg);
    }
  }
  do {
    argv = argv.slice(1);
  } while (argv.length > 1 && argv[0] !== "-");
  return out;
}
const sign = (n) => n < 0 ? -1 : n > 0 ? 1 : 0;
const read = function (path) { return fs.readFileSync(join(path), "utf8"); };
function pick(o, keys) {
  if (keys.length) {
    return keys.map((k) => o[k]);
  } else {
    return Object.values(o);
  }
}
function matches(s) { return /^a+b*$/i.test(s) && `x${s}` !== s; }
)");
}

// Application-style code: callbacks, promise chains, object literals with methods,
// switch, try/catch, labels, private methods, static blocks, spread and regexes.
QString applicationSource()
{
    // Parsed both as JavaScript and as TypeScript by the token tests, so it may use just what the
    // two languages share.
    return QStringLiteral(R"(const express = require("express");
const app = express();
export async function handler(req, res, next) {
  try {
    const { id, ...rest } = req.params;
    const user = await db.users.find({ where: { id: Number(id) }, ...rest });
    if (!user?.active) {
      return res.status(404).json({ error: `no user ${id}` });
    }
    res.json(user);
  } catch (err) {
    next(err);
  } finally {
    log.debug("done", req.url);
  }
}
class Cache {
  #store = new Map();
  static #instances = 0;
  static { Cache.#instances = 1; }
  #key(k) { return String(k).replace(/\s+/g, "_"); }
  get(k, fallback = null) {
    const v = this.#store.get(this.#key(k));
    return v === undefined ? fallback : v;
  }
  set(k, v) {
    outer: for (const [a, b] of Object.entries(v)) {
      switch (typeof b) {
        case "object": continue outer;
        default: this.#store.set(this.#key(a), b);
      }
    }
    return this;
  }
}
function retry(fn, times = 3) {
  return new Promise((resolve, reject) => {
    const attempt = (n) => fn().then(resolve).catch((e) => (n > 0 ? attempt(n - 1) : reject(e)));
    attempt(times);
  });
}
let handlers = { onClick(e) { e.preventDefault(); }, onKey: (e) => e.key === "Enter" };
function total(items) {
  let sum = 0, count = 0;
  for (let i = items.length - 1; i >= 0; i -= 1) {
    if (items[i] == null) break;
    sum += items[i].price * (items[i].qty || 1);
    count++;
  }
  return count ? sum / count : 0;
}
)");
}

// TypeScript-heavy code: abstract classes, overloads, optional and parameter
// decorated members, index signatures, type guards, generic arrows, "as const".
QString typedApplicationSource()
{
    // The repeated find() signatures without a body and the abstract field check that declarations
    // alone also reach the comparison.
    return QStringLiteral(R"(import type { Request } from "./types";
export abstract class Repo<T extends { id: number }> implements Reader<T>, Writer<T> {
  protected abstract table: string;
  readonly cache: Record<string, T> = {};
  [key: string]: unknown;
  constructor(@Inject(DB) private readonly db: Db) {}
  find(id: number): T;
  find(id: string): T;
  find(id: number | string): T {
    if (typeof id === "string") {
      return this.cache[id] as T;
    }
    return this.db.get<T>(this.table, id);
  }
  remove?(id: number): void;
  @Log() async save(item: T, opts: { force?: boolean } = {}): Promise<void> {
    while (true) {
      if (opts.force || !(await this.db.locked())) break;
      await sleep(10);
    }
    await this.db.put(this.table, item);
  }
}
export function isUser(x: unknown): x is User {
  return typeof x === "object" && x !== null && "name" in x;
}
const identity = <T,>(value: T): T => value;
const modes = ["read", "write"] as const;
enum Level { Low = "low", High = "high" }
function level(n: number): Level {
  if (n < 5) {
    return Level.Low;
  } else {
    return Level.High;
  }
}
)");
}

// One edit of one token. Edits are tried singly, each on a fresh copy of the source, so an offset
// is not shifted by another edit.
struct Mutation
{
    // Index into the unchanged source, in QString's 16-bit units.
    int offset;
    QString before;
    // May be empty: the spread operator "..." is mutated by removing it.
    QString after;
};

// The result has to differ from `op`. Otherwise the edited source would equal the original and be
// counted as an unreported change.
QString mutatedOperator(const QString &op)
{
    // Many pairs swap operators that fit the same place, such as "<" and ">", so the edited source
    // still parses and the structural comparison has to answer. Others, like "=>" to ">=", may
    // break the syntax, which the caller allows for.
    static const QHash<QString, QString> swaps = {
        {"+", "-"},   {"-", "+"},     {"*", "%"},     {"<", ">"},   {">", "<"},   {"<=", ">="},
        {">=", "<="}, {"===", "!=="}, {"!==", "==="}, {"+=", "-="}, {"-=", "+="}, {"++", "--"},
        {"--", "++"}, {"&&", "||"},   {"||", "&&"},   {"??", "||"}, {"|", "&"},   {"&", "|"},
        {">>", "<<"}, {"?.", "."},    {"...", ""},    {"=>", ">="}, {"%", "*"}};
    // An operator without an entry becomes "+": "/" turns into "+", for example. "+" itself has an
    // entry, so it is not replaced by itself.
    return swaps.value(op, op == QLatin1String("*") ? QStringLiteral("%") : QStringLiteral("+"));
}

// One mutation per identifier, literal and operator token, at its place in the text.
std::vector<Mutation> mutations(const QString &source, bool typeScript)
{
    std::vector<Mutation> out;
    // The keyword set decides which words count as identifiers. Keywords are not mutated, so the
    // same source can give different edits in the two languages.
    const TokenList tokens =
        tokenizeScript(source, typeScript ? typeScriptKeywords() : javaScriptKeywords());
    // The place in the text where the next token is expected. It is found again by walking the
    // source in step with the tokens.
    int cursor = 0;
    for (const SourceToken &t : tokens) {
        // A token without text would match at any position and has nothing to replace.
        if (t.text.isEmpty())
            continue;
        // Only white space is skipped. A comment in the source would hold the cursor in front of
        // it, and the tokens behind it would no longer match.
        while (cursor < source.size() && source.at(cursor).isSpace())
            ++cursor;
        if (!QStringView(source).mid(cursor).startsWith(t.text))
            continue; // a ";" the tokenizer inserted
        const int at = cursor;
        // Moves on before the kind is looked at, so brackets and keywords keep the cursor in step
        // although they are not mutated.
        cursor += static_cast<int>(t.text.size());
        QString replacement;
        switch (t.kind) {
        case TokKind::ident:
            // Appending keeps it one identifier: `total` becomes `totalQ`.
            replacement = t.text + QStringLiteral("Q");
            break;
        case TokKind::number:
            // Another digit at the end keeps it a number: 100 becomes 1007 and 2.5 becomes 2.57.
            replacement = t.text + QStringLiteral("7");
            break;
        case TokKind::string:
            // The letter goes behind the first character, so the opening quote stays in front:
            // "core" becomes "zcore".
            replacement = t.text.left(1) + QStringLiteral("z") + t.text.mid(1);
            break;
        case TokKind::op:
        case TokKind::arrow:
            replacement = mutatedOperator(t.text);
            break;
        default:
            // Keywords, brackets and separators end up here. Changing one of them would often just
            // stop the source from parsing.
            continue;
        }
        out.push_back(Mutation{at, t.text, replacement});
    }
    return out;
}

bool anyChange(const QList<DiffRow> &rows)
{
    for (const DiffRow &row : rows)
        if (row.status != DiffStatus::same)
            return true;
    // An empty list also counts as unchanged.
    return false;
}

// The changed rows, for a failure message.
std::string changedRows(const QList<DiffRow> &rows)
{
    // Each changed row goes on its own line as left | right, with "-" for a side that has no text,
    // so an added line reads "- | text".
    std::string out;
    for (const DiffRow &row : rows)
        if (row.status != DiffStatus::same)
            out += "\n  " + row.leftText.value_or(QStringLiteral("-")).toStdString() + " | " +
                   row.rightText.value_or(QStringLiteral("-")).toStdString();
    return out;
}

class ScriptFidelity : public ::testing::Test
{
protected:
    // Needed before compare(), which names its front end by language.
    void SetUp() override { registerBuiltInFrontEnds(); }

    // Hands two texts to the semantic diff as lists of lines. An empty result means there was no
    // structural answer, which the two kinds of test treat differently: the token tests accept it,
    // the reformat test does not.
    static std::optional<QList<DiffRow>> compare(const QString &left, const QString &right,
                                                 const QString &language)
    {
        DiffOptions options;
        options.algorithm = DiffAlgorithm::semantic;
        options.semanticLanguage = language;
        return computeSemanticDiff(left.split(QLatin1Char('\n')), right.split(QLatin1Char('\n')),
                                   language, options);
    }

    // Applies the mutations one at a time and fails for each that the structural comparison calls
    // equal.
    void expectEveryTokenChangeReported(const QString &source, const QString &language)
    {
        const bool typeScript = language == QLatin1String("typescript");
        // The unedited source must parse. If it did not, the comparisons could all come back
        // empty, and the loop below would accept them without having tested anything.
        ASSERT_TRUE(typeScript ? parseTypeScriptSource(source) : parseJavaScriptSource(source));
        const std::vector<Mutation> all = mutations(source, typeScript);
        // Guards against a hollow pass: if the cursor in mutations() got stuck early, few edits
        // would remain and the loop would hardly test anything.
        ASSERT_GT(all.size(), 100u);
        int missed = 0;
        for (const Mutation &m : all) {
            QString changed = source;
            // The length of the old text is removed and the new text put in its place; the two may
            // differ in length.
            changed.replace(m.offset, m.before.size(), m.after);
            const std::optional<QList<DiffRow>> rows = compare(source, changed, language);
            // A side that no longer parses falls back to the line diff, which reports
            // the change anyway; only a structural answer can hide it.
            if (rows && !anyChange(*rows)) {
                ++missed;
                // Counts the line breaks before the token, so the first line gives 0 and the
                // message adds 1.
                const int line = static_cast<int>(source.left(m.offset).count(QLatin1Char('\n')));
                ADD_FAILURE() << "unreported: line " << line + 1 << " '" << m.before.toStdString()
                              << "' -> '" << m.after.toStdString() << "'";
                // Gives up at the eleventh miss, so one broken rule does not flood the output.
                if (missed > 10)
                    return;
            }
        }
    }
};

TEST_F(ScriptFidelity, EveryTypeScriptTokenChangeIsReported)
{
    // A fatal failure inside the helper returns from the helper only, so the second source is
    // still tried.
    expectEveryTokenChangeReported(typeScriptSource(), QStringLiteral("typescript"));
    expectEveryTokenChangeReported(typedApplicationSource(), QStringLiteral("typescript"));
}

TEST_F(ScriptFidelity, EveryJavaScriptTokenChangeIsReported)
{
    expectEveryTokenChangeReported(javaScriptSource(), QStringLiteral("javascript"));
    expectEveryTokenChangeReported(applicationSource(), QStringLiteral("javascript"));
    // The same text again with the TypeScript keywords and parser, which may treat its tokens
    // differently.
    expectEveryTokenChangeReported(applicationSource(), QStringLiteral("typescript"));
    // TypeScript read as JavaScript: its own declarations are skipped statements there.
    expectEveryTokenChangeReported(typeScriptSource(), QStringLiteral("javascript"));
}

// Deeper indentation, roomier brackets, argument lists over several lines, and
// comments at line ends and between lines; no line break where one would end a
// statement, and nothing inside a literal.
QString reformat(const QString &source)
{
    QString out;
    for (const QString &line : source.split(QLatin1Char('\n'))) {
        // The replacements below work on plain characters, not tokens. A source used here must
        // therefore have no "(", "," or "{" inside a quoted string or regular expression, or the
        // edit would change its content.
        QString l = line;
        // Template literals keep their text: their layout is content.
        if (!l.contains(QLatin1Char('`'))) {
            l.replace(QStringLiteral("("), QStringLiteral("( "));
            // A statement cannot end after a comma, so a line break there does not bring in a
            // semicolon.
            l.replace(QStringLiteral(","), QStringLiteral(" ,\n        "));
            // The line break closes the inserted comment; without it the rest of the line would be
            // commented out.
            l.replace(QStringLiteral("{"), QStringLiteral("{  // open\n   "));
        }
        out += QStringLiteral("    ") + l + QStringLiteral("   // note\n");
        // Adds an empty line and a comment line after each source line, so the line numbers of the
        // two sides drift further and further apart.
        out += QStringLiteral("\n  // between\n");
    }
    // Drops the line break after the last comment, so the text does not end in an extra empty
    // line.
    out.chop(1);
    return out;
}

TEST_F(ScriptFidelity, ReformattingAndCommentsAreNotReported)
{
    // Each source is paired with the language it is read in, and is compared with its own
    // reformatted copy.
    const struct
    {
        QString source;
        QString language;
    } cases[] = {{typeScriptSource(), QStringLiteral("typescript")},
                 {javaScriptSource(), QStringLiteral("javascript")},
                 {applicationSource(), QStringLiteral("javascript")},
                 {typedApplicationSource(), QStringLiteral("typescript")}};
    for (const auto &c : cases) {
        const std::optional<QList<DiffRow>> rows =
            compare(c.source, reformat(c.source), c.language);
        // Here a missing answer is a failure: the line diff would report the moved lines, so only
        // the structural comparison can call the two sides equal.
        ASSERT_TRUE(rows) << c.language.toStdString();
        // The message lists the rows that differ, which point to the construct whose layout leaked
        // into the comparison.
        EXPECT_FALSE(anyChange(*rows)) << c.language.toStdString() << changedRows(*rows);
    }
}

} // namespace
} // namespace quorvane
