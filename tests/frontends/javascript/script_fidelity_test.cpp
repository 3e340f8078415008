// Every token that is not layout or a comment must reach what the structural
// comparison compares: changing any one of them is reported, while a reformat that
// only moves whitespace and comments is not.
#include "frontends/javascript/script_tokenizer.h"
#include "frontends/registration/built_in_front_ends.h"
#include "script_test_support.h"
#include "tests/support/front_end_fidelity.h"

#include <QFile>
#include <algorithm>

namespace quorvane {
namespace {

// A real-size source that exercises every declaration form and every rewrite.
QString typeScriptSource()
{
    // Several bodies here have a shape that a statement rule rewrites: add opens with a negated
    // guard, load breaks out of while (true), classify returns from both branches, sumOf has a
    // for-of and a do-while, walk has a negated if with an else and a for-in, and spin breaks out
    // of for (;;). A token changed inside them must still show after the rewrite. Editing such a
    // shape away narrows the test, possibly without any failure.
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
    // Without type annotations, the same rewrites are reached through class methods and plain
    // functions: drain breaks out of while (true), parseArgs mixes a guard, a for-of and a
    // do-while, and pick returns from both branches. The function sign nests one ternary in
    // another, and entries has a brace-less loop body that yields. The last function puts a
    // regular expression straight after return and a template next to an operator.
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
    // Valid in both languages, so it is tested under both. The labelled continue in set sits in a
    // switch inside a for-of loop, and total leaves a counting loop with break. The arrow
    // functions in retry nest calls and a ternary inside expression text, where nothing but that
    // text can show a changed token.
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
    // The two body-less find signatures differ only in the type of their parameter, so a change in
    // one has to be reported although a near copy stands beside it. The methods with bodies still
    // reach the rewrites: save breaks out of while (true), and level returns from both branches.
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

// A single line in the shape minifiers write: brace-less bodies followed by more code,
// declarations back to back, regular expressions wherever an operand may stand.
QString minifiedSource()
{
    // Adjacent raw literals are joined by the compiler without a newline, so the source is one
    // line and a statement may run across two pieces. The last parenthesis of each piece closes
    // the raw literal and is not source text: the piece ending in "while(b))" contributes
    // "while(b)", whose body starts the next piece. The slashes in return/[//]/ belong to a
    // regular expression, so the code after them must not be lost as a comment.
    return QStringLiteral(
        R"(function C(){if(a)x()}function F(){return 1}var z=1;const g=(a,b)=>a?b:c,h=5;)"
        R"(class K{m(s){for(;;)if(q)break;return/[//]/.test(s)&&s.split(/  /)}n(){while(b))"
        R"(if(a)x();return`t ${u}  v`}}let r=s.replace(/a\/b/g,"c"),t=typeof/x/;)"
        R"(function P(o){if(!o)return;for(const k in o)if(o[k]===1)y(k);else z2(k)})"
        R"(if(r)w();else{v(2)}function Q(n){do n--;while(n>0)return n?-n:n})");
}

// A one-line TypeScript module of the kind a bundler emits.
QString minifiedTypeScriptSource()
{
    // Joined into one line in the same way. Keywords touch what follows them, as in return!0 and
    // return/^\d+$/, so token boundaries cannot rest on spaces.
    return QStringLiteral(
        R"(import{a as b}from"./m";export const k:number=1;enum E{A=1,B=A|2}type T<U>=U[];)"
        R"(interface I{f():void}class S<T> extends B implements I{private x:T[]=[];)"
        R"(f(){if(this.x)g();for(let i=0;i<2;i++)h(i)}}function G(p:string):boolean{)"
        R"(while(p)if(p.length>3)return!0;else p=p.slice(1);return/^\d+$/.test(p)})");
}

// The keyword set must be that of the language in which the source is compared, so that the
// mutations are built from tokens read under the same rules.
std::vector<fidelity::Mutation> allMutations(const QString &source, bool typeScript)
{
    return fidelity::tokenMutations(
        source, tokenizeScript(source, typeScript ? typeScriptKeywords() : javaScriptKeywords()));
}

class ScriptFidelity : public ::testing::Test
{
protected:
    // Runs before each test, because the comparison is asked for by language name and needs the
    // front ends registered.
    void SetUp() override { registerBuiltInFrontEnds(); }

    // A failed ASSERT leaves only this helper, not the test that called it, so the sources after a
    // failing one are still checked.
    static void expectEveryTokenChangeReported(const QString &source, const QString &language,
                                               size_t atLeast = 100)
    {
        // Any name other than "typescript" selects the JavaScript parser and keywords.
        const bool typeScript = language == QLatin1String("typescript");
        // The source has to parse first. Without a tree the comparison falls back to a line diff,
        // which would report token changes without testing the structural path.
        ASSERT_TRUE(typeScript ? parseTypeScriptSource(source) : parseJavaScriptSource(source));
        const std::vector<fidelity::Mutation> all = allMutations(source, typeScript);
        // Keeps the check from passing on few or no mutations. The bound is exclusive: the default
        // of 100 demands at least 101.
        ASSERT_GT(all.size(), atLeast);
        fidelity::expectMutationsReported(source, language, all);
    }
};

TEST_F(ScriptFidelity, EveryTypeScriptTokenChangeIsReported)
{
    // The one-line module is much shorter than the other two, hence its lower bound of 50.
    expectEveryTokenChangeReported(typeScriptSource(), QStringLiteral("typescript"));
    expectEveryTokenChangeReported(typedApplicationSource(), QStringLiteral("typescript"));
    expectEveryTokenChangeReported(minifiedTypeScriptSource(), QStringLiteral("typescript"), 50);
}

TEST_F(ScriptFidelity, EveryJavaScriptTokenChangeIsReported)
{
    expectEveryTokenChangeReported(javaScriptSource(), QStringLiteral("javascript"));
    expectEveryTokenChangeReported(applicationSource(), QStringLiteral("javascript"));
    // The same text again under the other grammar, where the keyword set and the declaration rules
    // differ.
    expectEveryTokenChangeReported(applicationSource(), QStringLiteral("typescript"));
    // TypeScript read as JavaScript: its own declarations are skipped statements there.
    expectEveryTokenChangeReported(typeScriptSource(), QStringLiteral("javascript"));
    // Shorter than the other sources, so it too needs the lower bound.
    expectEveryTokenChangeReported(minifiedSource(), QStringLiteral("javascript"), 50);
}

// Released minified bundles from the system's packages (libjs-popper.js ships an
// ES-module build made of top-level declarations on one line): the first "===" turned
// into "!==", and a spread sample of other single-token changes, are all reported.
TEST_F(ScriptFidelity, ChangesInReleasedMinifiedBundlesAreReported)
{
    // These files belong to the system and may be absent; the loop below accepts either one on its
    // own.
    const char *const paths[] = {"/usr/share/javascript/popper.js/esm/popper.min.js",
                                 "/usr/share/javascript/popper.js/esm/popper-utils.min.js"};
    // Counts the files that could be opened, so that a run that checked nothing is shown as
    // skipped and not as passed.
    int read = 0;
    for (const char *path : paths) {
        QFile file(QString::fromLatin1(path));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        ++read;
        const QString source = QString::fromUtf8(file.readAll());
        const std::optional<UsirNode> tree = parseJavaScriptSource(source);
        ASSERT_TRUE(tree) << path;
        // A bundle that parses into an almost empty tree would make the test mean little, so more
        // than ten top-level nodes are required.
        ASSERT_GT(tree->children.size(), 10u) << path << ": no declarations read";
        const std::vector<fidelity::Mutation> all = allMutations(source, false);
        // Checking every mutation of a whole bundle would take many comparisons, so a spread
        // sample is used. The step is a sixtieth of the list: 6000 mutations give a step of 100
        // and so about sixty samples.
        std::vector<fidelity::Mutation> sample = fidelity::everyNth(all, all.size() / 60);
        // Finds the first mutation whose original token is a strict equality. It is searched for
        // in the full list, since the sample may step over it.
        const auto strictEquality = std::find_if(
            all.begin(), all.end(), [](const auto &m) { return m.before == QLatin1String("==="); });
        // Must come before the iterator is dereferenced below; a bundle without "===" fails here.
        ASSERT_NE(strictEquality, all.end()) << path;
        sample.push_back(*strictEquality);
        // Names the bundle in failures raised inside the helper, which does not know the path.
        SCOPED_TRACE(path);
        fidelity::expectMutationsReported(source, QStringLiteral("javascript"), sample);
    }
    // Reached only when neither file could be opened; one readable bundle is enough for a real
    // result.
    if (read == 0)
        GTEST_SKIP() << "no minified bundle installed (package libjs-popper.js)";
}

// The counterpart of the mutation tests: a comparison that reported every pair as changed would
// pass those, but it fails here.
TEST_F(ScriptFidelity, ReformattingAndCommentsAreNotReported)
{
    // Each source is paired with the language it is written in, and its reformatted copy is
    // derived from it in the loop, so the two sides cannot drift apart when a source is edited.
    const struct
    {
        QString source;
        QString language;
    } cases[] = {{typeScriptSource(), QStringLiteral("typescript")},
                 {javaScriptSource(), QStringLiteral("javascript")},
                 {applicationSource(), QStringLiteral("javascript")},
                 {typedApplicationSource(), QStringLiteral("typescript")}};
    for (const auto &c : cases)
        fidelity::expectReformatNotReported(c.source, fidelity::reformatWithComments(c.source),
                                            c.language);
}

} // namespace
} // namespace quorvane
