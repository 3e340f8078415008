#pragma once

#include "frontends/common/brace_statement_parser.h"
#include "frontends/common/parsed_decl.h"

#include <optional>
#include <utility>
#include <vector>

namespace quorvane {

// The recursive-descent parser of Go: top-level declarations and the statements of
// function bodies. It finds where each declaration begins and ends and keeps its
// text; it does not check Go syntax.
class GoParser : public BraceStatementParser
{
public:
    explicit GoParser(TokenList tokens, int depth = 0);

    // Set by a package clause; the last one wins.
    const std::optional<QString> &packageName() const { return m_packageName; }

    // The top-level item loop: counts records and failed items for the gate.
    std::vector<ParsedDecl> parseItems();
    // One top-level declaration: its records (a group gives several, a package clause
    // or a skipped statement none).
    std::vector<ParsedDecl> parseItem();
    void recoverToNextItem();

    // Statements of a body token list, read by a fresh parser.
    StmtList parseStatementsOf(TokenList body) override;

private:
    void addRecord(std::vector<ParsedDecl> &records, ParsedDecl decl, int from);
    void parseGroup(std::vector<ParsedDecl> &records,
                    void (GoParser::*spec)(std::vector<ParsedDecl> &));
    void parseImportSpec(std::vector<ParsedDecl> &records);
    void parseConstSpec(std::vector<ParsedDecl> &records);
    void parseVarSpec(std::vector<ParsedDecl> &records);
    void parseValueSpec(std::vector<ParsedDecl> &records, bool constant);
    void parseTypeSpec(std::vector<ParsedDecl> &records);
    ParsedDecl parseFunc();
    std::optional<QString> parseReceiver();
    void skipStatement();
    // Passes tokens up to a ";" or ")" at this level or eof, skipping bracket groups.
    void skipSpecRest();
    // joinTokens without the ";" that Go lets a line break or a closing bracket stand
    // for: one that ends the range, or that stands before ")" or "}".
    QString joinCode(int from, int to) const;
    QString statementText(int from, int to) const override { return joinCode(from, to); }
    // The last line a token of [from, to) covers (a raw string may run over lines, and
    // the ";" a line break stands for may follow it).
    int lastLineOf(int from, int to, int fallback) const override;

    // Empty statements are skipped.
    void appendNextStatement(StmtList &statements) override;
    // Go's headers stand without parentheses.
    StmtPtr parseIf() override;
    StmtPtr parseFor() override;
    std::pair<int, int> scanHeader();
    bool opensCompositeLiteral(int brace) const;
    ParsedExpr expressionRecord(int from, int to, int startLine, int endLine) override;

    std::optional<QString> m_packageName;
    // Token ranges [from, to) of the records parseItem returned, in order.
    std::vector<std::pair<int, int>> m_recordRanges;
    // Where the last struct or interface type body in a header ended.
    int m_typeBodyEnd = -1;
};

} // namespace quorvane
